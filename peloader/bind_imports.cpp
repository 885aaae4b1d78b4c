// The imports: for every DLL the image names, each function of its lookup
// table (by name or by ordinal) is given to the resolver, and its answer
// goes into the import address table, where the image's calls find it.

#include "peloader/pe_format.h"
#include "peloader/steps.h"

namespace pe {
namespace {

// A NUL-terminated string at rva, if it ends inside the image.
const char* StringAt(const Image& image, std::uint32_t rva)
{
    for (std::uint32_t i = rva; i < image.size; ++i) {
        if (image.base[i] == 0)
            return reinterpret_cast<const char*>(image.base + rva);
    }
    return nullptr;
}

bool BindLibrary(const std::uint8_t* descriptor, const char* name, const Resolver& resolver,
                 Image& image, Text& error)
{
    const char* dll = StringAt(image, Read32(descriptor + ImportField::dllName));
    std::uint32_t addresses = Read32(descriptor + ImportField::addressTable);
    std::uint32_t lookup = Read32(descriptor + ImportField::lookupTable);
    if (lookup == 0)
        lookup = addresses;
    if (dll == nullptr) {
        Fault(error, name).Add("an import descriptor's DLL name lies outside the image");
        return false;
    }
    for (std::uint32_t i = 0;; i += 4) {
        if (!InImage(image, lookup + i, 4) || !InImage(image, addresses + i, 4)) {
            Fault(error, name).Add("the import table of ").Add(dll).Add(" runs out of the image");
            return false;
        }
        std::uint32_t entry = Read32(image.base + lookup + i);
        if (entry == 0)
            return true;
        ImportName import{nullptr, 0};
        if (entry & kImportByOrdinal) {
            import.ordinal = static_cast<std::uint16_t>(entry & 0xFFFF);
        } else {
            import.name = StringAt(image, entry + 2);
            if (import.name == nullptr || !InImage(image, entry, 2)) {
                Fault(error, name).Add("an import of ").Add(dll).Add(" names nothing in the image");
                return false;
            }
        }
        std::uintptr_t address = resolver.resolve(resolver.context, dll, import);
        if (address == 0) {
            Fault(error, name).Add("imports ");
            if (import.name != nullptr)
                error.Add(import.name);
            else
                error.Add("ordinal ").AddDecimal(import.ordinal);
            error.Add(" from ").Add(dll).Add(", which is not provided here");
            return false;
        }
        Write32(image.base + addresses + i, static_cast<std::uint32_t>(address));
        ++image.importCount;
    }
}

}  // namespace

bool BindImports(const Headers& headers, const char* name, const Resolver& resolver, Image& image,
                 Text& error)
{
    const Directory& table = headers.imports;
    if (table.size == 0)
        return true;
    for (std::uint32_t offset = 0;; offset += kImportDescriptorSize) {
        if (!InImage(image, table.rva + offset, kImportDescriptorSize)) {
            Fault(error, name).Add("its import directory runs out of the image");
            return false;
        }
        const std::uint8_t* descriptor = image.base + table.rva + offset;
        if (Read32(descriptor + ImportField::dllName) == 0 &&
            Read32(descriptor + ImportField::addressTable) == 0)
            return true;
        if (!BindLibrary(descriptor, name, resolver, image, error))
            return false;
    }
}

}  // namespace pe
