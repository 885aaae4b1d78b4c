// Virtual key to characters: the export that the windowing subsystem calls
// with every key event, and the rules that find a pressed key's character in
// the layout.
#include "chars/chars.h"
#include "events/events.h"
#include "layouts/tables.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace kbd {

namespace {

// The caller's output arrays always have room for this many characters,
// though only the first slot is ever written.
constexpr std::uint32_t kOutputSlots = 2;

constexpr const char* kLetterSwitchKey = "SOFTWARE\\QZ";
constexpr const char* kLetterSwitchValue = "NRDkbswitch";
constexpr std::uint32_t kRegistryAllAccess = 0x000F003F;

// On both keys the Danish and Norwegian letters lie two code points above
// the Swedish and Finnish ones: ö ø, Ö Ø, ä æ, Ä Æ.
constexpr std::uint32_t kLetterSwitchDistance = 2;

bool IsLetterSwitchKey(std::uint32_t vkey)
{
    return vkey == VK_OEM_3 || vkey == VK_OEM_7;
}

// The registry is read only for a character of one of the two keys, so
// that other keys cost nothing.
bool LetterSwitched(std::uint32_t vkey, std::uint32_t character)
{
    return IsLetterSwitchKey(vkey) && character != kNoCharacter && ReadLetterSwitch() != 0;
}

// Zero when the overlay is off or the key is not one of its numeric-pad keys.
std::uint32_t NumPadOverlayCharacter(std::uint32_t vkey)
{
    if (!NumOverlayOn())
        return 0;
    return NumPadCharForVKey(kLayout, vkey);
}

// Under the lock a key without a record of its own has no character at all:
// the lock is a layer of its own, not a change of column. 0: no character.
std::uint32_t AltGrLockCharacter(std::uint32_t vkey, std::uint32_t shiftState)
{
    std::uint32_t record = FindAltGrLockEntry(kLayout, vkey);
    if (record == kNotFound)
        return 0;
    return AltGrLockCharacterAt(kLayout, record, SelectAltGrLockColumn(shiftState));
}

// A virtual key that no key of the layout has finds the empty row. 0: no
// character.
std::uint32_t KeyTableCharacter(std::uint32_t vkey, std::uint32_t shiftState)
{
    std::uint32_t row = RowOfVKey(kLayout, vkey);
    return RowCharacterAt(kLayout, row, SelectRowColumn(kLayout, shiftState, row));
}

// The character of the key in the layer that the AltGr lock selects, with
// the letter switch applied.
std::uint32_t LayoutCharacter(std::uint32_t vkey, std::uint32_t shiftState)
{
    bool locked = AltGrLockOn();
    std::uint32_t character =
        locked ? AltGrLockCharacter(vkey, shiftState) : KeyTableCharacter(vkey, shiftState);
    if (character == 0)
        return kNoCharacter;
    if (!LetterSwitched(vkey, character))
        return character;
    // The lock layer holds ø and æ where the key table holds ö and ä, so the
    // switch moves each layer's letters the other way.
    return locked ? character - kLetterSwitchDistance : character + kLetterSwitchDistance;
}

bool ArgumentsValid(const ToUnicodeInfo* toUnicodeInfo, std::uint32_t bufferSize,
                    const std::uint32_t* characterCount, const std::uint32_t* shiftStates,
                    const std::uint32_t* characters)
{
    return toUnicodeInfo != nullptr && bufferSize == kOutputSlots && characterCount != nullptr &&
           shiftStates != nullptr && characters != nullptr;
}

std::uint32_t DeliveredCharacter(std::uint32_t character)
{
    return character == kComposedSmallYDiaeresis ? kSmallYDiaeresis : character;
}

}  // namespace

std::uint32_t CharacterForVirtualKey(std::uint32_t vkey, std::uint32_t shiftState)
{
    // The overlay's digits are typed between an accent and its letter
    // without disturbing either.
    std::uint32_t padCharacter = NumPadOverlayCharacter(vkey);
    if (padCharacter != 0)
        return padCharacter;

    // Shift alone must not use up the accent: it chooses the letter's case.
    if (DeadKeyPending() && vkey != VK_SHIFT) {
        StartComposition();
        return ComposeWithDeadKey(vkey, shiftState);
    }

    std::uint32_t character = LayoutCharacter(vkey, shiftState);
    if (DetectDeadKey(character))
        return kNoCharacter;
    return character;
}

std::uint32_t ReadLetterSwitch()
{
    if (!kLayout.letterSwitch)
        return 0;

    platform::Handle key = nullptr;
    if (platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, kLetterSwitchKey, 0,
                                  kRegistryAllAccess, &key) != platform::kRegistryOk)
        return 0;

    // Whatever the query placed is the value, whatever it reports: a missing
    // value leaves the buffer zero, too much data leaves its first bytes.
    std::uint8_t data[4] = {};
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    platform::QueryRegistryValue(key, kLetterSwitchValue, &type, data, &size);
    platform::CloseRegistryKey(key);

    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

KEYBD_DRIVER_EXPORT std::uint32_t KeybdDriverVKeyToUnicode(
    std::uint32_t virtualKey, std::uint32_t keyEvent, std::uint8_t* keyState,
    ToUnicodeInfo* toUnicodeInfo, std::uint32_t bufferSize, std::uint32_t* characterCount,
    std::uint32_t* shiftStates, std::uint32_t* characters)
{
    std::uint32_t vkey = virtualKey & 0xFF;

    // Without a key state there is nothing to record and no shift state:
    // the system converts the key on its own.
    if (keyState == nullptr) {
        if (characters != nullptr)
            characters[0] = platform::ConvertCharacter(static_cast<std::uint16_t>(vkey));
        return 0;
    }

    if (!ArgumentsValid(toUnicodeInfo, bufferSize, characterCount, shiftStates, characters)) {
        platform::SetLastErrorCode(platform::kErrorInvalidParameter);
        return platform::kErrorInvalidParameter;
    }

    vkey = RecordKeyEvent(keyState, vkey, keyEvent);
    std::uint32_t shiftState = ShiftStateFromKeyState(keyState, vkey);
    *characterCount = 1;

    if (AltNumberEntry(vkey, keyEvent, toUnicodeInfo, &shiftState, &characters[0])) {
        shiftStates[0] = shiftState;
        return 0;
    }

    if ((keyEvent & KeyStateDownFlag) == 0) {
        shiftStates[0] = shiftState | KeyShiftNoCharacterFlag;
        return 0;
    }

    std::uint32_t character = CharacterForVirtualKey(vkey, shiftState);
    characters[0] = DeliveredCharacter(character);
    if (character == kNoCharacter)
        shiftState |= KeyShiftNoCharacterFlag;
    shiftStates[0] = shiftState;
    return 0;
}

}  // namespace kbd
