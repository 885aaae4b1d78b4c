#include "kbdsim/front/library.h"

#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/coredll/refusals.h"
#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "kbdsim/front/exit.h"

namespace kbdsim {

namespace {

// What each --layout name loads and sets, and how a chart's title names it.
struct LayoutRow {
    const char* name;     // as --layout names it
    const char* library;  // the built library: libkbd<library>.so
    const char* title;
    std::optional<std::uint32_t> letterSwitch;  // "NRDkbswitch" before the start, if any
};
// clang-format off
const LayoutRow kLayoutRows[] = {
    {"nordic",    "nordic", "the Nordic layout",                                     std::nullopt},
    {"nordic-dk", "nordic", "the Nordic layout with the Danish and Norwegian letters", 1},
    {"brazil",    "brazil", "the Brazilian Portuguese layout",                       std::nullopt},
    {"latam",     "latam",  "the Latin American Spanish layout",                     std::nullopt},
};
// clang-format on

// The row of a layout that kLayouts names.
const LayoutRow& RowOf(const std::string& layout)
{
    for (const LayoutRow& row : kLayoutRows)
        if (layout == row.name)
            return row;
    return kLayoutRows[0];
}

}  // namespace

std::string LayoutChoices()
{
    std::string text;
    for (std::size_t i = 0; i < kLayouts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == kLayouts.size() ? " or " : ", ") + kLayouts[i];
    return text;
}

void PrepareHandheldFor(const LibraryChoice& choice)
{
    if (!choice.driver.empty())
        return;
    if (std::optional<std::uint32_t> value = RowOf(choice.layout).letterSwitch)
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser,
                                              host::handheld::kLetterSwitchKey,
                                              host::handheld::kLetterSwitchValue, *value);
}

std::string LibraryPath(const LibraryChoice& choice)
{
    if (!choice.driver.empty())
        return choice.driver;
    std::string error;
    std::string path = FindLayoutLibrary(RowOf(choice.layout).library, error);
    if (path.empty())
        Fail(kExitNoLibrary, error);
    return path;
}

DriverLibrary Load(const std::string& path)
{
    coredll::SetRefusalHandler(
        [](const std::string& message) { Fail(kExitDriverFault, "the driver DLL: " + message); });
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
    const LayoutRow& row = RowOf(choice.layout);
    return std::string("kbd") + row.library + ": " + row.title;
}

}  // namespace kbdsim
