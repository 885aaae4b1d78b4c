// Key event translation: presses and releases to key events, the modifier,
// AltGr-lock, numeric-overlay and Caps Lock state, and the device hot-key
// actions.
#pragma once

#include <atomic>
#include <cstdint>

namespace kbd {

inline constexpr std::uint32_t kKeyEventListSize = 16;
inline constexpr std::uint32_t kMaxKeyDownEvents = 5;
inline constexpr std::uint32_t kMaxKeyUpEvents = 3;

// The two marks the driver puts on the virtual-key word of some events,
// passed to the windowing subsystem unchanged.
// A press the driver makes up beside a key's own event: the dummy stroke, a
// modifier pressed again after a substitution, the Windows key of a chord,
// the utility key's F20, the overlay's NumLock.
inline constexpr std::uint32_t kMadeUpMark = 0x01000000;
// The event of a key that the driver delivers in its own way rather than as
// a typing key: a modifier, Caps Lock made from Shift, a chord key, the
// overlay's NumLock, and the stand-in for a key the driver keeps back.
inline constexpr std::uint32_t kSpecialKeyMark = 0x02000000;

inline constexpr std::uint32_t kAltGrLockVKey = 0x79;
inline constexpr std::uint32_t kFirstChordKey = 0xC1;
inline constexpr std::uint32_t kLastChordKey = 0xD3;

// Translated events: index i of the three arrays forms event i.
struct KeyEventList {
    std::uint32_t vkeys[kKeyEventListSize];
    std::uint32_t scanCodes[kKeyEventListSize];
    std::uint32_t stateFlags[kKeyEventListSize];
};

// Key translation's record. Zero at load and never reset. Only the interrupt
// thread writes it; character translation reads altGrLock and numOverlay from
// other threads, so those two are atomic words.
struct TranslationState {
    std::uint32_t leftShiftHeld;
    std::uint32_t rightShiftHeld;
    std::uint32_t leftCtrlHeld;
    std::uint32_t rightCtrlHeld;
    std::uint32_t leftAltHeld;
    std::uint32_t rightAltHeld;
    std::uint32_t leftAltReported;
    std::uint32_t rightAltReported;
    std::uint32_t altRestored;
    std::uint32_t leftShiftSent;
    std::uint32_t rightShiftSent;
    std::uint32_t backSent;
    std::uint32_t leftSent;
    std::uint32_t upSent;
    std::uint32_t rightSent;
    std::uint32_t downSent;
    std::uint32_t adjustKeySent[4];  // entry i-1 for display-adjust key i
    std::uint32_t chordKeyHeld[19];  // entry 0xD3 - v for chord key v
    std::atomic<std::uint32_t> altGrLock;
    std::uint32_t lockSetByPress;
    std::uint32_t lockOneShot;
    std::uint32_t lockKeyHeld;
    std::atomic<std::uint32_t> numOverlay;
    std::uint32_t overlayKeyHeld;
    std::uint32_t capsLockOn;
    std::uint32_t utilityKeyWoke;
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

// ---------------------------------------------------------------- hot-key actions
inline constexpr std::uint32_t kModeCapsLock = 0x64;
inline constexpr std::uint32_t kModeAltGrLock = 0x69;
inline constexpr std::uint32_t kModeNumOverlay = 0x6B;

inline constexpr std::uint32_t kReportModeOnCode = 0xC8000004;
inline constexpr std::uint32_t kReportModeOffCode = 0xC8000008;
inline constexpr std::uint32_t kEscapePowerState = 0x1804;
inline constexpr std::uint32_t kEscapeFirstSetting = 0xC0230004;
inline constexpr std::uint32_t kEscapeSecondSetting = 0xC0230008;

void ReportModeOn(std::uint32_t modeId);
void ReportModeOff(std::uint32_t modeId);
bool IsDisplayOff();
void StepDisplaySetting(std::uint32_t escape, std::uint32_t readCode, std::uint32_t writeCode,
                        bool up);
std::uint32_t CountRemoteAccessConnections();

}  // namespace kbd
