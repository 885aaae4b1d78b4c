#include "kbdsim/front/library.h"

#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/handheld.h"
#include "host/simulated_handheld.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/utf8.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {

namespace {

// A character the layout gives for a virtual key pressed alone: two of
// them tell the layouts apart, without a dead key or the letter switch.
struct LayoutMark {
    std::uint32_t vk;
    char32_t character;
};

// What each --layout name loads and sets, how a chart's title names it, and
// how its driver is recognised.
struct LayoutRow {
    const char* name;     // as --layout names it
    const char* library;  // the built library: libkbd<library>.so
    const char* title;
    std::optional<std::uint32_t> letterSwitch;  // "NRDkbswitch" before the start, if any
    LayoutMark marks[2];                        // VK_OEM_5 and VK_OEM_6
};
// clang-format off
const LayoutRow kLayoutRows[] = {
    {"nordic",    "nordic", "the Nordic layout",                                       std::nullopt,
     {{0xDC, U'§'}, {0xDD, U'å'}}},
    {"nordic-dk", "nordic", "the Nordic layout with the Danish and Norwegian letters", 1,
     {{0xDC, U'§'}, {0xDD, U'å'}}},
    {"brazil",    "brazil", "the Brazilian Portuguese layout",                         std::nullopt,
     {{0xDC, U']'}, {0xDD, U'['}}},
    {"latam",     "latam",  "the Latin American Spanish layout",                       std::nullopt,
     {{0xDC, U'|'}, {0xDD, U'¿'}}},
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

// The character a driver gives for a virtual key pressed alone, asked on a
// key-state array and an info block of this call's own; a dead key or none
// answers 0. No system call is made for these keys, so the driver's start
// and the trace are as they would be without the question.
std::uint32_t CharacterAlone(const DriverLibrary& library, std::uint32_t vk)
{
    std::uint8_t keyState[kKeyStateArraySize] = {};
    ToUnicodeInfo info{};
    std::uint32_t count = 0;
    std::uint32_t shifts[2] = {};
    std::uint32_t characters[2] = {};
    if (library.vkeyToUnicode(vk, KeyStateDownFlag, keyState, &info, 2, &count, shifts,
                              characters) != 0 ||
        count != 1 || (shifts[0] & (KeyShiftNoCharacterFlag | KeyShiftDeadFlag)) != 0)
        return 0;
    return characters[0];
}

// A driver given with a layout answers as that layout does.
void CheckAnswersAs(const LayoutRow& row, const DriverLibrary& library)
{
    for (const LayoutMark& mark : row.marks) {
        std::uint32_t answer = CharacterAlone(library, mark.vk);
        if (answer == mark.character)
            continue;
        Fail(kExitNoLibrary,
             "the driver library " + library.path + " does not answer as the " + row.name +
                 " layout: " + VirtualKeyName(mark.vk) + " gives " +
                 (answer == 0 ? std::string("no character") : "'" + Utf8(answer) + "'") +
                 " where " + row.name + " gives '" + Utf8(mark.character) + "'");
    }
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
    if (!choice.driver.empty() && !choice.layoutNamed)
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

DriverLibrary Load(const LibraryChoice& choice, const std::string& path)
{
    DriverLibrary library = Load(path);
    if (!choice.driver.empty() && choice.layoutNamed)
        CheckAnswersAs(RowOf(choice.layout), library);
    return library;
}

std::string LayoutName(const LibraryChoice& choice, const std::string& path)
{
    if (choice.driver.empty() || choice.layoutNamed)
        return choice.layout;
    return std::filesystem::path(path).filename().string();
}

std::string LayoutTitle(const LibraryChoice& choice, const std::string& path)
{
    if (!choice.driver.empty() && !choice.layoutNamed)
        return std::filesystem::path(path).filename().string();
    const LayoutRow& row = RowOf(choice.layout);
    return std::string("kbd") + row.library + ": " + row.title;
}

}  // namespace kbdsim
