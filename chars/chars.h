// Character translation: key state, the shift-state word, Alt+number entry,
// virtual key to characters, and dead keys.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/keyboard_driver.h"

namespace kbd {

inline constexpr std::uint32_t kNoCharacter = 255;
inline constexpr std::uint32_t kKeyStateResetKey = 0x83;
inline constexpr std::uint32_t kAltNumberNoCharacter = KeyShiftNoCharacterFlag | kAltNumberEntryBit;

// ÿ (U+00FF) as the lookups return it. Its code is the no-character value, so
// the lookups carry it in this form and the export stores U+00FF.
inline constexpr std::uint32_t kComposedSmallYDiaeresis = 0x000100FF;
inline constexpr std::uint32_t kSmallYDiaeresis = 0x00FF;

// ---------------------------------------------------------------- dead keys
// One accent state for the whole driver, shared by every caller of
// KeybdDriverVKeyToUnicode whatever blocks it passes; no lock. Its three
// fields must be seen together (an index with the pending flag it was set
// with, a started composition only on a pending accent), so they are one
// atomic word and every change is one read-modify-write of it. The word
// publishes nothing beside itself: relaxed order serves.
struct DeadKeyState {
    std::atomic<std::uint32_t> word;
};
extern DeadKeyState deadKeys;

// The fields of the word.
// deadKeyIndex: the deadIndex of the most recently recognised accent, 1 to 5;
// it selects the column of a compose record and is kept when the accent ends.
inline constexpr std::uint32_t kDeadKeyIndexMask = 0xFFFF;
// deadKeyPending: an accent is waiting for the next key.
inline constexpr std::uint32_t kDeadKeyPending = 1u << 16;
// compositionStarted: since the accent became pending, a key press has been
// composed with it; the next release ends the accent.
inline constexpr std::uint32_t kCompositionStarted = 1u << 17;

bool DeadKeyPending();
void StartComposition();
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
