// The base relocations: each HIGHLOW entry names a 32-bit word that holds an
// address of the image as linked; it moves by the distance between the base
// the image was linked for and the one it is mapped at.

#include "peloader/pe_format.h"
#include "peloader/steps.h"

namespace pe {

bool ApplyRelocations(const Headers& headers, const char* name, Image& image, Text& error)
{
    std::uint32_t delta = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image.base)) -
                          headers.imageBase;
    const Directory& table = headers.relocations;
    if (table.size == 0) {
        if (delta == 0)
            return true;
        Fault(error, name)
            .Add("has no base relocations, and cannot be loaded at ")
            .AddHex(headers.imageBase + delta)
            .Add(" (linked for ")
            .AddHex(headers.imageBase)
            .Add(")");
        return false;
    }
    if (!InImage(image, table.rva, table.size)) {
        Fault(error, name).Add("its base relocations lie outside the image");
        return false;
    }
    std::uint32_t offset = 0;
    while (offset + kRelocationBlockHeaderSize <= table.size) {
        const std::uint8_t* block = image.base + table.rva + offset;
        std::uint32_t page = Read32(block);
        std::uint32_t blockSize = Read32(block + 4);
        if (blockSize < kRelocationBlockHeaderSize || blockSize > table.size - offset) {
            Fault(error, name)
                .Add("a base relocation block at RVA ")
                .AddHex(table.rva + offset)
                .Add(" has a bad size");
            return false;
        }
        for (std::uint32_t i = kRelocationBlockHeaderSize; i + 2 <= blockSize; i += 2) {
            std::uint16_t entry = Read16(block + i);
            std::uint16_t type = entry >> 12;
            std::uint32_t rva = page + (entry & 0xFFF);
            if (type == kRelocationAbsolute)
                continue;
            if (type != kRelocationHighLow) {
                Fault(error, name)
                    .Add("a base relocation of type ")
                    .AddDecimal(type)
                    .Add(" at RVA ")
                    .AddHex(rva)
                    .Add(", which this loader does not apply");
                return false;
            }
            if (!InImage(image, rva, 4)) {
                Fault(error, name)
                    .Add("a base relocation at RVA ")
                    .AddHex(rva)
                    .Add(" lies outside the image");
                return false;
            }
            Write32(image.base + rva, Read32(image.base + rva) + delta);
            ++image.relocationCount;
        }
        offset += blockSize;
    }
    return true;
}

}  // namespace pe
