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

// Marks on the virtual-key word of some events.
inline constexpr std::uint32_t kMark24 = 0x01000000;
inline constexpr std::uint32_t kMark25 = 0x02000000;

inline constexpr std::uint32_t kAltGrLockKey = 0x79;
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
// other threads, so those two are atomic words. Each is a flag that stands
// alone (no key changes both, and character translation reads no other field),
// so relaxed order serves.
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
inline constexpr std::uint32_t ModeCapsLock = 0x64;
inline constexpr std::uint32_t ModeAltGrLock = 0x69;
inline constexpr std::uint32_t ModeNumOverlay = 0x6B;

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
std::uint32_t QueryUtilityKeyRoute();

}  // namespace kbd
