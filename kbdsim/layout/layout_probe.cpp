/*
 * Reads a finished probe and turns strokes and mode changes into key moves. ModifierKeysOf finds
 * which key numbers act as Shift, Ctrl, Alt, the AltGr lock and space; its result goes to MovesOf
 * and the toggles, which answer with presses and releases in order. The other functions pick a
 * legend by layer or a list of ways by modes. Nothing here asks the driver or keeps state between
 * calls.
 */
#include "kbdsim/layout/layout_probe.h"

#include <iterator>

#include "platform/virtual_keys.h"

namespace kbdsim {

const LayerNames& NamesOf(Layer layer)
{
    // clang-format off
    static constexpr LayerNames kNames[] = {
        // field          name           how
        {"base",         "base",        ""},
        {"shift",        "Shift",       "Shift + "},
        {"altGr",        "AltGr",       "Ctrl+Alt + "},
        {"altGrShift",   "AltGr+Shift", "Ctrl+Alt+Shift + "},
        {"lock",         "lock",        "the AltGr lock then "},
        {"lockShift",    "lock+Shift",  "the AltGr lock then right Shift + "},
        {"ctrl",         "Ctrl",        "Ctrl + "},
        {"ctrlShift",    "Ctrl+Shift",  "Ctrl+Shift + "},
    };
    // clang-format on
    static_assert(std::size(kNames) == std::size(kLayers));
    // The layer's value is the index, so the rows must stay in the order of Layer. The assertion
    // above compares the counts only and would not notice two rows swapped.
    return kNames[static_cast<std::size_t>(layer)];
}

std::optional<Legend>& LegendOn(ProbedKey& key, Layer layer)
{
    switch (layer) {
        case Layer::Shift:
            return key.shift;
        case Layer::AltGr:
            return key.altGr;
        case Layer::AltGrShift:
            return key.altGrShift;
        case Layer::AltGrLock:
            return key.altGrLock;
        case Layer::AltGrLockShift:
            return key.altGrLockShift;
        case Layer::Ctrl:
            return key.ctrl;
        case Layer::CtrlShift:
            return key.ctrlShift;
        case Layer::Base:
            // Base leaves the switch and shares the return at the end.
            break;
    }
    return key.base;
}

const std::optional<Legend>& LegendOn(const ProbedKey& key, Layer layer)
{
    // The cast lets both overloads share one switch. It changes nothing in the key, because the
    // other overload only picks a member, and the result is const again here.
    return LegendOn(const_cast<ProbedKey&>(key), layer);
}

std::size_t IndexOf(const TypingModes& modes)
{
    // One bit for each mode: the letter switch with the numeric overlay gives 4 + 1 = 5, and
    // ModesAt(5) gives the same two back.
    return (modes.letterSwitch ? 4u : 0u) | (modes.capsLock ? 2u : 0u) |
           (modes.numericOverlay ? 1u : 0u);
}

TypingModes ModesAt(std::size_t index)
{
    // The values follow the order in which TypingModes declares its fields.
    return {(index & 4) != 0, (index & 2) != 0, (index & 1) != 0};
}

const std::vector<Way>& WaysIn(const LayoutProbe& probe, const TypingModes& modes)
{
    std::size_t index = IndexOf(modes);
    // With home at 4, the letter switch alone reads `ways`, and no mode at all reads
    // waysInModes[0]. The reference points into the probe and must not outlive it.
    return index == probe.home ? probe.ways : probe.waysInModes[index];
}

ModifierKeys ModifierKeysOf(const LayoutProbe& probe)
{
    ModifierKeys modifiers;
    // Starts at 1 because 0 stands for a missing key. Where two keys deliver the same modifier,
    // the lower number is kept.
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        std::uint8_t n = static_cast<std::uint8_t>(number);
        // The lock key is recognised by its flag and tested first, so the one chosen is not also
        // taken for a modifier by the virtual key it delivers.
        if (key.altGrLockKey && modifiers.altGrLock == 0)
            modifiers.altGrLock = n;
        else if (key.vk == VK_LSHIFT && modifiers.shift == 0)
            modifiers.shift = n;
        else if (key.vk == VK_RSHIFT && modifiers.rightShift == 0)
            modifiers.rightShift = n;
        else if (key.vk == VK_LCONTROL && modifiers.ctrl == 0)
            modifiers.ctrl = n;
        else if (key.vk == VK_LMENU && modifiers.alt == 0)
            modifiers.alt = n;
        else if (key.vk == VK_SPACE && modifiers.space == 0)
            modifiers.space = n;
    }
    return modifiers;
}

// The modifiers that the stroke's layer needs must be nonzero, since a 0 goes into the moves as it
// is.
std::vector<KeyMove> MovesOf(const ModifierKeys& modifiers, const Stroke& stroke)
{
    std::uint8_t key = stroke.key;
    std::uint8_t shift = modifiers.shift, rightShift = modifiers.rightShift;
    std::uint8_t ctrl = modifiers.ctrl, alt = modifiers.alt, lock = modifiers.altGrLock;
    // clang-format off
    switch (stroke.layer) {
        case Layer::Base:
            break;
        case Layer::Shift:
            // Modifiers enclose the key here and in the layers below: they go down before it and
            // come up after it in reverse order, so the key is pressed and released with all of
            // them held.
            return {{shift, true}, {key, true}, {key, false}, {shift, false}};
        case Layer::AltGr:
            return {{ctrl, true}, {alt, true}, {key, true}, {key, false}, {alt, false},
                    {ctrl, false}};
        case Layer::AltGrShift:
            return {{ctrl, true}, {alt, true}, {shift, true}, {key, true}, {key, false},
                    {shift, false}, {alt, false}, {ctrl, false}};
        case Layer::AltGrLock:
            // The lock key is up again before the key goes down, because this layer follows a tap
            // of it and not a hold.
            return {{lock, true}, {lock, false}, {key, true}, {key, false}};
        case Layer::AltGrLockShift:
            return {{lock, true}, {lock, false}, {rightShift, true}, {key, true}, {key, false},
                    {rightShift, false}};
        case Layer::Ctrl:
            return {{ctrl, true}, {key, true}, {key, false}, {ctrl, false}};
        case Layer::CtrlShift:
            return {{ctrl, true}, {shift, true}, {key, true}, {key, false}, {shift, false},
                    {ctrl, false}};
    }
    // clang-format on
    return {{key, true}, {key, false}};
}

std::vector<KeyMove> CapsLockToggle(const ModifierKeys& modifiers)
{
    if (modifiers.shift == 0 || modifiers.rightShift == 0)
        return {};
    // The right Shift goes down while the left is still held, so both are down at once. With keys
    // 42 and 54 the moves are 42 down, 54 down, 54 up, 42 up.
    return {{modifiers.shift, true},
            {modifiers.rightShift, true},
            {modifiers.rightShift, false},
            {modifiers.shift, false}};
}

std::vector<KeyMove> OverlayToggle(const ModifierKeys& modifiers)
{
    if (modifiers.altGrLock == 0 || modifiers.ctrl == 0)
        return {};
    // Ctrl's press and release both fall inside the hold of the lock key; pressed after its
    // release, Ctrl would follow a plain lock tap instead.
    return {{modifiers.altGrLock, true},
            {modifiers.ctrl, true},
            {modifiers.ctrl, false},
            {modifiers.altGrLock, false}};
}

std::vector<KeyMove> AltGrLockTap(const ModifierKeys& modifiers)
{
    if (modifiers.altGrLock == 0)
        return {};
    return {{modifiers.altGrLock, true}, {modifiers.altGrLock, false}};
}

}  // namespace kbdsim
