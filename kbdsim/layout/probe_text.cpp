// The layout probe as lines of text and back, for a probe made in a process
// of its own (a driver library can be started only once in a process).

#include "kbdsim/layout/probe_text.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>
#include <sstream>
#include <string>

#include "host/handheld.h"
#include "kbdsim/text/format.h"

namespace kbdsim {

namespace {

std::string Hex(std::uint32_t value)
{
    // Capital digits with no prefix or padding: 228 becomes "E4".
    return Format("%" PRIX32, value);
}

std::string LegendToken(const std::optional<Legend>& legend)
{
    if (!legend)
        return "-";
    // The letter tells a dead key from a plain character: ä is "cE4" and a dead acute accent
    // "dB4".
    return (legend->dead ? "d" : "c") + Hex(legend->character);
}

std::optional<Legend> ParseLegend(const std::string& token)
{
    // A letter with no digits after it also counts as no legend.
    if (token == "-" || token.size() < 2)
        return std::nullopt;
    return Legend{static_cast<std::uint32_t>(std::stoul(token.substr(1), nullptr, 16)),
                  token[0] == 'd'};
}

// A letter per layer, in the order of Layer.
constexpr char kLayerLetters[] = {'b', 's', 'g', 'G', 'l', 'L', 'c', 'C'};
// The letters are indexed by the layer's value, so their order matters as well as the count
// checked here.
static_assert(std::size(kLayerLetters) == std::size(kLayers));

std::string StrokeToken(const Stroke& stroke)
{
    return std::to_string(stroke.key) + ":" + kLayerLetters[static_cast<int>(stroke.layer)];
}

std::optional<Stroke> ParseStroke(const std::string& token)
{
    std::size_t colon = token.find(':');
    // Exactly one character must follow the colon: in "35:s" the colon is at 2 and the size is 4.
    // Both "35:" and "35:sG" are turned away.
    if (colon == std::string::npos || colon + 2 != token.size())
        return std::nullopt;
    const char* letter =
        std::find(std::begin(kLayerLetters), std::end(kLayerLetters), token.back());
    if (letter == std::end(kLayerLetters))
        return std::nullopt;
    // The mask is applied before the number is narrowed to a byte. The letter's position is the
    // layer: 's' is at 1, which is Layer::Shift.
    return Stroke{static_cast<std::uint8_t>(std::stoul(token.substr(0, colon)) &
                                            host::handheld::kKeyNumberMask),
                  static_cast<Layer>(letter - kLayerLetters)};
}

std::string WayLine(const Way& way)
{
    // The accent is written even when it is 0, so the strokes start at the third word in every
    // way: "E4 0 40:b" has one stroke and no accent.
    std::string text = Hex(way.character) + " " + Hex(way.accent);
    for (const Stroke& stroke : way.strokes)
        text += " " + StrokeToken(stroke);
    return text + "\n";
}

// A way's words after its kind: the character, the accent, the strokes.
std::optional<Way> ParseWay(std::istringstream& words)
{
    std::string character, accent;
    words >> character >> accent;
    // A missing word leaves its string empty, and std::stoul then throws; ParseProbeText catches
    // that and gives up the probe.
    Way way{static_cast<std::uint32_t>(std::stoul(character, nullptr, 16)),
            {},
            static_cast<std::uint32_t>(std::stoul(accent, nullptr, 16))};
    for (std::string token; words >> token;) {
        std::optional<Stroke> stroke = ParseStroke(token);
        if (!stroke)
            return std::nullopt;
        way.strokes.push_back(*stroke);
    }
    return way;
}

}  // namespace

std::string ProbeText(const LayoutProbe& probe)
{
    std::string text = "title " + probe.title + "\nhome " + std::to_string(probe.home) + "\n";
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        // A key left out here keeps the defaults of ProbedKey when the text is read back.
        if (!key.delivers && !key.altGrLockKey)
            continue;
        // The order of these words is the format, and ParseProbeText reads them by position, so
        // both must change together. A line may begin "key 35 1 45 12 0 - 0 c65 c45", where the
        // last two words are the first of the eight legends.
        text += "key " + std::to_string(number) + " " + (key.delivers ? "1" : "0") + " " +
                Hex(key.vk) + " " + Hex(key.scan) + " " + (key.altGrLockKey ? "1" : "0") + " " +
                (key.overlay ? Hex(*key.overlay) : "-") + " " + Hex(key.overlayVk);
        for (Layer layer : kLayers)
            text += " " + LegendToken(LegendOn(key, layer));
        text += "\n";
    }
    for (const Way& way : probe.ways)
        text += "way " + WayLine(way);
    // With modes on: "modeway INDEX" and the same words.
    for (std::size_t index = 0; index < kTypingModesCount; ++index)
        for (const Way& way : probe.waysInModes[index])
            text += "modeway " + std::to_string(index) + " " + WayLine(way);
    return text;
}

// An unknown kind of line, a number out of range or a hex word without digits gives up the whole
// probe, so a caller does not get half of one. Empty text would give a default probe, which is why
// AskProber turns it away first.
std::optional<LayoutProbe> ParseProbeText(std::string_view text)
{
    LayoutProbe probe;
    std::istringstream lines{std::string(text)};
    try {
        for (std::string line; std::getline(lines, line);) {
            // Tested before the line is split into words, because a title may contain spaces.
            if (line.starts_with("title ")) {
                probe.title = line.substr(6);
                continue;
            }
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "home") {
                words >> probe.home;
                if (!words || probe.home >= kTypingModesCount)
                    return std::nullopt;
            } else if (kind == "key") {
                unsigned number = 0;
                std::string delivers, vk, scan, lock, overlay, overlayVk;
                words >> number >> delivers >> vk >> scan >> lock >> overlay >> overlayVk;
                // Key numbers run from 1 to 127: 0 means no key, and 128 is past the end of the
                // array.
                if (!words || number == 0 || number >= probe.keys.size())
                    return std::nullopt;
                ProbedKey& key = probe.keys[number];
                for (Layer layer : kLayers) {
                    std::string legend;
                    // A layer without a legend still has its "-", so a line with fewer than eight
                    // legends is broken and is refused.
                    if (!(words >> legend))
                        return std::nullopt;
                    LegendOn(key, layer) = ParseLegend(legend);
                }
                key.delivers = delivers == "1";
                key.vk = static_cast<std::uint32_t>(std::stoul(vk, nullptr, 16));
                key.scan = static_cast<std::uint32_t>(std::stoul(scan, nullptr, 16));
                key.altGrLockKey = lock == "1";
                // "-" leaves the overlay unset, which is not the same as a character of 0.
                if (overlay != "-")
                    key.overlay = static_cast<std::uint32_t>(std::stoul(overlay, nullptr, 16));
                key.overlayVk = static_cast<std::uint32_t>(std::stoul(overlayVk, nullptr, 16));
            } else if (kind == "way" || kind == "modeway") {
                std::size_t index = 0;
                if (kind == "modeway")
                    words >> index;
                std::optional<Way> way = ParseWay(words);
                // ParseWay reads until the words run out, and that last failed read marks the
                // stream as failed even on a good line. The test is therefore for the end of the
                // line, not for failure. The index is checked before it is used below.
                if (!words.eof() || !way || index >= kTypingModesCount)
                    return std::nullopt;
                (kind == "way" ? probe.ways : probe.waysInModes[index]).push_back(*way);
            } else if (!kind.empty()) {
                // A blank line has an empty kind and is passed over; any other unknown word ends
                // the parse.
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {
        // std::stoul throws for words without digits and for values too large for its type.
        return std::nullopt;
    }
    return probe;
}

}  // namespace kbdsim
