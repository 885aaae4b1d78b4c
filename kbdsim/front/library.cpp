#include "kbdsim/front/library.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// The row of a layout that kLayoutRows names.
const LayoutRow& RowOf(const std::string& layout)
{
    for (const LayoutRow& row : kLayoutRows)
        if (layout == row.name)
            return row;
    return kLayoutRows[0];
}

}  // namespace

std::vector<std::string_view> LayoutNames()
{
    std::vector<std::string_view> names;
    for (const LayoutRow& row : kLayoutRows)
        names.emplace_back(row.name);
    return names;
}

std::string LayoutChoices()
{
    return Alternatives(LayoutNames());
}

std::string LayoutUsage()
{
    std::string text;
    for (const LayoutRow& row : kLayoutRows)
        text += (text.empty() ? "" : "|") + std::string(row.name);
    return text;
}

std::string LayoutOptionHelp()
{
    std::vector<std::string> names;
    for (const LayoutRow& row : kLayoutRows) {
        std::string name = row.name;
        if (&row == &kLayoutRows[0])
            name += " (default)";
        else if (row.letterSwitch)
            name += std::string(" (") + row.title + ")";
        names.push_back(name);
    }
    std::vector<std::string_view> choices(names.begin(), names.end());
    std::string text = "load the built library of this layout: " + Alternatives(choices);
    std::vector<std::string_view> words = SplitWords(text);
    text = Wrap({words.begin(), words.end()}, 76);
    text.pop_back();  // the last line's newline: the option's help ends there
    return text;
}

std::string LayoutsHelp()
{
    std::string text = "Layouts:";
    const std::size_t count = std::size(kLayoutRows);
    for (std::size_t i = 0; i < count; ++i) {
        const LayoutRow& row = kLayoutRows[i];
        text += std::string(i == 0 ? " " : i + 1 == count ? " and " : ", ") + row.name;
        if (row.letterSwitch)
            text +=
                " (the same library with its letter switch on before the start, set "
                "letterswitch " +
                std::to_string(*row.letterSwitch) + ": " + row.letters + ")";
        else if (*row.letters != '\0')
            text += std::string(" (") + row.letters + ")";
    }
    text += ".";
    std::vector<std::string_view> words = SplitWords(text);
    return Wrap({words.begin(), words.end()}, 84);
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
