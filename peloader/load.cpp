// A load from start to end: the file read, its headers checked, the image
// mapped, relocated and bound. A failed step undoes the mapping.

#include "peloader/os.h"
#include "peloader/steps.h"

namespace pe {

bool LoadFromMemory(const std::uint8_t* file, std::size_t fileSize, const char* name,
                    std::uintptr_t base, const Resolver& resolver, Image& image, Text& error)
{
    image = Image{};
    Headers headers;
    if (!ReadHeaders(file, fileSize, name, headers, error))
        return false;
    if (!MapImage(file, fileSize, name, headers, base, image, error) ||
        !ApplyRelocations(headers, name, image, error) ||
        !BindImports(headers, name, resolver, image, error)) {
        Unload(image);
        return false;
    }
    if (headers.entryRva != 0 && !InImage(image, headers.entryRva, 4)) {
        Fault(error, name).Add("its entry point lies outside the image");
        Unload(image);
        return false;
    }
    image.entryRva = headers.entryRva;
    image.exportRva = headers.exports.rva;
    image.exportSize = headers.exports.size;
    return true;
}

bool Load(const char* path, std::uintptr_t base, const Resolver& resolver, Image& image,
          Text& error)
{
    std::size_t size = 0;
    std::uint8_t* file = os::ReadWholeFile(path, size);
    if (file == nullptr) {
        Fault(error, path).Add("cannot be read");
        image = Image{};
        return false;
    }
    bool loaded = LoadFromMemory(file, size, path, base, resolver, image, error);
    os::ReleaseFile(file, size);
    return loaded;
}

void Unload(Image& image)
{
    if (image.base != nullptr)
        os::Unmap(image.base, image.size);
    image = Image{};
}

}  // namespace pe
