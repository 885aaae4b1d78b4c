// The layout in words: how to type each character, and every key with its
// layers, one a line.

#include "kbdsim/render/layout_text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kbdsim/language/key_names.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/ways.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// Marks a dead key's legend with a word in front, since the character alone would look like one
// that is typed at once.
std::string LegendText(const std::optional<Legend>& legend)
{
    if (!legend)
        return "";
    return (legend->dead ? "dead " : "") + ShownCharacter(legend->character);
}

}  // namespace

std::string HowTo(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters)
{
    std::string text;
    for (std::uint32_t c : characters) {
        std::vector<Way> ways = WaysOf(probe, c);
        text += ShownCharacter(c) + ": ";
        // With no ways the loop below adds nothing, so this sentence is the whole answer.
        // Otherwise the ways stand in the order WaysOf gives them, joined by ", or ".
        if (ways.empty())
            text +=
                "cannot be typed on this layout (no key gives it, and Alt+number entry ends "
                "at " +
                std::to_string(kHighestAltNumber) + ")";
        for (std::size_t i = 0; i < ways.size(); ++i)
            text += (i > 0 ? ", or " : "") + WayText(probe, ways[i]);
        text += "\n";
    }
    return text;
}

// KeysJson asks this too, so both forms list the same keys. The AltGr-lock key counts even if it
// delivers nothing.
bool IsListed(const ProbedKey& key)
{
    // A key number without a key delivers virtual key 0.
    return (key.delivers && key.vk != 0) || key.altGrLockKey;
}

namespace {

// The columns of a listing line: the key's number, label, name and virtual
// key, then each layer that gives something.
constexpr std::size_t kNumberWidth = 8, kLabelWidth = 6, kNameWidth = 10, kVirtualKeyWidth = 15,
                      kLayerWidth = 16;

// Whether a layer's legend is listed: the AltGr lock's only where it differs
// from what Ctrl+Alt gives.
bool Listed(const ProbedKey& key, Layer layer)
{
    const std::optional<Legend>& legend = LegendOn(key, layer);
    // False as soon as one of the two layers is empty, so a lock legend is still listed where
    // AltGr gives nothing. The dead flag counts as well: a dead ^ and a plain ^ differ.
    auto same = [&](Layer other) {
        const std::optional<Legend>& o = LegendOn(key, other);
        return o && legend && o->character == legend->character && o->dead == legend->dead;
    };
    // If AltGr and the lock both give €, only the AltGr entry is listed. A lock layer that gives
    // nothing is left out even where AltGr gives something.
    if (layer == Layer::AltGrLock)
        return legend && !same(Layer::AltGr);
    if (layer == Layer::AltGrLockShift)
        return legend && !same(Layer::AltGrShift);
    return legend.has_value();
}

}  // namespace

// Keeps the order and the repeats of the input. A character counts as untypeable exactly when
// HowTo would say so, since both ask WaysOf.
std::vector<std::uint32_t> Untypeable(const LayoutProbe& probe,
                                      const std::vector<std::uint32_t>& characters)
{
    std::vector<std::uint32_t> none;
    for (std::uint32_t c : characters)
        if (WaysOf(probe, c).empty())
            none.push_back(c);
    return none;
}

std::vector<std::uint32_t> CharactersAskedFor(std::string_view word)
{
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    auto blank = [](std::uint32_t c) { return c == ' ' || c == '\t'; };
    // A word of blanks alone asks about the blanks themselves. An empty word passes this test too
    // and comes back empty.
    if (std::all_of(characters.begin(), characters.end(), blank))
        return characters;
    std::erase_if(characters, blank);
    return characters;
}

std::string SplitWordsNote(const std::vector<std::string>& words)
{
    std::string note;
    for (const std::string& word : words) {
        std::size_t count = CharactersAskedFor(word).size();
        // The count is taken after the blanks are dropped: "a b" counts 2 and gets a note, " a"
        // counts 1 and gets none.
        if (count > 1)
            note += "howto: '" + VisibleText(word, 40) + "' is " + std::to_string(count) +
                    " characters, each answered on its own line\n";
    }
    return note;
}

std::string KeysListing(const LayoutProbe& probe)
{
    // The header uses the same widths as the lines below, so a changed column stays aligned with
    // its title.
    std::string text = PadToWidth("key", kNumberWidth) + PadToWidth("label", kLabelWidth) +
                       PadToWidth("name", kNameWidth) +
                       PadToWidth("virtual key", kVirtualKeyWidth) +
                       "the character of each layer (lock: where it differs from AltGr; pad: "
                       "the numeric overlay)\n";
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        if (!IsListed(key))
            continue;
        std::uint8_t n = static_cast<std::uint8_t>(number);
        // The AltGr-lock key shows its role in the virtual-key column, even if it also delivers a
        // virtual key.
        std::string line =
            PadToWidth("key " + std::to_string(number), kNumberWidth) +
            PadToWidth(WritableLabel(probe, n), kLabelWidth) +
            PadToWidth(NameOfKey(n), kNameWidth) +
            PadToWidth(key.altGrLockKey ? "AltGr lock" : VirtualKeyName(key.vk), kVirtualKeyWidth);
        // A layer that is not listed takes no column, so the same layer can stand at different
        // places on two lines; the layer's name in each entry tells which it is.
        for (Layer layer : kLayers)
            if (Listed(key, layer))
                line += PadToWidth(
                    std::string(NamesOf(layer).name) + " " + LegendText(LegendOn(key, layer)) + " ",
                    kLayerWidth);
        if (key.overlay)
            line += "pad " + ShownCharacter(*key.overlay);
        // Removes the padding of the last column written. The test for an empty line keeps back()
        // defined.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace kbdsim
