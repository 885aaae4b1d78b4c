// The parts of the PE/COFF image format that the loader reads, as the
// format's public documentation lays them out: little-endian fields at fixed
// offsets, read byte by byte so that no structure's padding or alignment
// matters.
#pragma once

#include <cstdint>

namespace pe {

inline constexpr std::uint16_t kMachineI386 = 0x14C;
inline constexpr std::uint16_t kMachineArm = 0x1C0;
inline constexpr std::uint16_t kOptionalHeaderMagic = 0x10B;  // PE32

// Offsets in the MS-DOS header and after the PE signature.
inline constexpr std::uint32_t kPeOffsetField = 0x3C;
inline constexpr std::uint32_t kFileHeaderSize = 20;
inline constexpr std::uint32_t kSectionHeaderSize = 40;

// The file header, from the signature's end.
struct FileHeaderField {
    static constexpr std::uint32_t machine = 0;
    static constexpr std::uint32_t sectionCount = 2;
    static constexpr std::uint32_t optionalHeaderSize = 16;
    static constexpr std::uint32_t characteristics = 18;
};
inline constexpr std::uint16_t kFileDll = 0x2000;

// The PE32 optional header.
struct OptionalHeaderField {
    static constexpr std::uint32_t magic = 0;
    static constexpr std::uint32_t entryPoint = 16;
    static constexpr std::uint32_t imageBase = 28;
    static constexpr std::uint32_t imageSize = 56;
    static constexpr std::uint32_t headersSize = 60;
    static constexpr std::uint32_t directoryCount = 92;
    static constexpr std::uint32_t directories = 96;
};

// Data directories, by index; each is an RVA and a size.
inline constexpr std::uint32_t kExportDirectory = 0;
inline constexpr std::uint32_t kImportDirectory = 1;
inline constexpr std::uint32_t kBaseRelocationDirectory = 5;

// A section header.
struct SectionField {
    static constexpr std::uint32_t virtualSize = 8;
    static constexpr std::uint32_t rva = 12;
    static constexpr std::uint32_t rawSize = 16;
    static constexpr std::uint32_t rawOffset = 20;
};

// An import descriptor (20 bytes); the table ends with one of zeros.
struct ImportField {
    static constexpr std::uint32_t lookupTable = 0;
    static constexpr std::uint32_t dllName = 12;
    static constexpr std::uint32_t addressTable = 16;
};
inline constexpr std::uint32_t kImportDescriptorSize = 20;
inline constexpr std::uint32_t kImportByOrdinal = 0x80000000;

// The export directory.
struct ExportField {
    static constexpr std::uint32_t ordinalBase = 16;
    static constexpr std::uint32_t functionCount = 20;
    static constexpr std::uint32_t nameCount = 24;
    static constexpr std::uint32_t functions = 28;
    static constexpr std::uint32_t names = 32;
    static constexpr std::uint32_t nameOrdinals = 36;
};

// Base relocation blocks: a page RVA and the block's size, then 16-bit
// entries of a type (top four bits) and an offset in the page.
inline constexpr std::uint32_t kRelocationBlockHeaderSize = 8;
inline constexpr std::uint16_t kRelocationAbsolute = 0;  // padding
inline constexpr std::uint16_t kRelocationHighLow = 3;   // a 32-bit address

inline std::uint16_t Read16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t Read32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline void Write32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace pe
