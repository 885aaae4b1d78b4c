// Exports by name: the name pointer table gives the index of the name's
// ordinal, which gives the function's RVA.

#include "peloader/pe_format.h"
#include "peloader/steps.h"

namespace pe {
namespace {

bool SameName(const Image& image, std::uint32_t rva, const char* name)
{
    for (std::uint32_t i = 0;; ++i) {
        if (!InImage(image, rva + i, 1))
            return false;
        char c = static_cast<char>(image.base[rva + i]);
        if (c != name[i])
            return false;
        if (c == '\0')
            return true;
    }
}

}  // namespace

void* FindExport(const Image& image, const char* name)
{
    if (image.exportSize == 0 || !InImage(image, image.exportRva, 40))
        return nullptr;
    const std::uint8_t* directory = image.base + image.exportRva;
    std::uint32_t functionCount = Read32(directory + ExportField::functionCount);
    std::uint32_t nameCount = Read32(directory + ExportField::nameCount);
    std::uint32_t functions = Read32(directory + ExportField::functions);
    std::uint32_t names = Read32(directory + ExportField::names);
    std::uint32_t ordinals = Read32(directory + ExportField::nameOrdinals);
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        if (!InImage(image, names + 4 * i, 4) || !InImage(image, ordinals + 2 * i, 2))
            return nullptr;
        if (!SameName(image, Read32(image.base + names + 4 * i), name))
            continue;
        std::uint16_t index = Read16(image.base + ordinals + 2 * i);
        if (index >= functionCount || !InImage(image, functions + 4 * index, 4))
            return nullptr;
        std::uint32_t rva = Read32(image.base + functions + 4 * index);
        // An RVA inside the export directory would forward to another DLL,
        // which this loader does not follow.
        if (rva == 0 || rva >= image.size ||
            (rva >= image.exportRva && rva < image.exportRva + image.exportSize))
            return nullptr;
        return image.base + rva;
    }
    return nullptr;
}

}  // namespace pe
