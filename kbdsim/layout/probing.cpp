// Asking the driver about its layout. A tap on the simulated keyboard tells
// a key's virtual key (and reveals the AltGr-lock key by its mode report),
// and KeybdDriverVKeyToUnicode with key-state arrays set up for each
// modifier tells the characters. A press that gives no character is tried
// with the space bar after it: a dead key shows its accent there. Typing on
// the simulator, as a person would, tells the ways to a character.

#include "kbdsim/layout/probing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/host.h"
#include "host/trace.h"
#include "host/windowing.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/commands.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbdsim {

namespace {

// ---------------------------------------------------------------- asking the driver
// What the trace showed while the probe pressed keys.
struct Observed {
    std::vector<std::uint32_t> events;  // virtual-key words delivered
    std::vector<std::uint32_t> scans;   // their scan codes
    std::vector<host::ModeLine> modes;  // reports to "QZU1:"
    std::vector<std::uint32_t> typed;   // characters the windowing model's requests typed
};

// The keyboard the probe types on: the simulator, whose windowing model asks
// for every key event's character, run by its own commands and watched
// through its trace. One at a time per process, like the simulator. The
// probe takes each typed character from the trace, a backspace too, so the
// simulator keeps no text.
class Keyboard {
public:
    explicit Keyboard(const DriverLibrary& library) : simulator_(library, TypedTextKept::Nothing)
    {
        host::SetTraceListener([this](const host::TraceRecord& record) { Observe(record); });
        Run(StartCommand{});
    }
    ~Keyboard() { host::SetTraceListener(nullptr); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Runs the command and returns what its trace showed.
    Observed Run(const HandheldCommand& command)
    {
        Take();
        simulator_.Run(command);
        return Take();
    }

private:
    // Runs under the emulation's lock, which the driver takes too: the
    // simulator asks the driver with no lock of ours held.
    void Observe(const host::TraceRecord& record)
    {
        std::lock_guard lock(mutex_);
        if (const auto* key = std::get_if<host::KeyLine>(&record.body)) {
            observed_.events.push_back(key->vk);
            observed_.scans.push_back(key->scan);
        } else if (const auto* line = std::get_if<host::CharLine>(&record.body)) {
            if (std::optional<std::uint32_t> character = host::TypedCharacter(*line))
                observed_.typed.push_back(*character);
        } else if (const auto* mode = std::get_if<host::ModeLine>(&record.body)) {
            observed_.modes.push_back(*mode);
        }
    }

    Observed Take()
    {
        std::lock_guard lock(mutex_);
        Observed taken;
        std::swap(taken, observed_);
        return taken;
    }

    Simulator simulator_;
    std::mutex mutex_;
    Observed observed_;  // since the last Take
};

Observed Press(Keyboard& keyboard, std::uint8_t key)
{
    return keyboard.Run(KeysCommand{KeysCommand::Action::Press, {key}});
}

Observed Release(Keyboard& keyboard, std::uint8_t key)
{
    return keyboard.Run(KeysCommand{KeysCommand::Action::Release, {key}});
}

Observed Tap(Keyboard& keyboard, std::uint8_t key)
{
    return keyboard.Run(KeysCommand{KeysCommand::Action::Tap, {key}});
}

// Each press and each release a batch of its own.
Observed Type(Keyboard& keyboard, const std::vector<KeyMove>& moves)
{
    TypeCommand command;
    for (const KeyMove& move : moves)
        command.moves.emplace_back(move.key, move.press);
    return keyboard.Run(command);
}

bool Reported(const Observed& seen, std::uint32_t mode, bool on)
{
    return std::any_of(seen.modes.begin(), seen.modes.end(),
                       [&](const host::ModeLine& m) { return m.id == mode && m.on == on; });
}

using host::handheld::kModeAltGrLock;
using host::handheld::kModeNumericOverlay;

// The modifiers a layer holds down in the key-state array; the AltGr lock
// is the driver's own, switched by its key.
struct Held {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

Held HeldOn(Layer layer)
{
    switch (layer) {
        case Layer::Shift:
        case Layer::AltGrLockShift:
            return {true, false, false};
        case Layer::AltGr:
            return {false, true, true};
        case Layer::AltGrShift:
            return {true, true, true};
        case Layer::Ctrl:
            return {false, true, false};
        case Layer::CtrlShift:
            return {true, true, false};
        case Layer::Base:
        case Layer::AltGrLock:
            break;
    }
    return {};
}

bool UnderTheLock(Layer layer)
{
    return layer == Layer::AltGrLock || layer == Layer::AltGrLockShift;
}

using KeyState = std::array<std::uint8_t, kKeyStateArraySize>;

KeyState StateWith(Held held)
{
    KeyState state{};
    auto down = [&](std::uint32_t vk) { state[vk] = KeyStateDownFlag; };
    if (held.shift) {
        down(VK_SHIFT);
        down(VK_LSHIFT);
    }
    if (held.ctrl) {
        down(VK_CONTROL);
        down(VK_LCONTROL);
    }
    if (held.alt) {
        down(VK_MENU);
        down(VK_LMENU);
    }
    return state;
}

class CharacterQuestions {
public:
    explicit CharacterQuestions(const DriverLibrary& library) : library_(library) {}

    // The character of a press with these modifiers down, or what a dead key
    // puts on the space bar after it.
    std::optional<Legend> Ask(std::uint32_t vk, Held held)
    {
        if (std::optional<std::uint32_t> c = Event(vk, KeyStateDownFlag, held))
            return Legend{*c, false};
        std::optional<std::uint32_t> accent = Event(VK_SPACE, KeyStateDownFlag, {});
        Event(VK_SPACE, 0, {});  // ends the composition, if one started
        if (accent && *accent != ' ')
            return Legend{*accent, true};
        return std::nullopt;
    }

    std::optional<std::uint32_t> Character(std::uint32_t vk)
    {
        return Event(vk, KeyStateDownFlag, {});
    }

private:
    // A question with a key-state array of its own, not the windowing
    // model's: it asks what the layout gives under these modifiers, whatever
    // keys the probe holds.
    std::optional<std::uint32_t> Event(std::uint32_t vk, std::uint32_t flags, Held held)
    {
        host::Windowing asked{library_.vkeyToUnicode, StateWith(held), {}};
        host::CharacterRequest request{.vk = vk, .event = flags};
        return host::TypedCharacter(host::TraceLineOf(host::RequestCharacter(asked, request)));
    }

    const DriverLibrary& library_;
};

std::optional<std::uint8_t> FindKey(const LayoutProbe& probe, auto&& matches)
{
    for (std::size_t key = 0; key < probe.keys.size(); ++key)
        if (matches(probe.keys[key]))
            return static_cast<std::uint8_t>(key);
    return std::nullopt;
}

// Taps every key: what it delivers, and whether it switches the AltGr lock.
void FindVirtualKeys(LayoutProbe& probe, Keyboard& keyboard)
{
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        std::uint8_t key = static_cast<std::uint8_t>(number);
        ProbedKey& entry = probe.keys[number];
        Observed seen = Tap(keyboard, key);
        entry.delivers = !seen.events.empty();
        if (entry.delivers) {
            entry.vk = seen.events.back() & 0xFF;
            entry.scan = seen.scans.back();
        }
        if (Reported(seen, kModeAltGrLock, true)) {
            entry.altGrLockKey = true;
            Tap(keyboard, key);  // a second tap cancels a tapped lock
        }
    }
}

void AskCharacters(LayoutProbe& probe, CharacterQuestions& questions)
{
    for (ProbedKey& entry : probe.keys) {
        if (entry.vk == 0)
            continue;
        for (Layer layer : kLayers)
            if (!UnderTheLock(layer))
                LegendOn(entry, layer) = questions.Ask(entry.vk, HeldOn(layer));
    }
}

// Tapped, the AltGr-lock key gives the AltGr layer to the next key released;
// until then every character request sees the lock on.
void AskAltGrLock(LayoutProbe& probe, Keyboard& keyboard, CharacterQuestions& questions)
{
    std::optional<std::uint8_t> lockKey =
        FindKey(probe, [](const ProbedKey& k) { return k.altGrLockKey; });
    if (!lockKey)
        return;
    Tap(keyboard, *lockKey);
    for (ProbedKey& entry : probe.keys) {
        if (entry.vk == 0)
            continue;
        entry.altGrLock = questions.Ask(entry.vk, HeldOn(Layer::AltGrLock));
        entry.altGrLockShift = questions.Ask(entry.vk, HeldOn(Layer::AltGrLockShift));
    }
    Tap(keyboard, *lockKey);
}

// A dead key is seen by what the space bar after it gives: the accent as a
// character of its own, which the driver gives where the dead key's own
// character is the one its table holds. A layout may hold the accent's
// other spacing form as its dead character instead (the small tilde, where
// the tilde itself is a character of another key): a character that some
// key gives as it is cannot be a dead one, since every character the keys
// give is tested for being dead. Then the dead key's character is that
// other form.
struct SpacingForms {
    std::uint32_t accent;     // as the space bar gives it
    std::uint32_t otherForm;  // the modifier letter of the same accent
};
constexpr SpacingForms kSpacingForms[] = {
    {0x007E, 0x02DC},  // tilde, small tilde
    {0x005E, 0x02C6},  // circumflex, modifier letter circumflex
    {0x0060, 0x02CB},  // grave accent, modifier letter grave
    {0x00B4, 0x02CA},  // acute accent, modifier letter acute
};

bool GivenAsItIs(const LayoutProbe& probe, std::uint32_t character)
{
    for (const ProbedKey& key : probe.keys)
        for (Layer layer : kLayers)
            if (const std::optional<Legend>& legend = LegendOn(key, layer);
                legend && !legend->dead && legend->character == character)
                return true;
    return false;
}

void NameDeadCharacters(LayoutProbe& probe)
{
    for (const SpacingForms& forms : kSpacingForms) {
        if (!GivenAsItIs(probe, forms.accent))
            continue;
        for (ProbedKey& key : probe.keys)
            for (Layer layer : kLayers)
                if (std::optional<Legend>& legend = LegendOn(key, layer);
                    legend && legend->dead && legend->character == forms.accent)
                    legend->character = forms.otherForm;
    }
}

bool ToggleOverlay(Keyboard& keyboard, const ModifierKeys& modifiers, bool on)
{
    std::vector<KeyMove> toggle = OverlayToggle(modifiers);
    return !toggle.empty() && Reported(Type(keyboard, toggle), kModeNumericOverlay, on);
}

void AskOverlay(LayoutProbe& probe, Keyboard& keyboard, CharacterQuestions& questions)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    if (!ToggleOverlay(keyboard, modifiers, true))
        return;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        ProbedKey& entry = probe.keys[number];
        if (!entry.base || entry.base->dead)
            continue;
        std::uint8_t key = static_cast<std::uint8_t>(number);
        Observed seen = Press(keyboard, key);
        Release(keyboard, key);
        if (seen.events.empty() || (seen.events.back() & 0xFF) == entry.vk)
            continue;
        entry.overlayVk = seen.events.back() & 0xFF;
        entry.overlay = questions.Character(entry.overlayVk);
    }
    ToggleOverlay(keyboard, modifiers, false);
}

// ---------------------------------------------------------------- ways to type
bool IsModifier(const ProbedKey& key)
{
    switch (key.vk) {
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
            return true;
        default:
            return key.altGrLockKey;
    }
}

// Whether the layout has the keys a layer needs.
bool Reachable(const ModifierKeys& modifiers, Layer layer)
{
    Held held = HeldOn(layer);
    if (UnderTheLock(layer))
        return modifiers.altGrLock != 0 && (!held.shift || modifiers.rightShift != 0);
    return (!held.shift || modifiers.shift != 0) && (!held.ctrl || modifiers.ctrl != 0) &&
           (!held.alt || modifiers.alt != 0);
}

// Types the strokes and returns what they typed. Strokes that typed nothing
// may have left an accent pending (a dead key's, or one the last stroke did
// not take), which would go on the next try's first key: the space bar after
// them spends it, and what it types is let be.
std::vector<std::uint32_t> Try(Keyboard& keyboard, const ModifierKeys& modifiers,
                               const std::vector<Stroke>& strokes)
{
    std::vector<KeyMove> moves;
    for (const Stroke& stroke : strokes)
        for (const KeyMove& move : MovesOf(modifiers, stroke))
            moves.push_back(move);
    std::vector<std::uint32_t> typed = Type(keyboard, moves).typed;
    if (typed.empty() && modifiers.space != 0)
        Tap(keyboard, modifiers.space);
    return typed;
}

// Fewer strokes first, then the layer, in the order of Layer.
bool Shorter(const Way& a, const Way& b)
{
    if (a.strokes.size() != b.strokes.size())
        return a.strokes.size() < b.strokes.size();
    for (std::size_t i = 0; i < a.strokes.size(); ++i)
        if (a.strokes[i].layer != b.strokes[i].layer)
            return a.strokes[i].layer < b.strokes[i].layer;
    return false;
}

// Every stroke of every key that has a legend on its layer is typed; one
// character is a way, nothing with a dead legend is a dead key. Then every
// dead key goes before every plain and Shift stroke: what gives one new
// character is a way too. Typing, rather than reading the legends, finds
// only what a person at the keyboard would get.
std::vector<Way> WaysNow(const LayoutProbe& probe, Keyboard& keyboard)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    std::vector<Way> single;
    std::vector<std::pair<Stroke, std::uint32_t>> dead;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        if (key.vk == 0 || IsModifier(key))
            continue;
        for (Layer layer : kLayers) {
            const std::optional<Legend>& legend = LegendOn(key, layer);
            if (!legend || !Reachable(modifiers, layer))
                continue;
            Stroke stroke{static_cast<std::uint8_t>(number), layer};
            std::vector<std::uint32_t> typed = Try(keyboard, modifiers, {stroke});
            if (typed.size() == 1)
                single.push_back({typed[0], {stroke}, 0});
            else if (typed.empty() && legend->dead)
                dead.push_back({stroke, legend->character});
        }
    }
    std::vector<Way> ways = single;
    // The accent goes on the first plain or Shift stroke of each character.
    std::vector<Way> targets;
    for (const Way& way : single) {
        Layer layer = way.strokes[0].layer;
        bool seen = std::any_of(targets.begin(), targets.end(),
                                [&](const Way& t) { return t.character == way.character; });
        if ((layer == Layer::Base || layer == Layer::Shift) && !seen)
            targets.push_back(way);
    }
    for (const auto& [deadStroke, accent] : dead) {
        for (const Way& target : targets) {
            std::vector<Stroke> strokes{deadStroke, target.strokes[0]};
            std::vector<std::uint32_t> typed = Try(keyboard, modifiers, strokes);
            if (typed.size() == 1 && typed[0] != target.character)
                ways.push_back({typed[0], strokes, accent});
        }
    }
    std::stable_sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) {
        return a.character != b.character ? a.character < b.character : Shorter(a, b);
    });
    return ways;
}

// The letter switch set in the registry: on as 1, off as no value at all.
void SetLetterSwitch(bool on)
{
    host::Registry& registry = host::TheHandheld().registry;
    if (on)
        registry.SetDword(platform::RegistryRoot::CurrentUser, host::handheld::kLetterSwitchKey,
                          host::handheld::kLetterSwitchValue, 1);
    else
        registry.DeleteValue(platform::RegistryRoot::CurrentUser, host::handheld::kLetterSwitchKey,
                             host::handheld::kLetterSwitchValue);
}

// Takes the keyboard from the modes of `from` to those of `to`: the letter
// switch is the registry's, the others are switched by their keys.
void SwitchModes(Keyboard& keyboard, const ModifierKeys& modifiers, const TypingModes& from,
                 const TypingModes& to)
{
    if (from.letterSwitch != to.letterSwitch)
        SetLetterSwitch(to.letterSwitch);
    if (from.capsLock != to.capsLock)
        Type(keyboard, CapsLockToggle(modifiers));
    if (from.numericOverlay != to.numericOverlay)
        Type(keyboard, OverlayToggle(modifiers));
}

// The ways with each other combination of modes on, where the layout has
// the keys that switch them; the keyboard is left in the probe's own modes.
void FindWaysInModes(LayoutProbe& probe, Keyboard& keyboard)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    TypingModes home = ModesAt(probe.home);
    for (std::size_t index = 0; index < kTypingModesCount; ++index) {
        TypingModes modes = ModesAt(index);
        if (index == probe.home || (modes.capsLock && CapsLockToggle(modifiers).empty()) ||
            (modes.numericOverlay && OverlayToggle(modifiers).empty()))
            continue;
        SwitchModes(keyboard, modifiers, home, modes);
        probe.waysInModes[index] = WaysNow(probe, keyboard);
        SwitchModes(keyboard, modifiers, modes, home);
    }
}

// A dead key on the Ctrl+Alt layer is typed with the space bar after it: the
// accent is what a kept dead key gives, the space alone what a spent one does.
void FindSpentDeadKeys(LayoutProbe& probe, Keyboard& keyboard)
{
    ModifierKeys modifiers = ModifierKeysOf(probe);
    std::optional<std::uint8_t> space =
        FindKey(probe, [](const ProbedKey& k) { return k.vk == VK_SPACE; });
    if (!space || modifiers.ctrl == 0 || modifiers.alt == 0)
        return;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        ProbedKey& key = probe.keys[number];
        if (!key.altGr || !key.altGr->dead || IsModifier(key))
            continue;
        std::vector<std::uint32_t> typed =
            Try(keyboard, modifiers,
                {{static_cast<std::uint8_t>(number), Layer::AltGr}, {*space, Layer::Base}});
        key.spentOnAltRelease = typed.size() == 1 && typed[0] == ' ';
    }
}

}  // namespace

struct LayoutProber::Started {
    explicit Started(const DriverLibrary& library) : keyboard(library), questions(library) {}
    Keyboard keyboard;
    CharacterQuestions questions;
};

LayoutProber::LayoutProber(const DriverLibrary& library)
    : started_(std::make_unique<Started>(library))
{
}

LayoutProber::~LayoutProber() = default;

LayoutProbe LayoutProber::Probe(const std::string& title, bool ways)
{
    Keyboard& keyboard = started_->keyboard;
    LayoutProbe probe;
    probe.title = title;
    probe.home = IndexOf({LetterSwitchNow() != 0, false, false});
    FindVirtualKeys(probe, keyboard);
    AskCharacters(probe, started_->questions);
    AskAltGrLock(probe, keyboard, started_->questions);
    NameDeadCharacters(probe);
    AskOverlay(probe, keyboard, started_->questions);
    FindSpentDeadKeys(probe, keyboard);
    if (ways)
        probe.ways = WaysNow(probe, keyboard);
    return probe;
}

void LayoutProber::AddWaysInModes(LayoutProbe& probe)
{
    FindWaysInModes(probe, started_->keyboard);
}

LayoutProbe ProbeLayout(const DriverLibrary& library, const std::string& title, bool ways)
{
    return LayoutProber(library).Probe(title, ways);
}

}  // namespace kbdsim
