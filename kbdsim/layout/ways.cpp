// The ways to type a character: those the probe saw, shortest first, and
// Alt+number entry for a character that no key gives.

#include "kbdsim/layout/ways.h"

#include <string>
#include <vector>

#include "kbdsim/layout/key_labels.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// The stroke as a person does it: "Shift + Ö (key 58)".
std::string StrokeText(const LayoutProbe& probe, const Stroke& stroke)
{
    return std::string(NamesOf(stroke.layer).how) + KeyText(probe, stroke.key);
}

// The dead key's stroke with its accent: "dead ´ (key 28)" where the key's
// label is the accent, "dead ` with Shift + ´ (key 28)" otherwise.
std::string DeadStrokeText(const LayoutProbe& probe, const Stroke& stroke, std::uint32_t accent)
{
    std::string dead = "dead " + ShownCharacter(accent);
    if (stroke.layer == Layer::Base && KeyCap(probe, stroke.key) == ShownCharacter(accent))
        return dead + " (key " + std::to_string(stroke.key) + ")";
    return dead + " with " + StrokeText(probe, stroke);
}

// Finds the key by its virtual key, which for the digits is the character code itself: '0' + 5 is
// 0x35, the key for 5. The search starts at 1, so entry 0 never counts as a key, and the lowest
// key number wins when two keys share a digit.
std::optional<std::uint8_t> DigitKey(const LayoutProbe& probe, int digit)
{
    for (std::size_t number = 1; number < probe.keys.size(); ++number)
        if (probe.keys[number].vk == static_cast<std::uint32_t>('0' + digit))
            return static_cast<std::uint8_t>(number);
    return std::nullopt;
}

}  // namespace

// A code of one digit gets a zero in front: 7 becomes "07", while 8364 stays "8364".
std::string AltNumberDigits(std::uint32_t character)
{
    std::string digits = std::to_string(character);
    return digits.size() < 2 ? "0" + digits : digits;
}

// Checks all that MovesOfWay relies on for a way without strokes: an Alt key (0 means the layout
// has none) and a key for each digit of the code, repeated digits included.
bool CanEnterAltNumber(const LayoutProbe& probe, std::uint32_t character)
{
    if (character > kHighestAltNumber || ModifierKeysOf(probe).alt == 0)
        return false;
    for (char digit : AltNumberDigits(character))
        if (!DigitKey(probe, digit - '0'))
            return false;
    return true;
}

// A way without strokes must have passed CanEnterAltNumber, as WaysOf ensures, because the digit
// keys are dereferenced here without a test.
std::vector<KeyMove> MovesOfWay(const LayoutProbe& probe, const Way& way)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    std::vector<KeyMove> moves;
    if (way.strokes.empty()) {
        // Alt stays down around all the digits, each pressed and released in turn: 8364 gives ten
        // moves, Alt down, four pairs, Alt up.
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

// Relies on the probe listing its ways shortest first, so the first match is the answer. The
// pointer leads into probe.ways and lasts only as long as that vector is unchanged.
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
    // Alt+number is only a fallback. The empty stroke list is what marks it for MovesOfWay and
    // WayText.
    if (ways.empty() && CanEnterAltNumber(probe, character))
        ways.push_back({character, {}, 0});
    return ways;
}

// The number of strokes picks the wording: none is Alt+number, one a plain stroke, and otherwise
// the first is the dead key and the second the key it combines with.
std::string WayText(const LayoutProbe& probe, const Way& way)
{
    if (way.strokes.empty())
        return "Alt + " + AltNumberDigits(way.character) + " on the digit keys";
    if (way.strokes.size() == 1)
        return StrokeText(probe, way.strokes[0]);
    return DeadStrokeText(probe, way.strokes[0], way.accent) + ", then " +
           StrokeText(probe, way.strokes[1]);
}

}  // namespace kbdsim
