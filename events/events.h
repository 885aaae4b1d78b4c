// Key event translation: presses and releases to key events, the modifier,
// AltGr-lock, numeric-overlay and Caps Lock state, and the device hot-key
// actions.
#pragma once

#include <atomic>
#include <cstdint>

#include "layouts/tables.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbd {

inline constexpr std::uint32_t kKeyEventListSize = 16;
inline constexpr std::uint32_t kMaxKeyDownEvents = 5;
inline constexpr std::uint32_t kMaxKeyUpEvents = 3;

// Keys that translation acts on itself, by the virtual keys the layouts give
// them. The AltGr-lock key carries F10's code but is never delivered.
inline constexpr std::uint32_t kAltGrLockVKey = VK_F10;
inline constexpr std::uint32_t kUtilityVKey = VK_OEM_8;
inline constexpr std::uint32_t kFirstChordKey = 0xC1;
inline constexpr std::uint32_t kLastChordKey = 0xD3;
inline constexpr std::uint32_t kChordKeyCount = kLastChordKey - kFirstChordKey + 1;
inline constexpr std::uint32_t kFirstArrowKey = VK_LEFT;  // then Up, Right, Down
inline constexpr std::uint32_t kLastArrowKey = VK_DOWN;
inline constexpr std::uint32_t kArrowKeyCount = kLastArrowKey - kFirstArrowKey + 1;

// Translated events: index i of the three arrays forms event i.
struct KeyEventList {
    std::uint32_t vkeys[kKeyEventListSize];
    std::uint32_t scanCodes[kKeyEventListSize];
    std::uint32_t stateFlags[kKeyEventListSize];
};

// Shift, Ctrl and Alt each have a left and a right key. The right key's
// virtual key is the left one's plus one, so bit 0 of either names its side.
enum class Side : std::uint32_t { Left = 0, Right = 1 };
inline constexpr std::uint32_t kSideCount = 2;
static_assert(VK_RSHIFT == VK_LSHIFT + 1 && VK_RCONTROL == VK_LCONTROL + 1 &&
              VK_RMENU == VK_LMENU + 1 && (VK_LSHIFT & 1) == 0 && (VK_LCONTROL & 1) == 0 &&
              (VK_LMENU & 1) == 0);

inline constexpr Side SideOfKey(std::uint32_t v)
{
    return static_cast<Side>(v & 1);
}

// One word for each key of a modifier's pair, indexed by side.
struct SidePair {
    std::uint32_t words[2];  // Side::Left, Side::Right

    std::uint32_t& operator[](Side side) { return words[static_cast<std::uint32_t>(side)]; }
    std::uint32_t operator[](Side side) const { return words[static_cast<std::uint32_t>(side)]; }
};

// Key translation's record. Zero at load and never reset. Only the interrupt
// thread writes it; character translation reads altGrLock and numOverlay from
// other threads, so those two are atomic words. Each is a flag that stands
// alone (no key changes both, and character translation reads no other field),
// so relaxed order serves.
//
// A sent field records what the current press of its key was delivered as;
// not 0, it marks the key as held: an auto-repeat delivers it again without
// deciding anew, and the release releases it.
struct TranslationState {
    SidePair shiftHeld;
    SidePair ctrlHeld;  // not set by a left Ctrl that toggles the numeric overlay
    SidePair altHeld;
    SidePair altReported;       // the last event delivered for this Alt key was a press
    std::uint32_t altRestored;  // the last release pressed the held Alt keys again
    SidePair shiftSent;
    std::uint32_t backSent;
    std::uint32_t arrowSent[kArrowKeyCount];              // entry v - kFirstArrowKey for arrow v
    std::uint32_t adjustKeySent[kDisplayAdjustKeyCount];  // entry i - 1 for display-adjust key i
    std::uint32_t chordKeyHeld[kChordKeyCount];           // entry kLastChordKey - v for chord key v
    std::atomic<std::uint32_t> altGrLock;
    std::uint32_t lockSetByPress;  // the lock key's press set the lock, no other key released since
    std::uint32_t lockOneShot;     // the lock was tapped: the next release of another key ends it
    std::uint32_t lockKeyHeld;
    std::atomic<std::uint32_t> numOverlay;
    std::uint32_t overlayKeyHeld;  // the left Ctrl key that toggled the overlay is still held
    std::uint32_t capsLockOn;      // the driver's own Caps Lock, which decides what it reports
    std::uint32_t utilityKeyWoke;  // the utility key's press found the display off
};
extern TranslationState translation;

std::int32_t TranslateKeyDown(std::uint32_t vkey, std::uint32_t scanCode,
                              std::uint32_t keyStateFlags, std::uint32_t* vkeys,
                              std::uint32_t* scanCodes, std::uint32_t* stateFlags);
std::int32_t TranslateKeyUp(std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t keyStateFlags,
                            std::uint32_t* vkeys, std::uint32_t* scanCodes,
                            std::uint32_t* stateFlags);

void SetAltGrLock();
void ClearAltGrLock();

// The two modes that character translation reads, each one word on its own.
inline bool AltGrLockOn()
{
    return translation.altGrLock.load(std::memory_order_relaxed) != 0;
}

inline bool NumOverlayOn()
{
    return translation.numOverlay.load(std::memory_order_relaxed) != 0;
}

// ---------------------------------------------------------------- hot-key actions
inline constexpr std::uint32_t kModeCapsLock = 0x64;
inline constexpr std::uint32_t kModeAltGrLock = 0x69;
inline constexpr std::uint32_t kModeNumOverlay = 0x6B;

inline constexpr std::uint32_t kReportModeOnCode = 0xC8000004;
inline constexpr std::uint32_t kReportModeOffCode = 0xC8000008;
inline constexpr std::uint32_t kEscapePowerState = 0x1804;
inline constexpr std::uint32_t kEscapeFirstSetting = 0xC0230004;
inline constexpr std::uint32_t kEscapeSecondSetting = 0xC0230008;

// Tells the utility driver that a mode went on or off.
void ReportMode(std::uint32_t modeId, bool on);
bool IsDisplayOff();
void StepDisplaySetting(std::uint32_t escape, std::uint32_t readCode, std::uint32_t writeCode,
                        bool up);
std::uint32_t CountRemoteAccessConnections();

}  // namespace kbd
