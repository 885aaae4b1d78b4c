/*
 * Finds the key that a word names on a probed layout, and the text that names a key. Both
 * directions rest on LabelCharacter, the printing character a key gives with no modifier.
 * KeyOnLayout tries the word as a virtual-key name and then as a single character; when several
 * keys fit, the result is an error that lists them. WritableLabel goes the other way and gives a
 * label only if a scenario could use it to reach that key, and KeyText falls back to the fixed
 * name and then to the bare number. LayoutKeys offers the lookup to the parser.
 */
#include "kbdsim/layout/key_labels.h"

#include <optional>
#include <string>
#include <vector>

#include "kbdsim/language/arguments.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {

namespace {

// Letters of ASCII and Latin-1 in one case, so that a label is found in
// either: the layouts' letters all lie there.
constexpr std::uint32_t kCaseDistance = 0x20;
constexpr std::uint32_t kLatin1CapitalsFirst = 0xC0;
// The small letters lie 0x20 higher, at 0xE0..0xFE. ß (0xDF) and ÿ (0xFF) fall outside both ranges
// and so are left as they are by Small and Capital.
constexpr std::uint32_t kLatin1CapitalsLast = 0xDE;
// Without this exception Small would turn × (0xD7) into ÷ (0xF7), and one would be found as the
// label of the other.
constexpr std::uint32_t kLatin1Times = 0xD7;   // between the capitals, no letter
constexpr std::uint32_t kLatin1Divide = 0xF7;  // between the small letters

bool IsCapital(std::uint32_t c)
{
    return (c >= 'A' && c <= 'Z') ||
           (c >= kLatin1CapitalsFirst && c <= kLatin1CapitalsLast && c != kLatin1Times);
}

bool IsSmall(std::uint32_t c)
{
    return (c >= 'a' && c <= 'z') ||
           (c >= kLatin1CapitalsFirst + kCaseDistance && c <= kLatin1CapitalsLast + kCaseDistance &&
            c != kLatin1Divide);
}

std::uint32_t Small(std::uint32_t c)
{
    return IsCapital(c) ? c + kCaseDistance : c;
}

std::uint32_t Capital(std::uint32_t c)
{
    return IsSmall(c) ? c - kCaseDistance : c;
}

// A character that a word can hold and a keycap shows: no blank, no control.
bool Prints(std::uint32_t c)
{
    constexpr std::uint32_t kDelete = 0x7F;
    constexpr std::uint32_t kLastC1Control = 0x9F;
    constexpr std::uint32_t kNoBreakSpace = 0xA0;
    return c > ' ' && !(c >= kDelete && c <= kLastC1Control) && c != kNoBreakSpace;
}

// The character the key gives with no modifier, when it is a label.
std::optional<std::uint32_t> LabelCharacter(const LayoutProbe& probe, std::uint8_t key)
{
    const ProbedKey& probed = probe.keys[key];
    // The order matters: base may be empty and is read only after it was tested. A key that gives
    // a blank, such as the space bar, has no label.
    if (!probed.delivers || !probed.base || !Prints(probed.base->character))
        return std::nullopt;
    return probed.base->character;
}

// The keys whose label is the character, in either case.
std::vector<std::uint8_t> KeysLabelled(const LayoutProbe& probe, std::uint32_t character)
{
    std::vector<std::uint8_t> keys;
    // The counter is wider than a key number because a std::uint8_t would wrap to 0 before it
    // reached a size of 256, and the loop would not end.
    for (std::size_t number = 0; number < probe.keys.size(); ++number) {
        std::optional<std::uint32_t> label =
            LabelCharacter(probe, static_cast<std::uint8_t>(number));
        if (label && Small(*label) == Small(character))
            keys.push_back(static_cast<std::uint8_t>(number));
    }
    return keys;
}

std::vector<std::uint8_t> KeysDelivering(const LayoutProbe& probe, std::uint32_t vk)
{
    std::vector<std::uint8_t> keys;
    for (std::size_t number = 0; number < probe.keys.size(); ++number)
        if (probe.keys[number].delivers && probe.keys[number].vk == vk)
            keys.push_back(static_cast<std::uint8_t>(number));
    return keys;
}

// "key 28 and key 59", "key 1, key 2 and key 3".
std::string KeyList(const std::vector<std::uint8_t>& keys)
{
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i == 0                 ? ""
                 : i + 1 == keys.size() ? " and "
                                        : ", ") +
                std::string("key ") + std::to_string(keys[i]);
    return text;
}

// A word that would not reach the key lookup as the label: a number, a
// comment, or a fixed name of another key.
bool ReadOtherwise(std::uint32_t label, std::uint8_t key)
{
    if ((label >= '0' && label <= '9') || label == '#')
        return true;
    std::optional<std::uint8_t> named = KeyByName(Utf8(label));
    // A fixed name that stands for this same key does no harm, since the word leads to the key
    // either way.
    return named && *named != key;
}

KeyLookup::Found ByLabel(const LayoutProbe& probe, std::uint32_t character, std::string_view word,
                         std::string_view layout)
{
    std::vector<std::uint8_t> keys = KeysLabelled(probe, character);
    // A label on several keys is refused, not settled by taking the first, so that a scenario does
    // not press a key its writer did not mean.
    if (keys.size() > 1)
        return {std::nullopt, QuoteWord(word) + " is the label of " + std::to_string(keys.size()) +
                                  " keys of " + std::string(layout) + ", " + KeyList(keys) +
                                  ": write the key's number"};
    // Neither a key nor an error: the word is simply not known here, and the caller decides what
    // to say.
    if (keys.empty())
        return {};
    return {keys[0], ""};
}

KeyLookup::Found ByVirtualKey(const LayoutProbe& probe, std::uint32_t vk, std::string_view word,
                              std::string_view layout)
{
    std::vector<std::uint8_t> keys = KeysDelivering(probe, vk);
    if (keys.size() == 1)
        return {keys[0], ""};
    std::string what = QuoteWord(word) + " is a virtual key that ";
    // Here no match is an error, unlike in ByLabel: the word is known to name a virtual key, so
    // the message can say what is missing.
    if (keys.empty())
        return {std::nullopt, what + "no key of " + std::string(layout) +
                                  " delivers; kbdsim keys lists the keys and their virtual keys"};
    return {std::nullopt, what + std::to_string(keys.size()) + " keys of " + std::string(layout) +
                              " deliver, " + KeyList(keys) + ": write the key's number"};
}

}  // namespace

std::string KeyCap(const LayoutProbe& probe, std::uint8_t key)
{
    // Meant for showing only: the label may be shared with another key or be read as a number in a
    // scenario. WritableLabel excludes those cases.
    std::optional<std::uint32_t> label = LabelCharacter(probe, key);
    return label ? Utf8(Capital(*label)) : "";
}

std::string WritableLabel(const LayoutProbe& probe, std::uint8_t key)
{
    std::optional<std::uint32_t> label = LabelCharacter(probe, key);
    // KeysLabelled finds the key itself too, so a count of 1 means that no other key has this
    // label in either case.
    if (!label || ReadOtherwise(*label, key) || KeysLabelled(probe, *label).size() != 1)
        return "";
    return Utf8(Capital(*label));
}

KeyLookup::Found KeyOnLayout(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout)
{
    if (std::optional<std::uint32_t> vk = VirtualKeyByName(word))
        return ByVirtualKey(probe, *vk, word, layout);
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    // Characters are counted, not bytes: é takes two bytes in UTF-8 but is one character and can
    // be a label.
    if (characters.size() != 1 || !Prints(characters[0]))
        return {};
    return ByLabel(probe, characters[0], word, layout);
}

std::string KeyText(const LayoutProbe& probe, std::uint8_t key)
{
    // Key 83 without a label gives "lshift (key 83)"; a key with neither label nor name gives just
    // "key" and its number.
    std::string number = "key " + std::to_string(key);
    std::string label = WritableLabel(probe, key);
    if (label.empty())
        label = NameOfKey(key);
    return label.empty() ? number : label + " (" + number + ")";
}

KeyLookup::Found LayoutKeys::KeyOnLayout(std::string_view word)
{
    const LayoutProbe* probe = layout_.Get();
    // The free function needs its namespace because the member of the same name hides it. With no
    // layout to ask, the word counts as not known and no error is set.
    return probe ? kbdsim::KeyOnLayout(*probe, word, layout_.Layout()) : Found{};
}

}  // namespace kbdsim
