#include "kbdsim/front/library.h"

#include <filesystem>
#include <optional>

#include "kbdsim/front/exit.h"

namespace kbdsim {

std::string LibraryPath(const LibraryChoice& choice)
{
    if (!choice.driver.empty())
        return choice.driver;
    std::string error;
    std::string path = FindLayoutLibrary(choice.layout, error);
    if (path.empty())
        Fail(kExitNoLibrary, error);
    return path;
}

DriverLibrary Load(const std::string& path)
{
    std::string error;
    std::optional<DriverLibrary> library = LoadDriverLibrary(path, error);
    if (!library)
        Fail(kExitNoLibrary, error);
    return *library;
}

std::string LayoutName(const LibraryChoice& choice, const std::string& path)
{
    return choice.driver.empty() ? choice.layout : std::filesystem::path(path).filename().string();
}

std::string LayoutTitle(const LibraryChoice& choice, const std::string& path)
{
    if (!choice.driver.empty())
        return std::filesystem::path(path).filename().string();
    const char* name = choice.layout == "nordic"   ? "Nordic"
                       : choice.layout == "brazil" ? "Brazilian Portuguese"
                                                   : "Latin American Spanish";
    return std::string("kbd") + choice.layout + ": the " + name + " layout";
}

}  // namespace kbdsim
