// The loader's steps, one file each, as Load runs them: the headers read and
// checked, the image mapped (map_image.cpp), relocated (relocate.cpp) and
// bound (bind_imports.cpp). Each step fails with a sentence in error that
// names the file (name) and the fault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "peloader/loader.h"
#include "peloader/text.h"

namespace pe {

// A data directory: an RVA and a size.
struct Directory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// What the loader takes from the headers.
struct Headers {
    std::uint16_t machine = 0;
    std::uint32_t sectionTable = 0;  // file offset of the section headers
    std::uint16_t sectionCount = 0;
    std::uint32_t imageBase = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t headersSize = 0;
    std::uint32_t entryRva = 0;
    Directory exports;
    Directory imports;
    Directory relocations;
};

// "NAME: " to start a message.
Text& Fault(Text& error, const char* name);

// Whether [rva, rva + size) lies in the mapped image.
bool InImage(const Image& image, std::uint32_t rva, std::uint32_t size);

// The headers of a DLL for this machine.
bool ReadHeaders(const std::uint8_t* file, std::size_t fileSize, const char* name, Headers& headers,
                 Text& error);

// The headers and sections copied to fresh memory at base.
bool MapImage(const std::uint8_t* file, std::size_t fileSize, const char* name,
              const Headers& headers, std::uintptr_t base, Image& image, Text& error);

// Every HIGHLOW word moved by the difference between base and preferred base.
bool ApplyRelocations(const Headers& headers, const char* name, Image& image, Text& error);

// Every import address table slot filled by the resolver.
bool BindImports(const Headers& headers, const char* name, const Resolver& resolver, Image& image,
                 Text& error);

}  // namespace pe
