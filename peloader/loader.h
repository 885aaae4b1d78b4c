// A small loader of PE DLLs for Linux processes: it maps a DLL for the
// processor it runs on at a base the caller chooses, applies the DLL's base
// relocations, binds every import through the caller's resolver, finds
// exports by name and calls the entry point. What the DLL imports is the
// caller's to provide: the loader knows no system library.
//
//     pe::Image image;
//     pe::Text error;
//     if (!pe::Load("kbdnordic.dll", 0x20000000, {Resolve, &context}, image, error))
//         ...error.str() names the file and what is wrong...
//     auto* getInfo = reinterpret_cast<KeybdDriverGetInfoFn>(pe::FindExport(image,
//     "KeybdDriverGetInfo")); pe::CallEntry(image, pe::kProcessAttach);
//
// The image stays mapped until Unload. Nothing is allocated but the
// image's own memory and, while loading, the file's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "peloader/text.h"

namespace pe {

// The machine of this process: the only one whose DLLs it can run.
#if defined(__arm__)
inline constexpr std::uint16_t kThisMachine = 0x1C0;
#elif defined(__i386__)
inline constexpr std::uint16_t kThisMachine = 0x14C;
#else
inline constexpr std::uint16_t kThisMachine = 0;
#endif

// How a system library's functions are called on this machine: on 32-bit
// x86 the called function pops its arguments (stdcall); on ARM the system's
// convention and the C one are the same. A resolver's functions for calls
// that the system makes this way (all but its C library's) must be
// declared with it.
#if defined(__i386__)
#define PE_SYSTEM_API __attribute__((stdcall))
#else
#define PE_SYSTEM_API
#endif

// One imported function as the DLL names it: by name, or by ordinal alone
// (name null).
struct ImportName {
    const char* name;
    std::uint16_t ordinal;
};

// Gives the address of the function that an import is bound to, or 0 when
// the caller has none: the load then fails, naming the import.
struct Resolver {
    std::uintptr_t (*resolve)(void* context, const char* dll, const ImportName& import);
    void* context;
};

// A loaded DLL.
struct Image {
    std::uint8_t* base = nullptr;     // where it is mapped
    std::uint32_t size = 0;           // bytes mapped (SizeOfImage)
    std::uint32_t preferredBase = 0;  // the base it was linked for
    std::uint32_t entryRva = 0;       // 0: no entry point
    std::uint32_t exportRva = 0;      // the export directory, 0 when none
    std::uint32_t exportSize = 0;
    std::uint32_t relocationCount = 0;  // words the load moved
    std::uint32_t importCount = 0;      // imports bound
};

// The reasons for a call of the entry point.
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kProcessAttach = 1;

// Maps the DLL at path at base (a multiple of 64 KiB that is free in this
// process), relocates it there and binds its imports. On failure error says
// why, naming the file, and nothing stays mapped.
bool Load(const char* path, std::uintptr_t base, const Resolver& resolver, Image& image,
          Text& error);

// The same for a DLL already read into memory; name stands for its file in
// the messages.
bool LoadFromMemory(const std::uint8_t* file, std::size_t fileSize, const char* name,
                    std::uintptr_t base, const Resolver& resolver, Image& image, Text& error);

// The address of the export of that name, or null.
void* FindExport(const Image& image, const char* name);

// Calls the entry point with the image's base as its instance, the reason
// and a null third argument, as the system's loader does; its result (an
// image without an entry point answers 1).
std::int32_t CallEntry(const Image& image, std::uint32_t reason);

void Unload(Image& image);

}  // namespace pe
