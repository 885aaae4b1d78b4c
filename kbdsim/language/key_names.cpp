/*
 * Holds the one table that ties key words to key numbers, and answers lookups in both directions
 * by scanning it from the top. The same table feeds two help texts, a short summary and a list
 * with one key a line, so a key added here can be typed and is described at once. Both texts
 * depend on how the table is laid out: an entry with an empty description is an alias when it
 * directly follows an entry with the same number, and otherwise a letter, a digit or a further
 * chord key.
 */
#include "kbdsim/language/key_names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// The keys that every layout has in the same place, by what they do. The
// digits are `digit1`, not `1`, because a bare number is a key number.
// clang-format off
const std::vector<KeyName> kKeyNames = {
    {"lshift",    83,  "left Shift"},
    {"shift",     83,  ""},
    {"rshift",    92,  "right Shift"},
    {"lctrl",     114, "left Ctrl (with the AltGr lock on: toggles the numeric overlay)"},
    {"ctrl",      114, ""},
    {"lalt",      101, "left Alt"},
    {"alt",       101, ""},
    {"win",       113, "left Windows key"},
    {"altgrlock", 120, "AltGr-lock key: held, the AltGr layer; tapped, for the next key"},
    {"altgr",     120, ""},
    {"utility",   127, "utility key (acts at its release)"},
    {"left",      105, "Left arrow (with Alt: Home)"},
    {"right",     107, "Right arrow (with Alt: End)"},
    {"up",        90,  "Up arrow (with Alt: Page Up)"},
    {"down",      106, "Down arrow (with Alt: Page Down)"},
    {"delete",    121, "Delete"},
    {"del",       121, ""},
    {"backspace", 44,  "Backspace (with Shift: Delete)"},
    {"enter",     76,  "Enter"},
    {"return",    76,  ""},
    {"tab",       81,  "Tab"},
    {"space",     116, "space bar"},
    {"esc",       1,   "Esc"},
    {"escape",    1,   ""},
    {"comma",     72,  "comma key (with Alt: first display setting down)"},
    {"period",    73,  "period key (with Alt: first display setting up)"},
    {"chord1",    2,   "the chord keys 1 to 14"},
    {"chord2",    3,   ""}, {"chord3",  4,  ""}, {"chord4",  5,  ""}, {"chord5",  6,  ""},
    {"chord6",    7,   ""}, {"chord7",  8,  ""}, {"chord8",  9,  ""}, {"chord9",  10, ""},
    {"chord10",   11,  ""}, {"chord11", 12, ""}, {"chord12", 13, ""}, {"chord13", 14, ""},
    {"chord14",   15,  ""},
    // The letters and digits where the Nordic, Brazilian and Latin American
    // keyboards all have them.
    {"q", 33, ""}, {"w", 34, ""}, {"e", 35, ""}, {"r", 36, ""}, {"t", 37, ""},
    {"y", 38, ""}, {"u", 39, ""}, {"i", 40, ""}, {"o", 41, ""}, {"p", 42, ""},
    {"a", 49, ""}, {"s", 50, ""}, {"d", 51, ""}, {"f", 52, ""}, {"g", 53, ""},
    {"h", 54, ""}, {"j", 55, ""}, {"k", 56, ""}, {"l", 57, ""},
    {"z", 65, ""}, {"x", 66, ""}, {"c", 67, ""}, {"v", 68, ""}, {"b", 69, ""},
    {"n", 70, ""}, {"m", 71, ""},
    {"digit1", 17, ""}, {"digit2", 18, ""}, {"digit3", 19, ""}, {"digit4", 20, ""},
    {"digit5", 21, ""}, {"digit6", 22, ""}, {"digit7", 23, ""}, {"digit8", 24, ""},
    {"digit9", 25, ""}, {"digit0", 26, ""},
};
// clang-format on

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // Names of different lengths never match, so an abbreviation such as `lsh` is not taken for
    // `lshift`, and the loop can index both views with one counter.
    if (a.size() != b.size())
        return false;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of a UTF-8 letter such as "ö" are where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::vector<KeyName>& KeyNames()
{
    return kKeyNames;
}

// The first match in table order wins, whatever the case: `LShift` and `SHIFT` both give 83. A
// bare digit such as `1` is no entry and gives nullopt.
std::optional<std::uint8_t> KeyByName(std::string_view name)
{
    for (const KeyName& entry : kKeyNames)
        if (SameIgnoringCase(name, entry.name))
            return entry.key;
    return std::nullopt;
}

// Since the scan stops at the first entry with the number, an alias must stay below its main name:
// 83 gives "lshift", not "shift". Many numbers, such as 0, have no entry and give the empty
// string.
std::string NameOfKey(std::uint8_t key)
{
    for (const KeyName& entry : kKeyNames)
        if (entry.key == key)
            return entry.name;
    return "";
}

namespace {

// Recognised by the shape of the name alone, so a new key with a one-character name would be
// listed among the letters in both help texts.
bool IsLetterOrDigit(const KeyName& entry)
{
    std::string_view name = entry.name;
    return name.size() == 1 || name.starts_with("digit");
}

bool IsChord(const KeyName& entry)
{
    return std::string_view(entry.name).starts_with("chord");
}

}  // namespace

// Each described key becomes one piece of text, for example "lshift=83 (shift),". Letters, digits
// and chord keys are left out of the loop and added as two fixed phrases.
std::string KeyNamesSummary()
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        const KeyName& entry = kKeyNames[i];
        // The chord test is needed for `chord1`, which has a description and would otherwise get
        // its own item beside the chord range added below.
        if (IsLetterOrDigit(entry) || IsChord(entry) || *entry.what == '\0')
            continue;
        std::string word = entry.name;
        std::string aliases;
        // Collects the aliases by walking on while entries have the same key and no description.
        // An alias moved away from its main name would still parse but would drop out of the help.
        for (std::size_t j = i + 1;
             j < kKeyNames.size() && *kKeyNames[j].what == '\0' && kKeyNames[j].key == entry.key;
             ++j)
            aliases += (aliases.empty() ? "" : ", ") + std::string(kKeyNames[j].name);
        word += "=" + std::to_string(entry.key);
        if (!aliases.empty())
            word += " (" + aliases + ")";
        words.push_back(word + ",");
    }
    // This range is written by hand, here and in KeyNamesTable, so a change to the chord entries
    // has to be made in both places.
    words.push_back("chord1..chord14=2..15,");
    words.push_back("the letters a..z and digit0..digit9 (where every layout has them).");
    return Wrap(words, 90, 2);
}

// Unlike the summary, this lets `chord1` through and turns its line into the one for all fourteen;
// `chord2` to `chord14` fall out because their descriptions are empty.
std::string KeyNamesTable()
{
    std::string text;
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        const KeyName& entry = kKeyNames[i];
        if (IsLetterOrDigit(entry) || *entry.what == '\0')
            continue;
        std::string names = entry.name;
        for (std::size_t j = i + 1;
             j < kKeyNames.size() && *kKeyNames[j].what == '\0' && kKeyNames[j].key == entry.key;
             ++j)
            names += ", " + std::string(kKeyNames[j].name);
        std::string number = std::to_string(entry.key);
        // Replaces both columns before they are padded, so that the chord line is aligned like the
        // others.
        if (IsChord(entry)) {
            names = "chord1 .. chord14";
            number = "2..15";
        }
        // The maximum keeps resize from cutting a text longer than its column: "lshift, shift" is
        // padded from 13 to 20 characters, while one of 25 would stay whole and push its line to
        // the right.
        names.resize(std::max<std::size_t>(names.size(), 20), ' ');
        number.resize(std::max<std::size_t>(number.size(), 6), ' ');
        text.append("  ").append(names).append(" ").append(number).append(" ");
        text.append(entry.what).append("\n");
    }
    std::vector<std::string> letters;
    for (const KeyName& entry : kKeyNames)
        if (IsLetterOrDigit(entry))
            letters.push_back(std::string(entry.name) + "=" + std::to_string(entry.key));
    text += "  letters and digits, the same keys in every layout:\n" + Wrap(letters, 90, 4);
    return text;
}

}  // namespace kbdsim
