#include "kbdsim/layout/layout_probe.h"

#include "platform/virtual_keys.h"

namespace kbdsim {

const std::optional<Legend>& LegendOn(const ProbedKey& key, Layer layer)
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

std::size_t IndexOf(const TypingModes& modes)
{
    return (modes.letterSwitch ? 4u : 0u) | (modes.capsLock ? 2u : 0u) |
           (modes.numericOverlay ? 1u : 0u);
}

TypingModes ModesAt(std::size_t index)
{
    return {(index & 4) != 0, (index & 2) != 0, (index & 1) != 0};
}

const std::vector<Way>& WaysIn(const LayoutProbe& probe, const TypingModes& modes)
{
    std::size_t index = IndexOf(modes);
    return index == probe.home ? probe.ways : probe.waysInModes[index];
}

ModifierKeys ModifierKeysOf(const LayoutProbe& probe)
{
    ModifierKeys modifiers;
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        std::uint8_t n = static_cast<std::uint8_t>(number);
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

std::vector<KeyMove> CapsLockToggle(const ModifierKeys& modifiers)
{
    if (modifiers.shift == 0 || modifiers.rightShift == 0)
        return {};
    return {{modifiers.shift, true},
            {modifiers.rightShift, true},
            {modifiers.rightShift, false},
            {modifiers.shift, false}};
}

std::vector<KeyMove> OverlayToggle(const ModifierKeys& modifiers)
{
    if (modifiers.altGrLock == 0 || modifiers.ctrl == 0)
        return {};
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
