// What key-down and key-up translation share: writing events into the
// caller's arrays, the scan code of a delivered virtual key, and the few
// questions both ask of the translation record.
#pragma once

#include <cstdint>

#include "events/events.h"
#include "layouts/tables.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbd {

// Virtual key 0xFF, which no key carries, as a special key: what is delivered in
// place of a key that the driver acts on itself.
inline constexpr std::uint32_t kNoKeyWord = kSpecialKeyMark | 0xFF;

// The caller's three arrays and how many events have been written to them.
struct EventWriter {
    std::uint32_t* vkeys;
    std::uint32_t* scanCodes;
    std::uint32_t* stateFlags;
    std::int32_t count;
};

inline void AddEvent(EventWriter& out, std::uint32_t word, std::uint32_t scanCode,
                     std::uint32_t stateFlags)
{
    out.vkeys[out.count] = word;
    out.scanCodes[out.count] = scanCode;
    out.stateFlags[out.count] = stateFlags;
    ++out.count;
}

inline void Press(EventWriter& out, std::uint32_t word, std::uint32_t scanCode)
{
    AddEvent(out, word, scanCode, KeyStateDownFlag);
}

inline void Release(EventWriter& out, std::uint32_t word, std::uint32_t scanCode)
{
    AddEvent(out, word, scanCode, 0);
}

// The scan code delivered with a virtual-key word: marks do not count.
inline std::uint32_t ScanCodeOf(std::uint32_t word)
{
    return VKeyToScanCode(kLayout, word);
}

// A stroke of virtual key 0, its press marked, delivered where an Alt key was
// released or is about to be released around a substituted key.
inline void DummyStroke(EventWriter& out)
{
    Press(out, kMadeUpMark, 0);
    Release(out, 0, 0);
}

inline std::uint32_t& ChordKeyHeld(std::uint32_t v)
{
    return translation.chordKeyHeld[kLastChordKey - v];
}

inline std::uint32_t& ArrowSent(std::uint32_t v)
{
    return translation.arrowSent[v - kFirstArrowKey];
}

inline Side OtherSide(Side side)
{
    return static_cast<Side>(static_cast<std::uint32_t>(side) ^ 1);
}

inline std::uint32_t ShiftKey(Side side)
{
    return VK_LSHIFT + static_cast<std::uint32_t>(side);
}

inline std::uint32_t AltKey(Side side)
{
    return VK_LMENU + static_cast<std::uint32_t>(side);
}

inline bool EitherHeld(const SidePair& held)
{
    return held[Side::Left] == 1 || held[Side::Right] == 1;
}

inline bool AltHeld()
{
    return EitherHeld(translation.altHeld);
}

inline bool CtrlHeld()
{
    return EitherHeld(translation.ctrlHeld);
}

inline bool ShiftHeld()
{
    return EitherHeld(translation.shiftHeld);
}

// The held Shift key, the left one when both are; 0 when neither is.
inline std::uint32_t HeldShiftKey()
{
    for (std::uint32_t i = 0; i < kSideCount; ++i) {
        const Side side = static_cast<Side>(i);
        if (translation.shiftHeld[side] == 1)
            return ShiftKey(side);
    }
    return 0;
}

// The kinds of key that translation treats each in its own way. Key-down
// and key-up translation both go by ClassOfKey; the first four finish on
// their own, the others go through a key rule of their class.
enum class KeyClass {
    OverlayToggle,  // left Ctrl under the AltGr lock: toggles the numeric overlay
    AltGrLockKey,   // never delivered
    ChordKey,       // delivered as a Windows-key chord, and tells a window
    UtilityKey,     // acts at its release
    Shift,          // left or right, which with the other makes Caps Lock
    Ctrl,           // left (with the AltGr lock off) or right
    Alt,            // left or right
    WindowsKey,     // left or right
    Backspace,      // Delete with Shift
    Delete,         // Backspace with Ctrl and Alt
    Arrow,          // Home, Page Up, End or Page Down with Alt
    Other,          // delivered as it is
};

inline KeyClass ClassOfKey(std::uint32_t v)
{
    if (v >= kFirstChordKey && v <= kLastChordKey)
        return KeyClass::ChordKey;
    switch (v) {
        case kAltGrLockVKey:
            return KeyClass::AltGrLockKey;
        case kUtilityVKey:
            return KeyClass::UtilityKey;
        case VK_LSHIFT:
        case VK_RSHIFT:
            return KeyClass::Shift;
        case VK_LCONTROL:
            return AltGrLockOn() ? KeyClass::OverlayToggle : KeyClass::Ctrl;
        case VK_RCONTROL:
            return KeyClass::Ctrl;
        case VK_LMENU:
        case VK_RMENU:
            return KeyClass::Alt;
        case VK_LWIN:
        case VK_RWIN:
            return KeyClass::WindowsKey;
        case VK_BACK:
            return KeyClass::Backspace;
        case VK_DELETE:
            return KeyClass::Delete;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            return KeyClass::Arrow;
        default:
            return KeyClass::Other;
    }
}

// The numeric-pad key that a key delivers while the overlay is on, or the
// word decided without it.
inline std::uint32_t ApplyNumOverlay(std::uint32_t v, std::uint32_t word)
{
    if (!NumOverlayOn())
        return word;
    std::uint32_t pad = NumPadVKeyForBase(kLayout, v);
    return pad != 0 ? pad : word;
}

}  // namespace kbd
