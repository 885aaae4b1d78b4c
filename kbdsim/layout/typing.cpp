// Typing by character: the key presses that type a text on the layout
// loaded, and a line made ready to run with them.

#include "kbdsim/layout/typing.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kbdsim/language/key_names.h"
#include "kbdsim/layout/ways.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// A plan's price: mode switches first, then key moves.
struct Price {
    std::size_t switches = 0;
    std::size_t moves = 0;
    // A plan with no switch and 40 moves beats one with a single switch and 2 moves; moves only
    // decide between plans with equal switches.
    bool operator<(const Price& other) const
    {
        return switches != other.switches ? switches < other.switches : moves < other.moves;
    }
};

// The moves of the shortest way to each character with one set of modes on,
// each found once for a plan: the ways come shortest first, and a text
// holds the same characters again and again.
class WayIndex {
public:
    explicit WayIndex(const LayoutProbe& probe) : probe_(probe) {}

    // The moves that give the character with these modes on, or nothing
    // when no way is known there. Alt+number entry needs the digit keys,
    // which the overlay takes.
    const std::optional<std::vector<KeyMove>>& MovesFor(std::uint32_t character, std::size_t modes)
    {
        auto [found, fresh] = moves_[modes].try_emplace(character);
        if (fresh)
            found->second = Find(character, modes);
        return found->second;
    }

private:
    std::optional<std::vector<KeyMove>> Find(std::uint32_t character, std::size_t modes)
    {
        if (!indexed_[modes]) {
            indexed_[modes] = true;
            for (const Way& way : WaysIn(probe_, ModesAt(modes)))
                shortest_[modes].emplace(way.character, &way);  // the first stays
        }
        if (auto way = shortest_[modes].find(character); way != shortest_[modes].end())
            return MovesOfWay(probe_, *way->second);
        if (ModesAt(modes).numericOverlay || !CanEnterAltNumber(probe_, character))
            return std::nullopt;
        return MovesOfWay(probe_, Way{character, {}, 0});
    }

    const LayoutProbe& probe_;
    std::array<bool, kTypingModesCount> indexed_{};
    std::array<std::unordered_map<std::uint32_t, const Way*>, kTypingModesCount> shortest_;
    std::array<std::unordered_map<std::uint32_t, std::optional<std::vector<KeyMove>>>,
               kTypingModesCount>
        moves_;
};

// The moves that take the keyboard from one set of modes to the other (the
// letter switch is the registry's, never switched here), or nothing when
// the layout lacks the keys.
std::optional<std::vector<KeyMove>> SwitchMoves(const ModifierKeys& modifiers,
                                                const TypingModes& from, const TypingModes& to)
{
    std::vector<KeyMove> moves;
    // This pair of modes is refused, so Step never carries a plan across the letter switch:
    // whatever setting was found holds for the whole text.
    if (from.letterSwitch != to.letterSwitch)
        return std::nullopt;
    if (from.capsLock != to.capsLock) {
        std::vector<KeyMove> toggle = CapsLockToggle(modifiers);
        // An empty toggle means the mode cannot be changed on this layout, which is not the same
        // as an empty result: equal modes give an empty list of moves, and that is a valid switch.
        if (toggle.empty())
            return std::nullopt;
        moves.insert(moves.end(), toggle.begin(), toggle.end());
    }
    if (from.numericOverlay != to.numericOverlay) {
        std::vector<KeyMove> toggle = OverlayToggle(modifiers);
        if (toggle.empty())
            return std::nullopt;
        moves.insert(moves.end(), toggle.begin(), toggle.end());
    }
    return moves;
}

std::size_t SwitchCount(const TypingModes& from, const TypingModes& to)
{
    // Counts modes changed, from 0 to 2, not the moves each toggle takes; those go into
    // Price::moves. The letter switch is left out because SwitchMoves has no plan that changes it.
    return (from.capsLock != to.capsLock ? 1u : 0u) +
           (from.numericOverlay != to.numericOverlay ? 1u : 0u);
}

// The switches between every two sets of modes, found once for a plan.
using SwitchTable = std::array<std::array<std::optional<std::vector<KeyMove>>, kTypingModesCount>,
                               kTypingModesCount>;

SwitchTable SwitchesOf(const ModifierKeys& modifiers)
{
    SwitchTable table;
    for (std::size_t from = 0; from < kTypingModesCount; ++from)
        for (std::size_t to = 0; to < kTypingModesCount; ++to)
            table[from][to] = SwitchMoves(modifiers, ModesAt(from), ModesAt(to));
    return table;
}

// The cheapest way found to have typed the characters up to one and left
// the keyboard in one set of modes: its price, and the modes it came from
// before that character. The moves are made once the last character is
// reached, from these steps back to the start, so that a plan costs time
// in proportion to its text; only the modes each step came from are kept
// for that, a byte each.
struct Reached {
    bool reached = false;
    Price price;
    std::uint8_t from = 0;
};
using Column = std::array<Reached, kTypingModesCount>;
using CameFrom = std::array<std::uint8_t, kTypingModesCount>;

// The next column: every set of modes the keyboard may pass through, with
// Caps Lock and the overlay either way, and the character typed there (none
// for the step back to the modes found).
Column Step(const Column& before, const SwitchTable& switches, WayIndex& ways,
            std::optional<std::uint32_t> character)
{
    Column after;
    for (std::size_t to = 0; to < kTypingModesCount; ++to) {
        static const std::optional<std::vector<KeyMove>> kNone = std::vector<KeyMove>{};
        const std::optional<std::vector<KeyMove>>& typing =
            character ? ways.MovesFor(*character, to) : kNone;
        if (!typing)
            continue;
        for (std::size_t from = 0; from < kTypingModesCount; ++from) {
            const std::optional<std::vector<KeyMove>>& switching = switches[from][to];
            if (!before[from].reached || !switching)
                continue;
            Price price{before[from].price.switches + SwitchCount(ModesAt(from), ModesAt(to)),
                        before[from].price.moves + switching->size() + typing->size()};
            if (after[to].reached && !(price < after[to].price))
                continue;
            after[to] = {true, price, static_cast<std::uint8_t>(from)};
        }
    }
    return after;
}

CameFrom Origins(const Column& column)
{
    CameFrom origins{};
    for (std::size_t mode = 0; mode < kTypingModesCount; ++mode)
        origins[mode] = column[mode].from;
    return origins;
}

void Append(std::vector<KeyMove>& moves, const std::vector<KeyMove>& more)
{
    moves.insert(moves.end(), more.begin(), more.end());
}

std::string HeldKeysText(const std::vector<std::uint8_t>& keys)
{
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The last key is joined with "and", the earlier ones with commas: three unnamed keys 1, 2
        // and 3 give "keys 1, 2 and 3". The caller makes sure that the list is not empty.
        text += i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ";
        std::string name = NameOfKey(keys[i]);
        text += std::to_string(keys[i]) + (name.empty() ? "" : " (" + name + ")");
    }
    return (keys.size() == 1 ? "key " : "keys ") + text;
}

}  // namespace

TypingModes ModesOf(const KeyboardState& state)
{
    // Any nonzero letter switch counts as on. The AltGr lock and held keys have no place in the
    // modes, so PlanTyping deals with them separately before it plans.
    return {state.letterSwitch != 0, state.capsLock, state.numericOverlay};
}

bool InProbeModes(const LayoutProbe& probe, const KeyboardState& state)
{
    return IndexOf(ModesOf(state)) == probe.home;
}

const LayoutProbe* ProbeFor(LayoutProbeProcess& layout, const KeyboardState& state)
{
    const LayoutProbe* probe = layout.Get();
    if (probe != nullptr && !InProbeModes(*probe, state))
        probe = layout.GetWithModes();
    return probe;
}

std::string StateText(const KeyboardState& state)
{
    std::vector<std::string> parts;
    if (state.letterSwitch != 0)
        parts.push_back("the letter switch on (" + std::to_string(state.letterSwitch) + ")");
    if (state.capsLock)
        parts.push_back("Caps Lock on");
    if (state.numericOverlay)
        parts.push_back("the numeric overlay on");
    if (state.altGrLock)
        parts.push_back("the AltGr lock on");
    if (!state.heldKeys.empty())
        parts.push_back(HeldKeysText(state.heldKeys) + " held");
    std::string text;
    // The first part brings the leading " with ", so the text can be appended straight to a
    // message and adds nothing when there are no parts.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? " with " : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

TypingPlan PlanTyping(const LayoutProbe& probe, const std::vector<std::uint32_t>& text,
                      std::string_view layout, const KeyboardState& state)
{
    TypingPlan plan;
    if (!state.heldKeys.empty()) {
        plan.error = "cannot type on " + std::string(layout) + StateText(state) +
                     ": release the held keys first";
        return plan;
    }
    ModifierKeys modifiers = ModifierKeysOf(probe);
    SwitchTable switches = SwitchesOf(modifiers);
    WayIndex ways(probe);
    std::size_t found = IndexOf(ModesOf(state));
    Column column;
    column[found] = {true, {}, static_cast<std::uint8_t>(found)};
    // Where each step came from: one per character, and one for the way back.
    std::vector<CameFrom> origins;
    origins.reserve(text.size() + 1);
    for (std::uint32_t c : text) {
        Column next = Step(column, switches, ways, c);
        if (std::none_of(next.begin(), next.end(), [](const Reached& r) { return r.reached; })) {
            plan.error = ShownCharacter(c) + " (" + Format("U+%04" PRIX32, c) +
                         ") cannot be typed on " + std::string(layout) + StateText(state) +
                         ": no key gives it, and Alt+number entry ends at " +
                         std::to_string(kHighestAltNumber);
            return plan;
        }
        origins.push_back(Origins(next));
        column = next;
    }
    origins.push_back(Origins(Step(column, switches, ways, std::nullopt)));

    // The modes after each step, from the end back to the start.
    std::vector<std::uint8_t> modes(origins.size() + 1);
    modes.back() = static_cast<std::uint8_t>(found);
    for (std::size_t i = origins.size(); i > 0; --i)
        modes[i - 1] = origins[i - 1][modes[i]];
    if (state.altGrLock)
        plan.moves = AltGrLockTap(modifiers);  // a second tap cancels a tapped lock
    for (std::size_t i = 1; i < modes.size(); ++i) {
        Append(plan.moves, *switches[modes[i - 1]][modes[i]]);
        if (i <= text.size())
            Append(plan.moves, *ways.MovesFor(text[i - 1], modes[i]));
    }
    return plan;
}

std::string WholeStateText(const KeyboardState& state)
{
    auto onOff = [](bool on) { return on ? std::string(" on") : std::string(" off"); };
    std::string letterSwitch = state.letterSwitch != 0
                                   ? " on (" + std::to_string(state.letterSwitch) + ")"
                                   : std::string(" off");
    return "the letter switch" + letterSwitch + ", Caps Lock" + onOff(state.capsLock) +
           ", the numeric overlay" + onOff(state.numericOverlay) + ", the AltGr lock" +
           onOff(state.altGrLock) + " and " +
           (state.heldKeys.empty() ? "no key held" : HeldKeysText(state.heldKeys) + " held");
}

std::string CheckTyped(const std::vector<std::uint32_t>& asked,
                       const std::vector<std::uint32_t>& delivered, const KeyboardState& state)
{
    if (asked == delivered)
        return "";
    return "type: " + QuotedText(asked) + " was asked, but " + QuotedText(delivered) +
           " was typed; the keys were planned with " + WholeStateText(state);
}

std::string CharacterKeyHint(const LayoutProbe& probe, std::string_view word,
                             std::string_view layout)
{
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    if (characters.size() != 1)
        return "";
    // Looks only at ways the probe saw, so a character that needs Alt+number entry gets no hint.
    const Way* way = ShortestWay(probe, characters[0]);
    if (way == nullptr)
        return "";
    std::string c = ShownCharacter(characters[0]);
    std::string how = "type " + c;
    // A lone tap is offered only for a single stroke on the base layer; a shifted character or one
    // behind a dead key needs more than that.
    if (way->strokes.size() == 1 && way->strokes[0].layer == Layer::Base)
        how = "tap " + std::to_string(way->strokes[0].key) + ", or " + how;
    return "; on " + std::string(layout) + " " + c + " is " + WayText(probe, *way) + " (" + how +
           ")";
}

std::string PrepareLine(ParsedLine& parsed, LayoutProbeProcess& layout, const KeyboardState& state)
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
    const LayoutProbe* probe = ProbeFor(layout, state);
    if (probe == nullptr)
        return "cannot type: " + layout.Error();
    TypingPlan plan = PlanTyping(*probe, type->text, layout.Layout(), state);
    if (!plan.error.empty())
        return plan.error;
    for (const KeyMove& move : plan.moves)
        type->moves.emplace_back(move.key, move.press);
    return "";
}

}  // namespace kbdsim
