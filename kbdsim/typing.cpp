/*
 * Works out how characters are typed on a keyboard layout, and explains or plans it. The chart
 * comes in as LayoutChart, which ProbeText writes as lines of text and ParseProbeText reads back.
 * Lookups go through chart.ways, and a Way without strokes stands for Alt+number entry throughout.
 * WaysOf and WayText give explanations for people, while PlanTyping turns the first way of each
 * character into key presses and releases.
 */
#include "kbdsim/typing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/key_names.h"
#include "kbdsim/readable_trace.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// Upper-case hex without a prefix, which the parsing functions read back in base 16.
std::string Hex(std::uint32_t value)
{
    return Format("%" PRIX32, value);
}

std::string Shown(std::uint32_t c)
{
    return ShownCharacter(c);
}

// ---------------------------------------------------------------- probe text
std::string LegendToken(const std::optional<Legend>& legend)
{
    // An absent legend still needs a token, because the reader splits the line at blanks and a gap
    // would shift the later fields.
    if (!legend)
        return "-";
    // The first letter tells a dead key from a plain character, and the rest is hex: a dead 0xB4
    // gives dB4, a plain a gives c61.
    return (legend->dead ? "d" : "c") + Hex(legend->character);
}

std::optional<Legend> ParseLegend(const std::string& token)
{
    if (token == "-" || token.size() < 2)
        return std::nullopt;
    // stoul throws when no hex digits follow the letter. ParseProbeText catches that and rejects
    // the whole text.
    return Legend{static_cast<std::uint32_t>(std::stoul(token.substr(1), nullptr, 16)),
                  token[0] == 'd'};
}

// A letter's index is the numeric value of its Layer, in both directions, so this order must
// follow the enum's.
constexpr char kLayerLetters[] = {'b', 's', 'g', 'l'};

std::string StrokeToken(const Stroke& stroke)
{
    return std::to_string(stroke.key) + ":" + kLayerLetters[static_cast<int>(stroke.layer)];
}

std::optional<Stroke> ParseStroke(const std::string& token)
{
    std::size_t colon = token.find(':');
    // Exactly one letter may follow the colon: in "30:s" the colon is at 2 and the size is 4.
    if (colon == std::string::npos || colon + 2 != token.size())
        return std::nullopt;
    const char* letter =
        std::find(std::begin(kLayerLetters), std::end(kLayerLetters), token.back());
    if (letter == std::end(kLayerLetters))
        return std::nullopt;
    // The mask keeps the key number within 0..127.
    return Stroke{static_cast<std::uint8_t>(std::stoul(token.substr(0, colon)) & 0x7F),
                  static_cast<Layer>(letter - kLayerLetters)};
}

// ---------------------------------------------------------------- ways
std::string LayerText(Layer layer, std::uint8_t key)
{
    std::string k = "key " + std::to_string(key);
    switch (layer) {
        case Layer::Shift:
            return "Shift + " + k;
        case Layer::AltGr:
            return "Ctrl+Alt + " + k;
        case Layer::AltGrLock:
            return "the AltGr lock then " + k;
        case Layer::Base:
            break;
    }
    return k;
}

std::optional<std::uint8_t> DigitKey(const LayoutChart& chart, int digit)
{
    // Virtual keys for digits have the codes of the ASCII digits, so digit 7 looks for 0x37. Key 0
    // is skipped here, as in the other walks over the keys.
    for (std::size_t number = 1; number < chart.keys.size(); ++number)
        if (chart.keys[number].vk == static_cast<std::uint32_t>('0' + digit))
            return static_cast<std::uint8_t>(number);
    return std::nullopt;
}

// Alt+number takes two digits at least.
std::string AltNumberDigits(std::uint32_t character)
{
    std::string digits = std::to_string(character);
    // Character 9 gives "09", and 233 stays "233".
    return digits.size() < 2 ? "0" + digits : digits;
}

// Alt+number needs an Alt key and a key for each digit of the number. MovesOfWay relies on this
// answer: it dereferences DigitKey's result without a check.
bool CanEnterAltNumber(const LayoutChart& chart, std::uint32_t character)
{
    if (character == 0 || character > kHighestAltNumber || ModifierKeysOf(chart).alt == 0)
        return false;
    for (char digit : AltNumberDigits(character))
        if (!DigitKey(chart, digit - '0'))
            return false;
    return true;
}

std::vector<KeyMove> MovesOfWay(const LayoutChart& chart, const Way& way)
{
    ModifierKeys modifiers = ModifierKeysOf(chart);
    std::vector<KeyMove> moves;
    // Alt stays down across all the digits and is released last, because its release is what
    // enters the character. For 233 that makes eight moves: Alt down, three presses and releases,
    // Alt up.
    if (way.strokes.empty()) {
        moves.push_back({modifiers.alt, true});
        for (char digit : AltNumberDigits(way.character)) {
            std::uint8_t key = *DigitKey(chart, digit - '0');
            moves.push_back({key, true});
            moves.push_back({key, false});
        }
        moves.push_back({modifiers.alt, false});
        return moves;
    }
    // Strokes follow one another in order, so a dead key is struck before the key it combines
    // with.
    for (const Stroke& stroke : way.strokes) {
        std::vector<KeyMove> more = MovesOf(modifiers, stroke);
        moves.insert(moves.end(), more.begin(), more.end());
    }
    return moves;
}

// Returns the first way listed for the character, so the order of chart.ways decides what gets
// typed. The pointer is into the chart and lasts only as long as its list of ways is unchanged.
const Way* ShortestWay(const LayoutChart& chart, std::uint32_t character)
{
    for (const Way& way : chart.ways)
        if (way.character == character)
            return &way;
    return nullptr;
}

std::string LegendText(const std::optional<Legend>& legend)
{
    if (!legend)
        return "";
    return (legend->dead ? "dead " : "") + Shown(legend->character);
}

}  // namespace

// Writes a title line, then the keys, then the ways in their order. The field order of a key line
// has to match the reads in ParseProbeText, so change both together.
std::string ProbeText(const LayoutChart& chart)
{
    std::string text = "title " + chart.title + "\n";
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        const ChartKey& key = chart.keys[number];
        // Keys left out here keep their default values when the text is read back.
        if (!key.delivers && !key.altGrLockKey)
            continue;
        text += "key " + std::to_string(number) + " " + (key.delivers ? "1" : "0") + " " +
                Hex(key.vk) + " " + Hex(key.scan) + " " + (key.altGrLockKey ? "1" : "0") + " " +
                LegendToken(key.base) + " " + LegendToken(key.shift) + " " +
                LegendToken(key.altGr) + " " + LegendToken(key.altGrLock) + " " +
                (key.overlay ? Hex(*key.overlay) : "-") + " " + Hex(key.overlayVk) + "\n";
    }
    for (const Way& way : chart.ways) {
        // A way without strokes ends after its two numbers.
        text += "way " + Hex(way.character) + " " + Hex(way.accent);
        for (const Stroke& stroke : way.strokes)
            text += " " + StrokeToken(stroke);
        text += "\n";
    }
    return text;
}

// Rejects the whole text rather than return part of a chart: an unknown line kind, a key number
// out of range, a malformed stroke or an unreadable number gives no chart. Blank lines are
// skipped.
std::optional<LayoutChart> ParseProbeText(std::string_view text)
{
    LayoutChart chart;
    std::istringstream lines{std::string(text)};
    try {
        for (std::string line; std::getline(lines, line);) {
            // The title is taken from the raw line because it may contain blanks, which
            // word-by-word reading would split. Six is the length of "title ".
            if (line.starts_with("title ")) {
                chart.title = line.substr(6);
                continue;
            }
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "key") {
                unsigned number = 0;
                std::string delivers, vk, scan, lock, base, shift, altGr, altGrLock, overlay,
                    overlayVk;
                words >> number >> delivers >> vk >> scan >> lock >> base >> shift >> altGr >>
                    altGrLock >> overlay >> overlayVk;
                // The stream fails if even one of the eleven fields is missing. The range test
                // protects the index into chart.keys.
                if (!words || number == 0 || number >= chart.keys.size())
                    return std::nullopt;
                ChartKey& key = chart.keys[number];
                key.delivers = delivers == "1";
                key.vk = static_cast<std::uint32_t>(std::stoul(vk, nullptr, 16));
                key.scan = static_cast<std::uint32_t>(std::stoul(scan, nullptr, 16));
                key.altGrLockKey = lock == "1";
                key.base = ParseLegend(base);
                key.shift = ParseLegend(shift);
                key.altGr = ParseLegend(altGr);
                key.altGrLock = ParseLegend(altGrLock);
                if (overlay != "-")
                    key.overlay = static_cast<std::uint32_t>(std::stoul(overlay, nullptr, 16));
                key.overlayVk = static_cast<std::uint32_t>(std::stoul(overlayVk, nullptr, 16));
            } else if (kind == "way") {
                std::string character, accent;
                // A missing field leaves its string empty, so stoul throws below and the text is
                // rejected.
                words >> character >> accent;
                Way way{static_cast<std::uint32_t>(std::stoul(character, nullptr, 16)),
                        {},
                        static_cast<std::uint32_t>(std::stoul(accent, nullptr, 16))};
                for (std::string token; words >> token;) {
                    std::optional<Stroke> stroke = ParseStroke(token);
                    if (!stroke)
                        return std::nullopt;
                    way.strokes.push_back(*stroke);
                }
                chart.ways.push_back(way);
            } else if (!kind.empty()) {
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return chart;
}

std::vector<Way> WaysOf(const LayoutChart& chart, std::uint32_t character)
{
    std::vector<Way> ways;
    for (const Way& way : chart.ways)
        if (way.character == character)
            ways.push_back(way);
    // Alt+number is offered only when no key gives the character. The empty stroke list marks it
    // for WayText and MovesOfWay.
    if (ways.empty() && CanEnterAltNumber(chart, character))
        ways.push_back({character, {}, 0});
    return ways;
}

std::string WayText(const Way& way)
{
    if (way.strokes.empty())
        return "Alt + " + AltNumberDigits(way.character) + " on the digit keys";
    std::string text = LayerText(way.strokes[0].layer, way.strokes[0].key);
    // A second stroke means that the first was a dead key. With accent 0xB4 and base-layer strokes
    // on keys 13 and 18, the text is "key 13 (dead ´), then key 18".
    if (way.strokes.size() > 1)
        text += " (dead " + Shown(way.accent) + "), then " +
                LayerText(way.strokes[1].layer, way.strokes[1].key);
    return text;
}

// Gives one line per character, with its ways joined by ", or ", or the reason why it cannot be
// typed.
std::string HowTo(const LayoutChart& chart, const std::vector<std::uint32_t>& characters)
{
    std::string text;
    for (std::uint32_t c : characters) {
        std::vector<Way> ways = WaysOf(chart, c);
        text += Shown(c) + ": ";
        if (ways.empty())
            text +=
                "cannot be typed on this layout (no key gives it, and Alt+number entry ends "
                "at " +
                std::to_string(kHighestAltNumber) + ")";
        for (std::size_t i = 0; i < ways.size(); ++i)
            text += (i > 0 ? ", or " : "") + WayText(ways[i]);
        text += "\n";
    }
    return text;
}

std::string KeysListing(const LayoutChart& chart)
{
    std::string text;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        const ChartKey& key = chart.keys[number];
        if (!key.delivers && !key.altGrLockKey)
            continue;
        std::string name = NameOfKey(static_cast<std::uint8_t>(number));
        std::string line = "key " + PadToWidth(std::to_string(number), 4) + PadToWidth(name, 10) +
                           PadToWidth(key.altGrLockKey ? "AltGr lock" : VirtualKeyName(key.vk), 15);
        struct Layered {
            const char* name;
            // This has to stay a reference: the loop below recognises the lock layer by the
            // address of its legend, which a copy would not share.
            const std::optional<Legend>& legend;
        };
        const Layered layers[] = {{"base", key.base},
                                  {"Shift", key.shift},
                                  {"AltGr", key.altGr},
                                  {"lock", key.altGrLock}};
        for (const Layered& layer : layers) {
            // The lock layer is left out when it gives the same character as AltGr, dead or not,
            // so that the line does not repeat it.
            bool sameAsAltGr = &layer.legend == &key.altGrLock && key.altGr && key.altGrLock &&
                               key.altGr->character == key.altGrLock->character &&
                               key.altGr->dead == key.altGrLock->dead;
            if (layer.legend && !sameAsAltGr)
                line += PadToWidth(std::string(layer.name) + " " + LegendText(layer.legend), 14);
        }
        if (key.overlay)
            line += "pad " + Shown(*key.overlay);
        // Removes the padding left by the last column.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

// Plans the whole text or nothing. On success the error stays as it was constructed, and the moves
// follow the order of the text.
TypingPlan PlanTyping(const LayoutChart& chart, const std::vector<std::uint32_t>& text,
                      std::string_view layout)
{
    TypingPlan plan;
    for (std::uint32_t c : text) {
        const Way* way = ShortestWay(chart, c);
        // Declared outside the condition because way may point to it until the moves are built.
        Way altNumber{c, {}, 0};
        if (way == nullptr && CanEnterAltNumber(chart, c))
            way = &altNumber;
        if (way == nullptr) {
            // Drops the moves of earlier characters, so that a caller cannot type half of a text
            // that fails.
            plan.moves.clear();
            plan.error = Shown(c) + " (" + Format("U+%04" PRIX32, c) + ") cannot be typed on " +
                         std::string(layout) + ": no key gives it, and Alt+number entry ends at " +
                         std::to_string(kHighestAltNumber);
            return plan;
        }
        std::vector<KeyMove> moves = MovesOfWay(chart, *way);
        plan.moves.insert(plan.moves.end(), moves.begin(), moves.end());
    }
    return plan;
}

std::string CharacterKeyHint(const LayoutChart& chart, std::string_view word,
                             std::string_view layout)
{
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    // Counts characters, not bytes, so a two-byte é gets a hint, while an empty or longer word
    // gets none.
    if (characters.size() != 1)
        return "";
    const Way* way = ShortestWay(chart, characters[0]);
    if (way == nullptr)
        return "";
    std::string c = Shown(characters[0]);
    std::string how = "type " + c;
    // A bare tap works only for a single stroke on the base layer, since other ways need a
    // modifier or a second key. For a on key 30 the hint ends "a is key 30 (tap 30, or type a)".
    if (way->strokes.size() == 1 && way->strokes[0].layer == Layer::Base)
        how = "tap " + std::to_string(way->strokes[0].key) + ", or " + how;
    return "; on " + std::string(layout) + " " + c + " is " + WayText(*way) + " (" + how + ")";
}

}  // namespace kbdsim
