// Key state: the caller's key-state array, the shift-state word built from
// it, and the Alt+number entry whose progress lives in the caller's info
// block.
//
// Key state and entry live in the two blocks that the windowing subsystem
// owns and passes with each call; the one module state touched here is the
// dead keys', whose composition every key release ends.
#include <bit>
#include <cstdint>

#include "chars/chars.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace kbd {

namespace {

// Set by every press and cleared only by initialisation and the reset key.
constexpr std::uint8_t kKeyStatePressedFlag = 0x02;

// ---------------------------------------------------------------- shift state

// Where each bit of the shift-state word comes from: the byte of a key, and
// the bit of that byte that must be set. The flag is kept as its bit number,
// so that a source takes three bytes.
struct ShiftFlagSource {
    std::uint8_t vkey;
    std::uint8_t keyStateBit;
    std::uint8_t shiftFlagBit;
};

consteval ShiftFlagSource Source(std::uint32_t vkey, std::uint32_t keyStateBit,
                                 std::uint32_t shiftFlag)
{
    return {static_cast<std::uint8_t>(vkey), static_cast<std::uint8_t>(keyStateBit),
            static_cast<std::uint8_t>(std::countr_zero(shiftFlag))};
}

// clang-format off
constexpr ShiftFlagSource kShiftFlagSources[] = {
    Source(VK_CONTROL,  KeyStateDownFlag,    KeyShiftAnyCtrlFlag),
    Source(VK_SHIFT,    KeyStateDownFlag,    KeyShiftAnyShiftFlag),
    Source(VK_MENU,     KeyStateDownFlag,    KeyShiftAnyAltFlag),
    Source(VK_CAPITAL,  KeyStateToggledFlag, KeyShiftCapitalFlag),
    Source(VK_LCONTROL, KeyStateDownFlag,    KeyShiftLeftCtrlFlag),
    Source(VK_LSHIFT,   KeyStateDownFlag,    KeyShiftLeftShiftFlag),
    Source(VK_LMENU,    KeyStateDownFlag,    KeyShiftLeftAltFlag),
    Source(VK_LWIN,     KeyStateDownFlag,    KeyShiftLeftWinFlag),
    Source(VK_RCONTROL, KeyStateDownFlag,    KeyShiftRightCtrlFlag),
    Source(VK_RSHIFT,   KeyStateDownFlag,    KeyShiftRightShiftFlag),
    Source(VK_RMENU,    KeyStateDownFlag,    KeyShiftRightAltFlag),
    Source(VK_RWIN,     KeyStateDownFlag,    KeyShiftRightWinFlag),
    Source(VK_NUMLOCK,  KeyStateToggledFlag, KeyShiftNumLockFlag),
};
// clang-format on

// The side-specific modifiers stand for their generic key.
std::uint32_t GenericModifierKey(std::uint32_t vkey)
{
    switch (vkey) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return VK_MENU;
        default:
            return 0;
    }
}

// Everything is forgotten but Caps Lock, which the keyboard itself keeps.
void ResetKeyState(std::uint8_t* keyState)
{
    for (std::uint32_t vkey = 0; vkey < kKeyStateArraySize; ++vkey) {
        if (vkey != VK_CAPITAL)
            keyState[vkey] = 0;
    }
}

// ---------------------------------------------------------------- Alt+number entry

// A new entry is refused while Ctrl, Shift or a Windows key is held, so that
// those chords with Alt keep their own meaning.
constexpr std::uint32_t kAltNumberBlockingFlags =
    KeyShiftAnyCtrlFlag | KeyShiftAnyShiftFlag | KeyShiftLeftWinFlag | KeyShiftRightWinFlag;

constexpr std::uint32_t kMaxEntryDigits = 5;
constexpr std::uint32_t kHexSwitchKey = 0x58;  // X

bool IsDecimalDigitKey(std::uint32_t vkey)
{
    return vkey >= '0' && vkey <= '9';
}

bool IsNumPadDigitKey(std::uint32_t vkey)
{
    return vkey >= VK_NUMPAD0 && vkey <= VK_NUMPAD9;
}

bool IsHexLetterKey(std::uint32_t vkey)
{
    return vkey >= 'A' && vkey <= 'F';
}

bool IsEntryDigitKey(const ToUnicodeInfo& info, std::uint32_t vkey)
{
    if (IsDecimalDigitKey(vkey) || IsNumPadDigitKey(vkey))
        return true;
    return info.hexadecimal != 0 && IsHexLetterKey(vkey);
}

std::uint32_t DigitValue(std::uint32_t vkey)
{
    if (IsDecimalDigitKey(vkey))
        return vkey - '0';
    if (IsNumPadDigitKey(vkey))
        return vkey - VK_NUMPAD0;
    return vkey - 'A' + 10;
}

void OpenEntry(ToUnicodeInfo& info)
{
    info.entryActive = 1;
    info.digitsTyped = 0;
    info.hexadecimal = 0;
    info.digitCount = 0;
}

void StoreDigit(ToUnicodeInfo& info, std::uint32_t vkey)
{
    info.digitsTyped = 1;
    if (info.digitCount < kMaxEntryDigits)
        info.digitKeys[info.digitCount++] = vkey;
}

// No range limit: the number goes out as typed, even past 16 bits.
std::uint32_t EnteredNumber(const ToUnicodeInfo& info)
{
    std::uint32_t base = info.hexadecimal != 0 ? 16 : 10;
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < info.digitCount && i < kMaxEntryDigits; ++i)
        value = value * base + DigitValue(info.digitKeys[i]);
    return value;
}

void AltPress(ToUnicodeInfo& info, std::uint32_t keyEvent, std::uint32_t shiftState)
{
    if (keyEvent & KeyStatePrevDownFlag)
        return;
    if ((shiftState & kAltNumberBlockingFlags) == 0)
        OpenEntry(info);
}

// Returns whether the release completes the entry with a number.
bool AltRelease(ToUnicodeInfo& info, std::uint32_t* character)
{
    info.entryActive = 0;
    if (info.digitsTyped == 0)
        return false;
    info.digitsTyped = 0;
    // A single digit delivers nothing; two are the least an entry takes.
    if (info.digitCount < 2)
        return false;
    *character = EnteredNumber(info);
    return true;
}

void OtherKeyPress(ToUnicodeInfo& info, std::uint32_t vkey)
{
    if (IsEntryDigitKey(info, vkey))
        StoreDigit(info, vkey);
    else if (info.digitsTyped == 0)
        info.entryActive = 0;
    else if (vkey == kHexSwitchKey)
        info.hexadecimal = 1;
    // Any other key after a digit is swallowed.
}

}  // namespace

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverInitStates(std::uint32_t, std::uint8_t* keyState,
                                                       ToUnicodeInfo* toUnicodeInfo)
{
    if (keyState == nullptr || toUnicodeInfo == nullptr) {
        platform::SetLastErrorCode(platform::kErrorInvalidParameter);
        return 0;
    }
    for (std::uint32_t vkey = 0; vkey < kKeyStateArraySize; ++vkey)
        keyState[vkey] = 0;
    return 1;
}

std::uint8_t NextKeyStateByte(std::uint8_t old, std::uint32_t keyEvent)
{
    std::uint8_t next = old & ~KeyStatePrevDownFlag;
    if (old & KeyStateDownFlag)
        next |= KeyStatePrevDownFlag;

    if (keyEvent & KeyStateDownFlag) {
        next |= KeyStateDownFlag | kKeyStatePressedFlag;
        if ((old & KeyStateDownFlag) == 0)
            next ^= KeyStateToggledFlag;
    } else {
        next &= ~KeyStateDownFlag;
        EndComposition();
    }
    return next;
}

std::uint32_t RecordKeyEvent(std::uint8_t* keyState, std::uint32_t virtualKey,
                             std::uint32_t keyEvent)
{
    std::uint32_t vkey = virtualKey & 0xFF;
    if (vkey == kKeyStateResetKey)
        ResetKeyState(keyState);
    keyState[vkey] = NextKeyStateByte(keyState[vkey], keyEvent);

    std::uint32_t generic = GenericModifierKey(vkey);
    if (generic == 0)
        return vkey;
    keyState[generic] = NextKeyStateByte(keyState[generic], keyEvent);
    return generic;
}

std::uint32_t ShiftStateFromKeyState(const std::uint8_t* keyState, std::uint32_t vkey)
{
    std::uint32_t shiftState = keyState[vkey & 0xFF];
    // Runs for every key event; unrolled, the walk costs a third less, but
    // takes three times the code, so a build for size keeps the loop.
#if !defined(__OPTIMIZE_SIZE__)
#pragma GCC unroll 13
#endif
    for (const ShiftFlagSource& source : kShiftFlagSources) {
        if (keyState[source.vkey] & source.keyStateBit)
            shiftState |= 1u << source.shiftFlagBit;
    }
    return shiftState;
}

bool AltNumberEntry(std::uint32_t vkey, std::uint32_t keyEvent, ToUnicodeInfo* info,
                    std::uint32_t* shiftState, std::uint32_t* character)
{
    bool press = (keyEvent & KeyStateDownFlag) != 0;
    if (vkey == VK_MENU) {
        if (press)
            AltPress(*info, keyEvent, *shiftState);
        else if (AltRelease(*info, character))
            return true;
    } else if (press && info->entryActive != 0) {
        OtherKeyPress(*info, vkey);
    }

    // While digits are being typed nothing else may produce a character.
    if (info->digitsTyped == 0)
        return false;
    *shiftState |= kAltNumberNoCharacter;
    return true;
}

}  // namespace kbd
