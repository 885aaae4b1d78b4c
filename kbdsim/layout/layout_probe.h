// The layout probe: what the loaded driver library answers about its
// layout, key by key and layer by layer, and the ways it was seen to type
// each character. Typing by character, the key hints, the brief trace, the
// charts and the key listings all read it, rather than a second copy of the
// library's tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kbdsim {

// One legend of a key: the character a press gives, or, for a dead key, the
// accent it puts on the next key.
struct Legend {
    std::uint32_t character = 0;
    bool dead = false;
};

// What the library answers for one key number.
struct ProbedKey {
    bool delivers = false;   // the key's tap delivered at least one event
    std::uint32_t vk = 0;    // the virtual key of the tap's last event
    std::uint32_t scan = 0;  // the scan code of the tap's last event
    bool altGrLockKey = false;
    // One legend per layer (Layer below); none where the layer gives nothing.
    std::optional<Legend> base, shift, altGr, altGrShift, altGrLock, altGrLockShift, ctrl,
        ctrlShift;
    std::optional<std::uint32_t> overlay;  // the character on the numeric overlay
    std::uint32_t overlayVk = 0;
    // A dead key on the AltGr layer whose accent is gone once Alt is released.
    bool spentOnAltRelease = false;
};

// How a person reaches a key's characters: plain, with Shift held, with
// Ctrl+Alt held (and Shift), after a tap of the AltGr-lock key (and with
// right Shift held: left Shift makes Caps Lock under the lock), or with Ctrl
// held (and Shift). In this order ways of one length are preferred.
enum class Layer : std::uint8_t {
    Base,
    Shift,
    AltGr,
    AltGrShift,
    AltGrLock,
    AltGrLockShift,
    Ctrl,
    CtrlShift,
};
inline constexpr Layer kLayers[] = {Layer::Base,       Layer::Shift,     Layer::AltGr,
                                    Layer::AltGrShift, Layer::AltGrLock, Layer::AltGrLockShift,
                                    Layer::Ctrl,       Layer::CtrlShift};

// How each layer is named: its field in JSON ("altGrShift"), its name in a
// listing ("AltGr+Shift"), and how a person reaches it, the key's text
// following ("Ctrl+Alt+Shift + ").
struct LayerNames {
    std::string_view field;
    std::string_view name;
    std::string_view how;
};
const LayerNames& NamesOf(Layer layer);

// The key's legend on that layer.
const std::optional<Legend>& LegendOn(const ProbedKey& key, Layer layer);
std::optional<Legend>& LegendOn(ProbedKey& key, Layer layer);

struct Stroke {
    std::uint8_t key;
    Layer layer;
};

// A way to type a character, as the driver was seen to give it: one stroke,
// or a dead key's stroke and the stroke that its accent goes on.
struct Way {
    std::uint32_t character = 0;
    std::vector<Stroke> strokes;
    std::uint32_t accent = 0;  // the dead key's accent, in a way of two strokes
};

// The modes of the keyboard that change what its keys type: the registry's
// letter switch (its value there, as the driver reads it, not 0), Caps Lock and the numeric
// overlay. The AltGr lock is not one of them: a tapped lock lasts one key.
struct TypingModes {
    bool letterSwitch = false;
    bool capsLock = false;
    bool numericOverlay = false;
    bool operator==(const TypingModes&) const = default;
};
inline constexpr std::size_t kTypingModesCount = 8;
// Each combination of modes as an index 0..7, 0 for none on, and back.
std::size_t IndexOf(const TypingModes& modes);
TypingModes ModesAt(std::size_t index);

struct LayoutProbe {
    std::string title;
    std::array<ProbedKey, 128> keys;
    // The modes the keys were asked in, by IndexOf: the letter switch as the
    // handheld was set up for the layout (on for nordic-dk), the others off.
    std::size_t home = 0;
    std::vector<Way> ways;  // in those modes, filled only when asked for; shortest first
    // The ways typed with other modes on, by IndexOf (entry `home` unused:
    // that is `ways`); filled with `ways`.
    std::array<std::vector<Way>, kTypingModesCount> waysInModes;
};

// The ways seen with these modes on.
const std::vector<Way>& WaysIn(const LayoutProbe& probe, const TypingModes& modes);

// The keys a stroke holds or taps around its own key, found by what they
// deliver: 0 where the layout has none.
struct ModifierKeys {
    std::uint8_t shift = 0;
    std::uint8_t rightShift = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t alt = 0;
    std::uint8_t altGrLock = 0;
    std::uint8_t space = 0;  // the space bar, which spends a pending accent
};
ModifierKeys ModifierKeysOf(const LayoutProbe& probe);

// One press or release of a key, as the controller hands them out.
struct KeyMove {
    std::uint8_t key;
    bool press;
};

// The presses and releases of a stroke, in order.
std::vector<KeyMove> MovesOf(const ModifierKeys& modifiers, const Stroke& stroke);

// What switches a mode on or off, empty where the layout lacks its keys:
// both Shift keys for Caps Lock; left Ctrl pressed while the AltGr-lock key
// is held for the numeric overlay; a tap of the AltGr-lock key for a tapped
// lock (a second tap cancels it).
std::vector<KeyMove> CapsLockToggle(const ModifierKeys& modifiers);
std::vector<KeyMove> OverlayToggle(const ModifierKeys& modifiers);
std::vector<KeyMove> AltGrLockTap(const ModifierKeys& modifiers);

}  // namespace kbdsim
