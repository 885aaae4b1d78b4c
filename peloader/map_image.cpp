// The headers read and checked, and the image laid out at its base: the
// headers, then each section at its RVA, its bytes from the file and the
// rest of its virtual size zero.

#include "peloader/os.h"
#include "peloader/pe_format.h"
#include "peloader/steps.h"

namespace pe {

Text& Fault(Text& error, const char* name)
{
    error.Clear();
    return error.Add(name).Add(": ");
}

bool InImage(const Image& image, std::uint32_t rva, std::uint32_t size)
{
    return rva <= image.size && size <= image.size - rva;
}

namespace {

bool InFile(std::size_t fileSize, std::uint32_t offset, std::uint32_t size)
{
    return offset <= fileSize && size <= fileSize - offset;
}

Directory ReadDirectory(const std::uint8_t* optional, std::uint32_t count, std::uint32_t index)
{
    if (index >= count)
        return {};
    const std::uint8_t* at = optional + OptionalHeaderField::directories + 8 * index;
    return {Read32(at), Read32(at + 4)};
}

const char* MachineName(std::uint16_t machine)
{
    switch (machine) {
        case kMachineArm:
            return "ARM";
        case kMachineI386:
            return "32-bit x86";
        default:
            return "another processor";
    }
}

}  // namespace

bool ReadHeaders(const std::uint8_t* file, std::size_t fileSize, const char* name, Headers& headers,
                 Text& error)
{
    if (!InFile(fileSize, 0, 0x40) || file[0] != 'M' || file[1] != 'Z') {
        Fault(error, name).Add("not a PE file (no MZ header)");
        return false;
    }
    std::uint32_t pe = Read32(file + kPeOffsetField);
    if (!InFile(fileSize, pe, 4 + kFileHeaderSize) || file[pe] != 'P' || file[pe + 1] != 'E' ||
        file[pe + 2] != 0 || file[pe + 3] != 0) {
        Fault(error, name).Add("not a PE file (no PE signature)");
        return false;
    }
    const std::uint8_t* header = file + pe + 4;
    headers.machine = Read16(header + FileHeaderField::machine);
    if (headers.machine != kThisMachine) {
        Fault(error, name)
            .Add("a DLL for ")
            .Add(MachineName(headers.machine))
            .Add(" (machine ")
            .AddHex(headers.machine)
            .Add("); this process runs ")
            .Add(MachineName(kThisMachine))
            .Add(" code");
        return false;
    }
    if ((Read16(header + FileHeaderField::characteristics) & kFileDll) == 0) {
        Fault(error, name).Add("not a DLL (an executable image)");
        return false;
    }
    headers.sectionCount = Read16(header + FileHeaderField::sectionCount);
    std::uint32_t optionalSize = Read16(header + FileHeaderField::optionalHeaderSize);
    std::uint32_t optionalOffset = pe + 4 + kFileHeaderSize;
    if (optionalSize < OptionalHeaderField::directories ||
        !InFile(fileSize, optionalOffset, optionalSize)) {
        Fault(error, name).Add("its optional header is cut short");
        return false;
    }
    const std::uint8_t* optional = file + optionalOffset;
    if (Read16(optional + OptionalHeaderField::magic) != kOptionalHeaderMagic) {
        Fault(error, name).Add("not a 32-bit (PE32) image");
        return false;
    }
    headers.entryRva = Read32(optional + OptionalHeaderField::entryPoint);
    headers.imageBase = Read32(optional + OptionalHeaderField::imageBase);
    headers.imageSize = Read32(optional + OptionalHeaderField::imageSize);
    headers.headersSize = Read32(optional + OptionalHeaderField::headersSize);
    std::uint32_t count = Read32(optional + OptionalHeaderField::directoryCount);
    if (OptionalHeaderField::directories + 8 * static_cast<std::uint64_t>(count) > optionalSize) {
        Fault(error, name).Add("its data directories do not fit its optional header");
        return false;
    }
    headers.exports = ReadDirectory(optional, count, kExportDirectory);
    headers.imports = ReadDirectory(optional, count, kImportDirectory);
    headers.relocations = ReadDirectory(optional, count, kBaseRelocationDirectory);
    headers.sectionTable = optionalOffset + optionalSize;
    if (!InFile(fileSize, headers.sectionTable, kSectionHeaderSize * headers.sectionCount)) {
        Fault(error, name).Add("its section table is cut short");
        return false;
    }
    if (headers.headersSize > headers.imageSize || headers.headersSize > fileSize) {
        Fault(error, name).Add("its headers are larger than the image or the file");
        return false;
    }
    return true;
}

bool MapImage(const std::uint8_t* file, std::size_t fileSize, const char* name,
              const Headers& headers, std::uintptr_t base, Image& image, Text& error)
{
    std::uint8_t* memory = os::MapAt(base, headers.imageSize);
    if (memory == nullptr) {
        Fault(error, name)
            .Add("cannot map its ")
            .AddDecimal(static_cast<std::int32_t>(headers.imageSize))
            .Add(" bytes at ")
            .AddHex(static_cast<std::uint32_t>(base));
        return false;
    }
    image.base = memory;
    image.size = headers.imageSize;
    image.preferredBase = headers.imageBase;
    for (std::uint32_t i = 0; i < headers.headersSize; ++i)
        memory[i] = file[i];

    for (std::uint16_t s = 0; s < headers.sectionCount; ++s) {
        const std::uint8_t* section = file + headers.sectionTable + kSectionHeaderSize * s;
        std::uint32_t rva = Read32(section + SectionField::rva);
        std::uint32_t virtualSize = Read32(section + SectionField::virtualSize);
        std::uint32_t rawSize = Read32(section + SectionField::rawSize);
        std::uint32_t rawOffset = Read32(section + SectionField::rawOffset);
        // The file's bytes may run past the virtual size (file alignment):
        // only the virtual size is mapped.
        std::uint32_t copied = rawSize < virtualSize ? rawSize : virtualSize;
        if (!InImage(image, rva, virtualSize) || !InFile(fileSize, rawOffset, copied)) {
            Fault(error, name)
                .Add("section ")
                .AddDecimal(s + 1)
                .Add(
                    " lies outside the image "
                    "or the file");
            return false;
        }
        for (std::uint32_t i = 0; i < copied; ++i)
            memory[rva + i] = file[rawOffset + i];
    }
    return true;
}

}  // namespace pe
