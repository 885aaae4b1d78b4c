// The layout in words: how to type each character, and every key with its
// layers, one a line.

#include "kbdsim/render/layout_text.h"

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

std::string KeysListing(const LayoutProbe& probe)
{
    std::string text;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        if (!key.delivers && !key.altGrLockKey)
            continue;
        std::uint8_t n = static_cast<std::uint8_t>(number);
        std::string line = "key " + PadToWidth(std::to_string(number), 4) +
                           PadToWidth(WritableLabel(probe, n), 3) + PadToWidth(NameOfKey(n), 10) +
                           PadToWidth(key.altGrLockKey ? "AltGr lock" : VirtualKeyName(key.vk), 15);
        struct Layered {
            const char* name;
            const std::optional<Legend>& legend;
        };
        const Layered layers[] = {{"base", key.base},
                                  {"Shift", key.shift},
                                  {"AltGr", key.altGr},
                                  {"lock", key.altGrLock}};
        for (const Layered& layer : layers) {
            bool sameAsAltGr = &layer.legend == &key.altGrLock && key.altGr && key.altGrLock &&
                               key.altGr->character == key.altGrLock->character &&
                               key.altGr->dead == key.altGrLock->dead;
            if (layer.legend && !sameAsAltGr)
                line += PadToWidth(std::string(layer.name) + " " + LegendText(layer.legend), 14);
        }
        if (key.overlay)
            line += "pad " + ShownCharacter(*key.overlay);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace kbdsim
