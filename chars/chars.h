// Character translation: key state, the shift-state word, Alt+number entry,
// virtual key to characters, and dead keys.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/keyboard_driver.h"

namespace kbd {

inline constexpr std::uint32_t kNoCharacter = 255;
inline constexpr std::uint32_t kKeyStateResetKey = 0x83;
inline constexpr std::uint32_t kAltNumberNoCharacter = 0x00012000;

// ÿ (U+00FF) as the lookups return it. Its code is the no-character value, so
// the lookups carry it in this form and the export stores U+00FF.
inline constexpr std::uint32_t kComposedSmallYDiaeresis = 0x000100FF;
inline constexpr std::uint32_t kSmallYDiaeresis = 0x00FF;

// ---------------------------------------------------------------- dead keys
// One accent state for the whole driver, shared by every caller of
// KeybdDriverVKeyToUnicode whatever blocks it passes; no lock.
struct DeadKeyState {
    std::atomic<std::uint32_t> deadKeyPending;
    std::atomic<std::uint32_t> compositionStarted;
    std::atomic<std::uint16_t> deadKeyIndex;
};
extern DeadKeyState deadKeys;

bool DetectDeadKey(std::uint32_t character);
std::uint32_t ComposeWithDeadKey(std::uint32_t vkey, std::uint32_t shiftState);
void EndComposition();

// ---------------------------------------------------------------- key state
std::uint8_t NextKeyStateByte(std::uint8_t old, std::uint32_t keyEvent);
std::uint32_t RecordKeyEvent(std::uint8_t* keyState, std::uint32_t virtualKey,
                             std::uint32_t keyEvent);
std::uint32_t ShiftStateFromKeyState(const std::uint8_t* keyState, std::uint32_t vkey);
bool AltNumberEntry(std::uint32_t vkey, std::uint32_t keyEvent, ToUnicodeInfo* info,
                    std::uint32_t* shiftState, std::uint32_t* character);

// ---------------------------------------------------------------- characters
std::uint32_t CharacterForVirtualKey(std::uint32_t vkey, std::uint32_t shiftState);
std::uint32_t ReadLetterSwitch();

}  // namespace kbd
