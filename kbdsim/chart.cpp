// Layout charts. The driver is asked, key by key, what it does: a tap on the
// simulator's keyboard tells the virtual key (and reveals the AltGr-lock key
// by its mode report), and KeybdDriverVKeyToUnicode with key-state arrays set
// up for each modifier tells the characters. A press that gives no character
// is tried with the space bar after it: a dead key shows its accent there.
// Typing on the simulator, as a person would, tells the ways to a character.
// Only the physical arrangement of the keys and the names of the keys without
// characters are kbdsim's own.

#include "kbdsim/chart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/trace.h"
#include "host/windowing.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/commands.h"
#include "kbdsim/readable_trace.h"
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbdsim {

namespace {

// ---------------------------------------------------------------- the keyboard
// Where the keys sit, row by row, in quarters of a key's width; key 0 is a
// gap. Every row is 15 keys wide.
struct Cap {
    std::uint8_t key;
    int quarters;
};

// clang-format off
const std::vector<std::vector<Cap>> kRows = {
    // Esc and the fourteen chord keys
    {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}, {10, 4},
     {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4}},
    // the digits, with Backspace
    {{102, 4}, {17, 4}, {18, 4}, {19, 4}, {20, 4}, {21, 4}, {22, 4}, {23, 4}, {24, 4},
     {25, 4}, {26, 4}, {27, 4}, {28, 4}, {44, 8}},
    // Q W E R T Y, with Delete and the utility key
    {{81, 6}, {33, 4}, {34, 4}, {35, 4}, {36, 4}, {37, 4}, {38, 4}, {39, 4}, {40, 4},
     {41, 4}, {42, 4}, {43, 4}, {121, 4}, {127, 6}},
    // A S D F, the AltGr-lock key where a Caps Lock key would be, and Enter
    {{120, 7}, {49, 4}, {50, 4}, {51, 4}, {52, 4}, {53, 4}, {54, 4}, {55, 4}, {56, 4},
     {57, 4}, {58, 4}, {59, 4}, {60, 4}, {76, 5}},
    // Z X C V, the Shift keys and Up
    {{83, 5}, {65, 4}, {66, 4}, {67, 4}, {68, 4}, {69, 4}, {70, 4}, {71, 4}, {72, 4},
     {73, 4}, {74, 4}, {75, 4}, {0, 3}, {90, 4}, {92, 4}},
    // the modifiers, the space bar and the arrows
    {{114, 5}, {113, 5}, {101, 5}, {116, 24}, {0, 9}, {105, 4}, {106, 4}, {107, 4}},
};
// clang-format on

// What a key without characters is for, by the virtual key it delivers.
struct Role {
    std::uint32_t vk;
    const char* label;
};
// clang-format off
constexpr Role kRoles[] = {
    {0xA0, "Shift"},  {0xA1, "Shift"},  {0xA2, "Ctrl"},   {0xA3, "Ctrl"},
    {0xA4, "Alt"},    {0xA5, "Alt"},    {0x5B, "Win"},    {0x5C, "Win"},
    {0x08, "Backspace"}, {0x2E, "Delete"}, {0x0D, "Enter"}, {0x09, "Tab"},
    {0x1B, "Esc"},    {0x20, "Space"},  {0x25, "←"},      {0x26, "↑"},
    {0x27, "→"},      {0x28, "↓"},      {0xDF, "utility"},
};
// clang-format on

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
    explicit Keyboard(const DriverLibrary& library) : simulator_(library, false)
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

constexpr std::uint32_t kModeAltGrLock = 0x69;
constexpr std::uint32_t kModeNumOverlay = 0x6B;

enum class Modifiers { None, Shift, AltGr };

using KeyState = std::array<std::uint8_t, kKeyStateArraySize>;

KeyState StateWith(Modifiers modifiers)
{
    KeyState state{};
    auto down = [&](std::uint32_t vk) { state[vk] = KeyStateDownFlag; };
    if (modifiers == Modifiers::Shift) {
        down(VK_SHIFT);
        down(VK_LSHIFT);
    } else if (modifiers == Modifiers::AltGr) {
        down(VK_CONTROL);
        down(VK_LCONTROL);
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
    std::optional<Legend> Ask(std::uint32_t vk, Modifiers modifiers)
    {
        if (std::optional<std::uint32_t> c = Event(vk, KeyStateDownFlag, modifiers))
            return Legend{*c, false};
        std::optional<std::uint32_t> accent = Event(VK_SPACE, KeyStateDownFlag, Modifiers::None);
        Event(VK_SPACE, 0, Modifiers::None);  // ends the composition, if one started
        if (accent && *accent != ' ')
            return Legend{*accent, true};
        return std::nullopt;
    }

    std::optional<std::uint32_t> Character(std::uint32_t vk)
    {
        return Event(vk, KeyStateDownFlag, Modifiers::None);
    }

private:
    // A question with a key-state array of its own, not the windowing
    // model's: it asks what the layout gives under these modifiers, whatever
    // keys the probe holds.
    std::optional<std::uint32_t> Event(std::uint32_t vk, std::uint32_t flags, Modifiers modifiers)
    {
        host::Windowing asked{library_.vkeyToUnicode, StateWith(modifiers), {}};
        host::CharacterRequest request{.vk = vk, .event = flags};
        return host::TypedCharacter(host::TraceLineOf(host::RequestCharacter(asked, request)));
    }

    const DriverLibrary& library_;
};

std::optional<std::uint8_t> FindKey(const LayoutChart& chart, auto&& matches)
{
    for (std::size_t key = 0; key < chart.keys.size(); ++key)
        if (matches(chart.keys[key]))
            return static_cast<std::uint8_t>(key);
    return std::nullopt;
}

// Taps every key: what it delivers, and whether it switches the AltGr lock.
void FindVirtualKeys(LayoutChart& chart, Keyboard& keyboard)
{
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        std::uint8_t key = static_cast<std::uint8_t>(number);
        ChartKey& entry = chart.keys[number];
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

void AskCharacters(LayoutChart& chart, CharacterQuestions& questions)
{
    for (ChartKey& entry : chart.keys) {
        if (entry.vk == 0)
            continue;
        entry.base = questions.Ask(entry.vk, Modifiers::None);
        entry.shift = questions.Ask(entry.vk, Modifiers::Shift);
        entry.altGr = questions.Ask(entry.vk, Modifiers::AltGr);
    }
}

// Tapped, the AltGr-lock key gives the AltGr layer to the next key released;
// until then every character request sees the lock on.
void AskAltGrLock(LayoutChart& chart, Keyboard& keyboard, CharacterQuestions& questions)
{
    std::optional<std::uint8_t> lockKey =
        FindKey(chart, [](const ChartKey& k) { return k.altGrLockKey; });
    if (!lockKey)
        return;
    Tap(keyboard, *lockKey);
    for (ChartKey& entry : chart.keys)
        if (entry.vk != 0)
            entry.altGrLock = questions.Ask(entry.vk, Modifiers::None);
    Tap(keyboard, *lockKey);
}

// Left Ctrl pressed while the AltGr-lock key is held toggles the overlay.
bool ToggleOverlay(Keyboard& keyboard, std::uint8_t lockKey, std::uint8_t ctrlKey, bool on)
{
    Observed seen =
        Type(keyboard, {{lockKey, true}, {ctrlKey, true}, {ctrlKey, false}, {lockKey, false}});
    return Reported(seen, kModeNumOverlay, on);
}

void AskOverlay(LayoutChart& chart, Keyboard& keyboard, CharacterQuestions& questions)
{
    std::optional<std::uint8_t> lockKey =
        FindKey(chart, [](const ChartKey& k) { return k.altGrLockKey; });
    std::optional<std::uint8_t> ctrlKey =
        FindKey(chart, [](const ChartKey& k) { return k.vk == VK_LCONTROL; });
    if (!lockKey || !ctrlKey || !ToggleOverlay(keyboard, *lockKey, *ctrlKey, true))
        return;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        ChartKey& entry = chart.keys[number];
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
    ToggleOverlay(keyboard, *lockKey, *ctrlKey, false);
}

// ---------------------------------------------------------------- ways to type
bool IsModifier(const ChartKey& key)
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
    switch (layer) {
        case Layer::Shift:
            return modifiers.shift != 0;
        case Layer::AltGr:
            return modifiers.ctrl != 0 && modifiers.alt != 0;
        case Layer::AltGrLock:
            return modifiers.altGrLock != 0;
        case Layer::Base:
            break;
    }
    return true;
}

std::vector<std::uint32_t> Try(Keyboard& keyboard, const ModifierKeys& modifiers,
                               const std::vector<Stroke>& strokes)
{
    std::vector<KeyMove> moves;
    for (const Stroke& stroke : strokes)
        for (const KeyMove& move : MovesOf(modifiers, stroke))
            moves.push_back(move);
    return Type(keyboard, moves).typed;
}

// Fewer strokes first, then the layer: plain, Shift, Ctrl+Alt, the AltGr lock.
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
void FindWays(LayoutChart& chart, Keyboard& keyboard)
{
    ModifierKeys modifiers = ModifierKeysOf(chart);
    std::vector<Way> single;
    std::vector<std::pair<Stroke, std::uint32_t>> dead;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        const ChartKey& key = chart.keys[number];
        if (key.vk == 0 || IsModifier(key))
            continue;
        for (Layer layer : {Layer::Base, Layer::Shift, Layer::AltGr, Layer::AltGrLock}) {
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
    chart.ways = std::move(ways);
}

// ---------------------------------------------------------------- drawing
// A dead key on the Ctrl+Alt layer whose accent releasing Alt uses up: the
// chart says how to keep it.
std::vector<std::string> SpentDeadKeyNotes(const LayoutChart& chart)
{
    std::vector<std::string> notes;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        if (!chart.keys[number].spentOnAltRelease)
            continue;
        std::string key = std::to_string(number);
        std::string accent = Utf8(chart.keys[number].altGr->character);
        notes.push_back("Key " + key + ": releasing Alt uses up the dead " + accent +
                        " of Ctrl+Alt+" + key + " (then A gives a); the AltGr lock, then " + key +
                        ", keeps it.");
    }
    return notes;
}

std::string Escape(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool Printable(const std::optional<Legend>& legend)
{
    return legend && legend->character > 0x20 && legend->character != 0x7F &&
           !(legend->character >= 0x80 && legend->character < 0xA0) &&
           !(legend->character >= 0xD800 && legend->character < 0xE000) &&
           legend->character < 0x10000;
}

bool SameLegend(const std::optional<Legend>& a, const std::optional<Legend>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->character == b->character && a->dead == b->dead;
}

// A letter whose Shift character is its capital shows only the capital, as
// keycaps do.
bool IsLetterPair(const ChartKey& key)
{
    if (!key.base || !key.shift || key.base->dead || key.shift->dead)
        return false;
    std::uint32_t lower = key.base->character, upper = key.shift->character;
    bool latin =
        (lower >= 'a' && lower <= 'z') || (lower >= 0xE0 && lower <= 0xFE && lower != 0xF7);
    return latin && upper == lower - 0x20;
}

// The label of a key that gives no printable character.
std::string RoleOf(const ChartKey& key)
{
    if (key.altGrLockKey)
        return "AltGr lock";
    if (key.vk >= 0xC1 && key.vk <= 0xCB)
        return "chord " + std::to_string(key.vk - 0xC1 + 1);
    if (key.vk >= 0xD1 && key.vk <= 0xD3)
        return "chord " + std::to_string(key.vk - 0xD1 + 12);
    for (const Role& role : kRoles)
        if (role.vk == key.vk)
            return role.label;
    return VirtualKeyName(key.vk);
}

bool HasCharacters(const ChartKey& key)
{
    // The space bar's character is invisible, and Esc, Tab, Enter and
    // Backspace give control characters: those keys are named instead.
    return Printable(key.base) || Printable(key.shift) || Printable(key.altGr) ||
           Printable(key.altGrLock);
}

bool HasDeadKey(const ChartKey& key)
{
    for (const std::optional<Legend>* legend : {&key.base, &key.shift, &key.altGr, &key.altGrLock})
        if (Printable(*legend) && (*legend)->dead)
            return true;
    return false;
}

std::string Describe(const char* what, const std::optional<Legend>& legend)
{
    if (!legend)
        return "";
    std::string glyph = Printable(legend) ? Utf8(legend->character) + " " : "";
    std::string code = Format("U+%04X", legend->character);
    if (legend->dead)
        return std::string(" · ") + what + " dead key (then the space bar gives " + glyph + code +
               ")";
    return std::string(" · ") + what + " " + glyph + code;
}

constexpr int kUnit = 64;  // one key's width, in pixels
constexpr int kGap = 5;    // between two caps
constexpr int kMargin = 24;
constexpr int kTop = 64;  // below the title
constexpr int kWidthUnits = 15;
constexpr int kNoteLine = 17;  // between two lines of the explanation

struct Box {
    int x, y, w, h;
};

std::string Text(const std::string& cls, int x, int y, const std::string& text,
                 const char* anchor = "start")
{
    return Format("<text class=\"%s\" x=\"%d\" y=\"%d\" text-anchor=\"%s\">", cls.c_str(), x, y,
                  anchor) +
           Escape(text) + "</text>";
}

std::string LegendText(const std::string& cls, const Legend& legend, int x, int y,
                       const char* anchor = "start")
{
    return Text(cls + (legend.dead ? " dead" : ""), x, y, Utf8(legend.character), anchor);
}

std::string DrawKey(std::uint8_t number, const ChartKey& key, Box b)
{
    std::string svg = Format("<g id=\"key-%u\" class=\"key\">", number);
    std::string title =
        "key " + std::to_string(number) +
        (key.altGrLockKey ? " · AltGr-lock key, never delivered" : " · " + VirtualKeyName(key.vk));
    title += Describe("base", key.base) + Describe("Shift", key.shift) +
             Describe("AltGr", key.altGr) + Describe("AltGr lock", key.altGrLock);
    if (key.overlay)
        title += " · numeric overlay " + VirtualKeyName(key.overlayVk) + " " + Utf8(*key.overlay);
    svg += "<title>" + Escape(title) + "</title>";

    bool characters = HasCharacters(key);
    svg += Format("<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"6\"/>",
                  !characters       ? "cap role"
                  : HasDeadKey(key) ? "cap deadkey"
                                    : "cap",
                  b.x, b.y, b.w, b.h);
    svg += Text("number", b.x + b.w / 2, b.y + 13, std::to_string(number), "middle");

    if (!characters) {
        std::string role = RoleOf(key);
        svg += Text("role", b.x + b.w / 2, b.y + b.h / 2 + 8, role, "middle");
        return svg + "</g>";
    }
    int left = b.x + 6, right = b.x + b.w - 6, top = b.y + 27, bottom = b.y + b.h - 8;
    if (IsLetterPair(key)) {
        svg += LegendText("shift letter", *key.shift, left, top + 2);
    } else {
        if (Printable(key.shift))
            svg += LegendText("shift", *key.shift, left, top);
        if (Printable(key.base))
            svg += LegendText("base", *key.base, left, bottom);
    }
    if (Printable(key.altGr))
        svg += LegendText("altgr", *key.altGr, right, bottom, "end");
    if (Printable(key.altGrLock) && !SameLegend(key.altGrLock, key.altGr))
        svg += LegendText("lock", *key.altGrLock, right, top, "end");
    if (key.overlay && *key.overlay >= 0x20)
        svg += Format("<rect class=\"pad\" x=\"%d\" y=\"%d\" width=\"16\" height=\"16\" rx=\"3\"/>",
                      right - 15, b.y + b.h / 2 - 10) +
               Text("overlay", right - 7, b.y + b.h / 2 + 3, Utf8(*key.overlay), "middle");
    return svg + "</g>";
}

Box CapBox(int row, int quarters, int width)
{
    return {kMargin + quarters * kUnit / 4, kTop + row * kUnit, width * kUnit / 4 - kGap,
            kUnit - kGap};
}

// A key that explains where each legend sits, and what the colours mean.
std::string Key(int y, const std::vector<std::string>& notes)
{
    Box b{kMargin, y, 5 * kUnit / 2 - kGap, kUnit - kGap};
    int left = b.x + 7, right = b.x + b.w - 7, top = b.y + 24, bottom = b.y + b.h - 9;
    std::string svg = "<g id=\"explanation\">";
    svg += Format("<rect class=\"cap\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"6\"/>",
                  b.x, b.y, b.w, b.h);
    svg += Text("number", b.x + b.w / 2, b.y + 11, "key number", "middle");
    svg += Text("shift small", left, top, "Shift");
    svg += Text("base small", left, bottom, "base");
    svg += Text("altgr small", right, bottom, "AltGr", "end");
    svg += Text("lock small", right, top, "lock", "end");
    int middle = b.x + b.w / 2;
    svg += Format("<rect class=\"pad\" x=\"%d\" y=\"%d\" width=\"26\" height=\"16\" rx=\"3\"/>",
                  middle - 13, b.y + b.h / 2 - 6) +
           Text("overlay small", middle, b.y + b.h / 2 + 6, "pad", "middle");
    int x = b.x + b.w + 16;
    const std::string lines[] = {
        "Shift above, base below; a letter shows its capital. AltGr: with Ctrl+Alt held.",
        std::string("lock: with the AltGr lock on (hold or tap the AltGr-lock key), ") +
            "where it differs from AltGr.",
        "pad: the numeric overlay, toggled by left Ctrl while the AltGr lock is on.",
        "Red: a dead key, which puts its accent on the next key (´ then e gives é).",
    };
    for (int i = 0; i < 4; ++i)
        svg += Text(i == 3 ? "note deadnote" : "note", x, b.y + 13 + i * kNoteLine, lines[i]);
    for (std::size_t i = 0; i < notes.size(); ++i)
        svg += Text("note deadnote", x, b.y + 13 + (4 + static_cast<int>(i)) * kNoteLine, notes[i]);
    return svg + "</g>";
}

// Sized and coloured to be read where the README shows the chart, 880
// pixels wide: every text at least 4.5:1 against what is behind it. A dead
// key's whole cap is tinted and outlined, so that it is seen at once.
const char* const kStyle =
    "text{font-family:'DejaVu Sans','Noto Sans',Verdana,Arial,sans-serif;fill:#222}"
    ".title{font-size:22px;font-weight:bold}"
    ".subtitle{font-size:13px;fill:#555}"
    ".cap{fill:#f6f5f4;stroke:#77767b;stroke-width:1}"
    ".deadkey{fill:#fdeced;stroke:#a51d2d;stroke-width:2}"
    ".role{fill:#deddda}"
    "text.role{fill:#3d3846;font-size:12px}"
    ".number{font-size:11px;fill:#5e5c64}"
    ".base,.shift{font-size:18px}"
    ".letter{font-size:20px}"
    ".altgr{font-size:16px;fill:#1a5fb4}"
    ".lock{font-size:16px;fill:#813d9c}"
    "rect.pad{fill:#dff3e4;stroke:#26a269;stroke-width:1}"
    ".overlay{font-size:13px;font-weight:bold;fill:#17603a}"
    ".dead{fill:#a51d2d;font-weight:bold}"
    ".small{font-size:11px}"
    ".note{font-size:13px;fill:#3d3846}"
    ".deadnote{fill:#a51d2d}";

}  // namespace

const std::optional<Legend>& LegendOn(const ChartKey& key, Layer layer)
{
    switch (layer) {
        case Layer::Shift:
            return key.shift;
        case Layer::AltGr:
            return key.altGr;
        case Layer::AltGrLock:
            return key.altGrLock;
        case Layer::Base:
            break;
    }
    return key.base;
}

ModifierKeys ModifierKeysOf(const LayoutChart& chart)
{
    ModifierKeys modifiers;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        const ChartKey& key = chart.keys[number];
        std::uint8_t n = static_cast<std::uint8_t>(number);
        if (key.altGrLockKey && modifiers.altGrLock == 0)
            modifiers.altGrLock = n;
        else if (key.vk == VK_LSHIFT && modifiers.shift == 0)
            modifiers.shift = n;
        else if (key.vk == VK_LCONTROL && modifiers.ctrl == 0)
            modifiers.ctrl = n;
        else if (key.vk == VK_LMENU && modifiers.alt == 0)
            modifiers.alt = n;
    }
    return modifiers;
}

std::vector<KeyMove> MovesOf(const ModifierKeys& modifiers, const Stroke& stroke)
{
    std::uint8_t key = stroke.key;
    switch (stroke.layer) {
        case Layer::Base:
            break;
        case Layer::Shift:
            return {{modifiers.shift, true}, {key, true}, {key, false}, {modifiers.shift, false}};
        case Layer::AltGr:
            return {{modifiers.ctrl, true}, {modifiers.alt, true},  {key, true},
                    {key, false},           {modifiers.alt, false}, {modifiers.ctrl, false}};
        case Layer::AltGrLock:
            return {{modifiers.altGrLock, true},
                    {modifiers.altGrLock, false},
                    {key, true},
                    {key, false}};
    }
    return {{key, true}, {key, false}};
}

namespace {

// A dead key on the Ctrl+Alt layer is typed with the space bar after it: the
// accent is what a kept dead key gives, the space alone what a spent one does.
void FindSpentDeadKeys(LayoutChart& chart, Keyboard& keyboard)
{
    ModifierKeys modifiers = ModifierKeysOf(chart);
    std::optional<std::uint8_t> space =
        FindKey(chart, [](const ChartKey& k) { return k.vk == VK_SPACE; });
    if (!space || modifiers.ctrl == 0 || modifiers.alt == 0)
        return;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        ChartKey& key = chart.keys[number];
        if (!key.altGr || !key.altGr->dead || IsModifier(key))
            continue;
        std::vector<std::uint32_t> typed =
            Try(keyboard, modifiers,
                {{static_cast<std::uint8_t>(number), Layer::AltGr}, {*space, Layer::Base}});
        key.spentOnAltRelease = typed.size() == 1 && typed[0] == ' ';
    }
}

}  // namespace

LayoutChart ProbeLayout(const DriverLibrary& library, const std::string& title, bool ways)
{
    Keyboard keyboard(library);
    CharacterQuestions questions(library);
    LayoutChart chart;
    chart.title = title;
    FindVirtualKeys(chart, keyboard);
    AskCharacters(chart, questions);
    AskAltGrLock(chart, keyboard, questions);
    AskOverlay(chart, keyboard, questions);
    FindSpentDeadKeys(chart, keyboard);
    if (ways)
        FindWays(chart, keyboard);
    return chart;
}

std::string ChartSvg(const LayoutChart& chart)
{
    std::vector<std::vector<Cap>> rows = kRows;
    // Keys that deliver something but have no place above get a row of their
    // own, so that nothing the library answers is left out.
    std::vector<Cap> others;
    for (std::size_t number = 1; number < chart.keys.size(); ++number) {
        const ChartKey& key = chart.keys[number];
        if (!key.delivers && !key.altGrLockKey)
            continue;
        bool placed = std::any_of(rows.begin(), rows.end(), [&](const std::vector<Cap>& row) {
            return std::any_of(row.begin(), row.end(),
                               [&](const Cap& cap) { return cap.key == number; });
        });
        if (!placed && (key.vk != 0 || key.altGrLockKey))
            others.push_back({static_cast<std::uint8_t>(number), 4});
    }
    for (std::size_t i = 0; i < others.size(); i += kWidthUnits)
        rows.emplace_back(
            others.begin() + static_cast<std::ptrdiff_t>(i),
            others.begin() + static_cast<std::ptrdiff_t>(std::min(i + kWidthUnits, others.size())));

    int width = 2 * kMargin + kWidthUnits * kUnit;
    int keysBottom = kTop + static_cast<int>(rows.size()) * kUnit;
    std::vector<std::string> notes = SpentDeadKeyNotes(chart);
    int height = keysBottom + 8 +
                 std::max(kUnit, (4 + static_cast<int>(notes.size())) * kNoteLine) + kMargin;
    std::string svg = Format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\">\n",
        width, height, width, height);
    svg += "<style>" + std::string(kStyle) + "</style>\n";
    svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", width, height);
    svg += Text("title", kMargin, 32, chart.title) + "\n";
    svg += Text("subtitle", kMargin, 50,
                "Drawn by kbdsim chart from what the driver library answers. Hover a key for "
                "its virtual key and code points.") +
           "\n";

    for (std::size_t row = 0; row < rows.size(); ++row) {
        int quarters = 0;
        for (const Cap& cap : rows[row]) {
            const ChartKey* key = cap.key != 0 ? &chart.keys[cap.key] : nullptr;
            if (key != nullptr && (key->vk != 0 || key->altGrLockKey))
                svg +=
                    DrawKey(cap.key, *key, CapBox(static_cast<int>(row), quarters, cap.quarters)) +
                    "\n";
            quarters += cap.quarters;
        }
    }
    svg += Key(keysBottom + 8, notes) + "\n";
    return svg + "</svg>\n";
}

}  // namespace kbdsim
