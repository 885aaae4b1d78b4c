// The ways to type a character: those the probe saw, shortest first, and
// Alt+number entry for a character that no key gives.

#include "kbdsim/layout/ways.h"

#include <string>
#include <vector>

#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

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

std::optional<std::uint8_t> DigitKey(const LayoutProbe& probe, int digit)
{
    for (std::size_t number = 1; number < probe.keys.size(); ++number)
        if (probe.keys[number].vk == static_cast<std::uint32_t>('0' + digit))
            return static_cast<std::uint8_t>(number);
    return std::nullopt;
}

// Alt+number takes two digits at least.
std::string AltNumberDigits(std::uint32_t character)
{
    std::string digits = std::to_string(character);
    return digits.size() < 2 ? "0" + digits : digits;
}

}  // namespace

bool CanEnterAltNumber(const LayoutProbe& probe, std::uint32_t character)
{
    if (character == 0 || character > kHighestAltNumber || ModifierKeysOf(probe).alt == 0)
        return false;
    for (char digit : AltNumberDigits(character))
        if (!DigitKey(probe, digit - '0'))
            return false;
    return true;
}

std::vector<KeyMove> MovesOfWay(const LayoutProbe& probe, const Way& way)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    std::vector<KeyMove> moves;
    if (way.strokes.empty()) {
        moves.push_back({modifiers.alt, true});
        for (char digit : AltNumberDigits(way.character)) {
            std::uint8_t key = *DigitKey(probe, digit - '0');
            moves.push_back({key, true});
            moves.push_back({key, false});
        }
        moves.push_back({modifiers.alt, false});
        return moves;
    }
    for (const Stroke& stroke : way.strokes) {
        std::vector<KeyMove> more = MovesOf(modifiers, stroke);
        moves.insert(moves.end(), more.begin(), more.end());
    }
    return moves;
}

const Way* ShortestWay(const LayoutProbe& probe, std::uint32_t character)
{
    for (const Way& way : probe.ways)
        if (way.character == character)
            return &way;
    return nullptr;
}

std::vector<Way> WaysOf(const LayoutProbe& probe, std::uint32_t character)
{
    std::vector<Way> ways;
    for (const Way& way : probe.ways)
        if (way.character == character)
            ways.push_back(way);
    if (ways.empty() && CanEnterAltNumber(probe, character))
        ways.push_back({character, {}, 0});
    return ways;
}

std::string WayText(const Way& way)
{
    if (way.strokes.empty())
        return "Alt + " + AltNumberDigits(way.character) + " on the digit keys";
    std::string text = LayerText(way.strokes[0].layer, way.strokes[0].key);
    if (way.strokes.size() > 1)
        text += " (dead " + ShownCharacter(way.accent) + "), then " +
                LayerText(way.strokes[1].layer, way.strokes[1].key);
    return text;
}

}  // namespace kbdsim
