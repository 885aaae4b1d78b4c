// Typing by character: the key presses that type a text on the layout
// loaded, and a line made ready to run with them.

#include "kbdsim/layout/typing.h"

#include <cinttypes>
#include <string>
#include <variant>
#include <vector>

#include "kbdsim/layout/ways.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

TypingPlan PlanTyping(const LayoutProbe& probe, const std::vector<std::uint32_t>& text,
                      std::string_view layout)
{
    TypingPlan plan;
    for (std::uint32_t c : text) {
        const Way* way = ShortestWay(probe, c);
        Way altNumber{c, {}, 0};
        if (way == nullptr && CanEnterAltNumber(probe, c))
            way = &altNumber;
        if (way == nullptr) {
            plan.moves.clear();
            plan.error = ShownCharacter(c) + " (" + Format("U+%04" PRIX32, c) +
                         ") cannot be typed on " + std::string(layout) +
                         ": no key gives it, and Alt+number entry ends at " +
                         std::to_string(kHighestAltNumber);
            return plan;
        }
        std::vector<KeyMove> moves = MovesOfWay(probe, *way);
        plan.moves.insert(plan.moves.end(), moves.begin(), moves.end());
    }
    return plan;
}

std::string CharacterKeyHint(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout)
{
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    if (characters.size() != 1)
        return "";
    const Way* way = ShortestWay(probe, characters[0]);
    if (way == nullptr)
        return "";
    std::string c = ShownCharacter(characters[0]);
    std::string how = "type " + c;
    if (way->strokes.size() == 1 && way->strokes[0].layer == Layer::Base)
        how = "tap " + std::to_string(way->strokes[0].key) + ", or " + how;
    return "; on " + std::string(layout) + " " + c + " is " + WayText(probe, *way) + " (" + how +
           ")";
}

std::string PrepareLine(ParsedLine& parsed, LayoutProbeProcess& layout)
{
    if (!parsed.error.empty()) {
        if (!parsed.unknownKey.empty() && DecodeUtf8(parsed.unknownKey).size() == 1)
            if (const LayoutProbe* probe = layout.Get())
                return parsed.error + CharacterKeyHint(*probe, parsed.unknownKey, layout.Layout());
        return parsed.error;
    }
    auto* handheld = parsed.command ? std::get_if<HandheldCommand>(&*parsed.command) : nullptr;
    auto* type = handheld ? std::get_if<TypeCommand>(handheld) : nullptr;
    if (type == nullptr)
        return "";
    const LayoutProbe* probe = layout.Get();
    if (probe == nullptr)
        return "cannot type: " + layout.Error();
    TypingPlan plan = PlanTyping(*probe, type->text, layout.Layout());
    if (!plan.error.empty())
        return plan.error;
    for (const KeyMove& move : plan.moves)
        type->moves.emplace_back(move.key, move.press);
    return "";
}

}  // namespace kbdsim
