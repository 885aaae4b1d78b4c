/*
 * Turns a layout name or a driver's path into a loaded library, sets the simulated handheld up for
 * it, and words the layouts for help and chart titles from kLayoutRows. LibraryPath gives the path
 * that LoadPrepared takes; LoadPrepared loads the library, questions it where a layout is named
 * beside a driver, and then writes the handheld's registry. A library that is not found, does not
 * load or answers wrongly ends the process through Fail, so callers get no error value to test.
 */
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
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/words.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {

namespace {

// The row of a layout that kLayoutRows names.
const LayoutRow& RowOf(const std::string& layout)
{
    for (const LayoutRow& row : kLayoutRows)
        if (layout == row.name)
            return row;
    // A name no row has falls back to the default layout without a word, so a wrong name must be
    // refused before it gets here.
    return kLayoutRows[0];
}

// The character a driver gives for a virtual key pressed alone, asked on a
// key-state array and an info block of this call's own; a dead key or none
// answers 0. No system call is made for these keys, so the driver's start
// and the trace are as they would be without the question.
std::uint32_t CharacterAlone(const DriverLibrary& library, std::uint32_t vk)
{
    // All zero: no key is down and no lock is on, whatever state the simulated keyboard is in.
    std::uint8_t keyState[kKeyStateArraySize] = {};
    ToUnicodeInfo info{};
    std::uint32_t count = 0;
    std::uint32_t shifts[2] = {};
    std::uint32_t characters[2] = {};
    // Room for two characters, so that a key giving two is seen as such: count is then 2, and the
    // answer is 0.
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
        // The nordic and nordic-dk rows have the same marks, since they share one library; this
        // check tells libraries apart, not letter switches.
        std::uint32_t answer = CharacterAlone(library, mark.vk);
        if (answer == mark.character)
            continue;
        // The first mark that differs ends the process. With brazil named and the Nordic driver
        // given, 0xDC answers § where ] is wanted.
        Fail(kExitNoLibrary,
             "the driver library " + library.path + " does not answer as the " + row.name +
                 " layout: " + VirtualKeyName(mark.vk) + " gives " +
                 (answer == 0 ? std::string("no character") : "'" + Utf8(answer) + "'") +
                 " where " + row.name + " gives '" + Utf8(mark.character) + "'");
    }
}

}  // namespace

std::vector<std::string_view> LayoutNames()
{
    // The views point at the constant names in the table, so they outlive this call.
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
        // The default mark wins over a title: "nordic (default)", then nordic-dk with its title,
        // then brazil and latam bare.
        if (&row == &kLayoutRows[0])
            name += " (default)";
        else if (row.letterSwitch)
            name += std::string(" (") + row.title + ")";
        names.push_back(name);
    }
    // The views are taken once names is complete; a push_back after this could move the strings
    // away from under them.
    std::vector<std::string_view> choices(names.begin(), names.end());
    std::string text = "load the built library of this layout: " + Alternatives(choices);
    std::vector<std::string_view> words = SplitWords(text);
    // The words are views into text, so Wrap has to finish with them before its result replaces
    // text.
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
        // With four rows the separators give " nordic, nordic-dk, brazil and latam", each name
        // followed by its own note.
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
    // A driver given alone may be of some other layout; the one in choice was not named by anyone,
    // so the registry stays as it is.
    if (!choice.driver.empty() && !choice.layoutNamed)
        return;
    // The test is whether the row has a value, not whether it is nonzero: a row with 0 would be
    // written too.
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
    // The row's library is looked up, not the layout's name: nordic-dk finds the library "nordic".
    std::string path = FindLayoutLibrary(RowOf(choice.layout).library, error);
    if (path.empty())
        Fail(kExitNoLibrary, error);
    return path;
}

DriverLibrary Load(const std::string& path)
{
    std::string error;
    std::optional<DriverLibrary> library = LoadDriverLibrary(path, error);
    // Fail does not return, so the optional holds a library below.
    if (!library)
        Fail(kExitNoLibrary, error);
    return *library;
}

DriverLibrary Load(const LibraryChoice& choice, const std::string& path)
{
    DriverLibrary library = Load(path);
    // A library found by the layout's own name is not questioned, nor is a driver without a named
    // layout, as there is nothing to hold it to.
    if (!choice.driver.empty() && choice.layoutNamed)
        CheckAnswersAs(RowOf(choice.layout), library);
    return library;
}

DriverLibrary LoadPrepared(const LibraryChoice& choice, const std::string& path)
{
    // The marks are checked first, so a driver that is refused ends kbdsim before the registry is
    // written.
    DriverLibrary library = Load(choice, path);
    PrepareHandheldFor(choice);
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
    // The library names the title, not the layout: nordic-dk gives "kbdnordic: the Nordic layout
    // with the Danish and Norwegian letters".
    return std::string("kbd") + row.library + ": " + row.title;
}

}  // namespace kbdsim
