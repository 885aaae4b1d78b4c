// The key-state array, the shift-state word and the Alt+number entry, as the
// windowing subsystem sees them through the exports.
#include <algorithm>

#include "chars_fixture.h"

namespace kbd::test {
namespace {

// ---------------------------------------------------------------- KeybdDriverInitStates

class InitStatesTest : public CharsTest {
protected:
    void FillBlocks()
    {
        keyState.fill(0x5A);
        // The nine 32-bit words are the block's four fields and its five digits; a field added to
        // the block needs both counts of 9 changed.
        std::fill_n(reinterpret_cast<std::uint32_t*>(&info), 9, kUntouched);
        platform::SetLastErrorCode(0);
    }
    bool InfoUntouched()
    {
        const auto* words = reinterpret_cast<const std::uint32_t*>(&info);
        return std::all_of(words, words + 9, [](std::uint32_t w) { return w == kUntouched; });
    }
    bool KeyStateAll(std::uint8_t value)
    {
        return std::all_of(keyState.begin(), keyState.end(),
                           [value](std::uint8_t b) { return b == value; });
    }
};

TEST_F(InitStatesTest, NullInfoBlockIsRejectedAndNothingWritten)
{
    FillBlocks();
    EXPECT_EQ(KeybdDriverInitStates(0, keyState.data(), nullptr), 0);
    EXPECT_EQ(platform::LastErrorCode(), 87u);
    EXPECT_TRUE(KeyStateAll(0x5A));
}

TEST_F(InitStatesTest, NullKeyStateIsRejectedAndNothingWritten)
{
    FillBlocks();
    EXPECT_EQ(KeybdDriverInitStates(0, nullptr, &info), 0);
    EXPECT_EQ(platform::LastErrorCode(), 87u);
    EXPECT_TRUE(InfoUntouched());
}

TEST_F(InitStatesTest, ClearsTheKeyStateAndNothingElse)
{
    FillBlocks();
    deadKeys.word.store(kDeadKeyPending);
    translation.altGrLock.store(1);
    translation.numOverlay.store(1);

    EXPECT_EQ(KeybdDriverInitStates(7, keyState.data(), &info), 1);

    EXPECT_TRUE(KeyStateAll(0));
    // The call insists on an info block but does not clear it, so the caller cannot rely on this
    // call for the block's first state.
    EXPECT_TRUE(InfoUntouched());
    EXPECT_EQ(platform::LastErrorCode(), 0u);
    EXPECT_EQ(CurrentAccent(), Accent::Pending);
    EXPECT_EQ(translation.altGrLock.load(), 1u);
    EXPECT_EQ(translation.numOverlay.load(), 1u);
}

// ---------------------------------------------------------------- one key-state byte

struct ByteCase {
    std::uint8_t old;
    std::uint32_t event;
    std::uint8_t next;
};

void PrintTo(const ByteCase& c, std::ostream* os)
{
    *os << Hex{c.old} << " event " << Hex{c.event} << " -> " << Hex{c.next};
}

// The old down bit 0x80 moves to 0x40, a press sets 0x80 and 0x02, and the toggle 0x01 flips only
// on a press that finds the key up. So 0x00 becomes 0x83 on a press, 0xC3 on a repeat, 0x43 on
// release and 0x82 on the next press. The event's own previously-down flag is ignored: 0x00 with
// Again gives 0x83. A release does not set 0x02, so 0xBC gives 0x7C.
class NextKeyStateByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(NextKeyStateByteTest, Updates)
{
    EXPECT_EQ(NextKeyStateByte(GetParam().old, GetParam().event), GetParam().next);
}

// Bits: 0x80 down, 0x40 previously down, 0x02 ever pressed, 0x01 toggled.
INSTANTIATE_TEST_SUITE_P(Bits, NextKeyStateByteTest,
                         ::testing::Values(ByteCase{0x00, Down, 0x83},   // fresh press toggles
                                           ByteCase{0x83, Again, 0xC3},  // repeat keeps toggle
                                           ByteCase{0xC3, Up, 0x43},     // release keeps toggle
                                           ByteCase{0x43, Down, 0x82},   // next press untoggles
                                           ByteCase{0x82, Up, 0x42},
                                           ByteCase{0x42, Up, 0x02},     // 0x02 stays for good
                                           ByteCase{0x00, Again, 0x83},  // the array decides
                                           ByteCase{0x83, Down, 0xC3},   // held: no toggle
                                           ByteCase{0x3C, Down, 0xBF},   // 0x04-0x20 carried
                                           ByteCase{0xBC, Up, 0x7C}));

// ---------------------------------------------------------------- recording events

struct GenericCase {
    std::uint32_t virtualKey;
    std::uint32_t ownByte;
    // What the rest of the translation goes on with: the generic key for a left or right modifier,
    // and otherwise the low byte of the key code.
    std::uint32_t translatedAs;
};

void PrintTo(const GenericCase& c, std::ostream* os)
{
    *os << "vkey " << Hex{c.virtualKey} << " byte " << Hex{c.ownByte} << " as "
        << Hex{c.translatedAs};
}

class RecordKeyEventTest : public CharsTest, public ::testing::WithParamInterface<GenericCase> {};

TEST_P(RecordKeyEventTest, SideSpecificModifiersUpdateAndBecomeTheirGenericKey)
{
    const GenericCase& c = GetParam();
    EXPECT_EQ(RecordKeyEvent(keyState.data(), c.virtualKey, Down), c.translatedAs);
    EXPECT_EQ(keyState[c.ownByte], 0x83);
    EXPECT_EQ(keyState[c.translatedAs], 0x83);
    // Counting the zeros shows that no further entry changed: of 256, 254 stay zero for a left or
    // right modifier and 255 for a key translated as itself.
    EXPECT_EQ(std::count(keyState.begin(), keyState.end(), 0),
              c.ownByte == c.translatedAs ? 255 : 254);
}

INSTANTIATE_TEST_SUITE_P(Keys, RecordKeyEventTest,
                         ::testing::Values(GenericCase{VK_LSHIFT, VK_LSHIFT, VK_SHIFT},
                                           GenericCase{VK_RSHIFT, VK_RSHIFT, VK_SHIFT},
                                           GenericCase{VK_LCONTROL, VK_LCONTROL, VK_CONTROL},
                                           GenericCase{VK_RCONTROL, VK_RCONTROL, VK_CONTROL},
                                           GenericCase{VK_LMENU, VK_LMENU, VK_MENU},
                                           GenericCase{VK_RMENU, VK_RMENU, VK_MENU},
                                           GenericCase{0x1A4, VK_LMENU, VK_MENU},
                                           GenericCase{'A', 'A', 'A'},
                                           GenericCase{0x1C0, VK_OEM_3, VK_OEM_3},
                                           GenericCase{VK_SHIFT, VK_SHIFT, VK_SHIFT}));

TEST_F(CharsTest, VirtualKey1A4IsTranslatedAsAlt)
{
    Outcome out = Send(0x1A4, Down);
    EXPECT_EQ(out.shiftState, kLAlt | kNoChar | 0x83);
    EXPECT_EQ(keyState[VK_LMENU], 0x83);
    EXPECT_EQ(keyState[VK_MENU], 0x83);
}

TEST_F(CharsTest, GenericShiftFollowsTheLatestEventOfEitherSide)
{
    // Releasing the left key puts the generic byte up although the right key is down, so the
    // any-Shift flag goes and the right-Shift flag stays. The column does not follow the
    // right-Shift flag, and 'A' gives 'a'.
    Run({
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_RSHIFT, Down, kNone, kLShift | kRShift | kNoChar},
        {VK_LSHIFT, Up, kUntouched, KeyShiftRightShiftFlag | kNoChar},
        {'A', Down, 'a', KeyShiftRightShiftFlag},
    });
}

TEST_F(CharsTest, LowByteIsTheTranslatedKeysByteAfterTheEvent)
{
    EXPECT_EQ(Send('A', Down).shiftState & 0xFF, 0x83u);
    EXPECT_EQ(Send('A', Again).shiftState & 0xFF, 0xC3u);
    EXPECT_EQ(Send('A', Up).shiftState & 0xFF, 0x43u);
    Outcome ctrl = Send(VK_RCONTROL, Down);
    EXPECT_EQ(ctrl.shiftState & 0xFF, std::uint32_t{keyState[VK_CONTROL]});
}

TEST_F(CharsTest, CapsLockFollowsItsToggleNotItsKey)
{
    // The first press turns the flag on at once, and the repeat and the release leave it on. The
    // second press turns it off while the key is down, which shows that the down bit plays no
    // part.
    Run({
        {VK_CAPITAL, Down, kNone, kCaps | kNoChar},
        {VK_CAPITAL, Again, kNone, kCaps | kNoChar},
        {VK_CAPITAL, Up, kUntouched, kCaps | kNoChar},
        {'A', Down, 'A', kCaps},
        {'A', Up, kUntouched, kCaps | kNoChar},
        {VK_CAPITAL, Down, kNone, kNoChar},
        {VK_CAPITAL, Up, kUntouched, kNoChar},
        {'A', Down, 'a', 0},
    });
}

struct FlagCase {
    std::uint32_t vkey;
    std::uint32_t flags;
};

void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << "vkey " << Hex{c.vkey} << " flags " << Hex{c.flags};
}

class ShiftStateTest : public CharsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ShiftStateTest, EachKeySetsItsFlags)
{
    // The functions are called directly, so no character is looked up and the word holds no flag
    // for a missing one. Recording a left or right modifier also updates its generic entry, which
    // is where the any-side flag comes from; VK_CONTROL by itself therefore gives that flag alone.
    RecordKeyEvent(keyState.data(), GetParam().vkey, Down);
    RecordKeyEvent(keyState.data(), 'Q', Down);
    EXPECT_EQ(ShiftStateFromKeyState(keyState.data(), 'Q'), GetParam().flags | 0x83);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShiftStateTest,
    ::testing::Values(FlagCase{VK_LCONTROL, kLCtrl}, FlagCase{VK_RCONTROL, kRCtrl},
                      FlagCase{VK_LSHIFT, kLShift}, FlagCase{VK_RSHIFT, kRShift},
                      FlagCase{VK_LMENU, kLAlt}, FlagCase{VK_RMENU, kRAlt},
                      FlagCase{VK_CONTROL, KeyShiftAnyCtrlFlag},
                      FlagCase{VK_LWIN, KeyShiftLeftWinFlag},
                      FlagCase{VK_RWIN, KeyShiftRightWinFlag}, FlagCase{VK_CAPITAL, kCaps},
                      FlagCase{VK_NUMLOCK, KeyShiftNumLockFlag}, FlagCase{0x91, 0},  // Scroll Lock
                      FlagCase{'W', 0}));

// ---------------------------------------------------------------- the reset key

TEST_F(CharsTest, ResetKeyForgetsEverythingButCapsLock)
{
    Tap(VK_CAPITAL);
    Tap(VK_NUMLOCK);
    Send(VK_LSHIFT, Down);
    Send(VK_LCONTROL, Down);
    Send(VK_RMENU, Down);
    Send('A', Down);
    // After the tap Caps Lock's byte is 0x43, up but toggled on. It is saved before the reset key,
    // which must carry it over unchanged.
    const std::uint8_t capsByte = keyState[VK_CAPITAL];

    Outcome out = Send(kKeyStateResetKey, Down);

    // The reset key's own press is recorded in the same call and survives the clearing, so its
    // entry ends as a fresh 0x83 and not as 0.
    EXPECT_EQ(out.shiftState, kCaps | kNoChar | 0x83);
    for (std::uint32_t vkey = 0; vkey < kKeyStateArraySize; ++vkey) {
        std::uint8_t expected = 0;
        if (vkey == VK_CAPITAL)
            expected = capsByte;
        else if (vkey == kKeyStateResetKey)
            expected = 0x83;
        EXPECT_EQ(keyState[vkey], expected) << "vkey 0x" << std::hex << vkey;
    }
    // A capital needs both halves of the rule: with Shift still counted the Caps Lock letter would
    // be 'a', and with Ctrl still counted it would be 0x01.
    EXPECT_EQ(Press('A'), 'A');
}

TEST_F(CharsTest, ResetKeyLeavesTheInfoBlockAndTheAccentAlone)
{
    info = {1, 1, 1, 2, {'1', '2', 0, 0, 0}};
    deadKeys.word.store(kDeadKeyPending | 2);

    EXPECT_EQ(RecordKeyEvent(keyState.data(), kKeyStateResetKey, Down), kKeyStateResetKey);

    EXPECT_EQ(info.entryActive, 1u);
    EXPECT_EQ(info.digitsTyped, 1u);
    EXPECT_EQ(info.hexadecimal, 1u);
    EXPECT_EQ(info.digitCount, 2u);
    EXPECT_EQ(CurrentAccent(), Accent::Pending);
    EXPECT_EQ(AccentIndex(), 2u);
}

// ---------------------------------------------------------------- Alt+number entry

TEST_F(CharsTest, AltNumberDeliversOnAltRelease)
{
    // Digits write no character and carry the entry flag, on release as well as on press. The
    // release of Alt then builds 6 * 10 + 5 = 65 and is the one release here that writes a
    // character.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'6', Down, kUntouched, kLAlt | kEntry},
        {'6', Up, kUntouched, kLAlt | kEntry},
        {'5', Down, kUntouched, kLAlt | kEntry},
        {'5', Up, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 65, 0},
    });
}

// The numeric overlay's digits count as well as the digit row's: every one
// of the ten keypad keys once.
constexpr std::uint32_t Pad(std::uint32_t digit)
{
    return VK_NUMPAD0 + digit;
}

TEST_F(CharsTest, AltNumberTakesEveryKeypadDigit)
{
    // The overlay is off here, so these keys would have no character of their own and still count
    // as digits. Each Alt release ends one entry and the next press starts an empty one: 4, 5, 6
    // gives 456 with nothing left of 123. The last entry shows that a zero counts too, as 9 * 10 +
    // 0.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {Pad(1), Down, kUntouched, kLAlt | kEntry},
        {Pad(2), Down, kUntouched, kLAlt | kEntry},
        {Pad(3), Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 123, 0},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {Pad(4), Down, kUntouched, kLAlt | kEntry},
        {Pad(5), Down, kUntouched, kLAlt | kEntry},
        {Pad(6), Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 456, 0},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {Pad(7), Down, kUntouched, kLAlt | kEntry},
        {Pad(8), Down, kUntouched, kLAlt | kEntry},
        {Pad(9), Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 789, 0},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {Pad(9), Down, kUntouched, kLAlt | kEntry},
        {Pad(0), Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 90, 0},
    });
}

TEST_F(CharsTest, AltNumberXSwitchesEveryDigitToBase16)
{
    // Digits typed before X count in base 16 too: 1, X, 4, 1 gives 1 * 256 + 4 * 16 + 1 = 321, or
    // 0x141. X itself takes no digit place.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'0', Down, kUntouched, kLAlt | kEntry},
        {'X', Down, kUntouched, kLAlt | kEntry},
        {'4', Down, kUntouched, kLAlt | kEntry},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 0x41, 0},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {'X', Down, kUntouched, kLAlt | kEntry},
        {'4', Down, kUntouched, kLAlt | kEntry},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 0x141, 0},
    });
}

TEST_F(CharsTest, AltNumberHexLettersCountOnlyAfterX)
{
    // Before X the E is swallowed and not kept for later, leaving 1 and 2 for 12; after X it is a
    // digit, so 0, E, 9 gives 14 * 16 + 9 = 233.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {'E', Down, kUntouched, kLAlt | kEntry},  // swallowed, not a digit yet
        {'2', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 12, 0},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'0', Down, kUntouched, kLAlt | kEntry},
        {'X', Down, kUntouched, kLAlt | kEntry},
        {'E', Down, kUntouched, kLAlt | kEntry},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 0xE9, 0},
    });
}

TEST_F(CharsTest, AltNumberOneDigitGivesNothing)
{
    // One digit is too few: Alt's release writes no character, and its word has the no-character
    // flag without the entry flag.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {'9', Up, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, kUntouched, kNoChar},
    });
}

TEST_F(CharsTest, AltNumberStoresFiveDigitsAndSwallowsTheSixth)
{
    // The block has room for five digits. The sixth gets the same flags as the others but is not
    // stored, so the number is that of the first five.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {'2', Down, kUntouched, kLAlt | kEntry},
        {'3', Down, kUntouched, kLAlt | kEntry},
        {'4', Down, kUntouched, kLAlt | kEntry},
        {'5', Down, kUntouched, kLAlt | kEntry},
        {'6', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 12345, 0},
    });
}

TEST_F(CharsTest, AltNumberHasNoRangeLimit)
{
    // 99999 is 0x1869F, more than 16 bits hold, and it is delivered whole in the 32-bit slot.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {'9', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 99999, 0},
    });
}

TEST_F(CharsTest, AltNumberOtherKeyAfterADigitIsSwallowed)
{
    // After the first digit the entry holds on to other keys: Q gives no character and 12 still
    // arrives.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'1', Down, kUntouched, kLAlt | kEntry},
        {'2', Down, kUntouched, kLAlt | kEntry},
        {'Q', Down, kUntouched, kLAlt | kEntry},
        {'Q', Up, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 12, 0},
    });
}

TEST_F(CharsTest, AltNumberOtherKeyBeforeADigitClosesTheEntry)
{
    // Q comes while no digit is in, so it is typed and the entry closes; 6 and 5 are then ordinary
    // keys although Alt is still down.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'Q', Down, 'q', kLAlt},
        {'Q', Up, kUntouched, kLAlt | kNoChar},
        {'6', Down, '6', kLAlt},
        {'5', Down, '5', kLAlt},
        {VK_LMENU, Up, kUntouched, kNoChar},
    });
}

TEST_F(CharsTest, AltNumberCtrlAfterAltClosesTheEntry)
{
    // Ctrl arrives before any digit and closes the entry, leaving the two modifiers to act as
    // AltGr: '2' gives '@' and '5' has no character there.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {VK_LCONTROL, Down, kNone, kLAlt | kLCtrl | kNoChar},
        {'2', Down, '@', kLAlt | kLCtrl},
        {'5', Down, kNone, kLAlt | kLCtrl | kNoChar},
        {VK_LMENU, Up, kUntouched, kLCtrl | kNoChar},
    });
}

TEST_F(CharsTest, AltNumberNumPadDigitsAndRightAlt)
{
    Run({
        {VK_RMENU, Down, kNone, kRAlt | kNoChar},
        {VK_NUMPAD0 + 6, Down, kUntouched, kRAlt | kEntry},
        {VK_NUMPAD0 + 5, Down, kUntouched, kRAlt | kEntry},
        {VK_RMENU, Up, 65, 0},
    });
}

TEST_F(CharsTest, AltNumberRepeatsOfAltKeepTheEntryAndRepeatsOfDigitsCount)
{
    // The repeat of Alt neither empties the entry nor ends it, and the repeat of 6 is stored like
    // a new press: 6 * 10 + 6 = 66.
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'6', Down, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Again, kUntouched, kLAlt | kEntry},
        {'6', Again, kUntouched, kLAlt | kEntry},
        {VK_LMENU, Up, 66, 0},
    });
}

class AltNumberBlockedTest : public CharsTest,
                             public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(AltNumberBlockedTest, AltPressedWhileHeldOpensNoEntry)
{
    Send(GetParam(), Down);
    Send(VK_LMENU, Down);
    EXPECT_EQ(info.entryActive, 0u);
    // Two digits are sent so that an entry, had one opened, would be long enough to deliver 65 at
    // the release.
    Send('6', Down);
    Send('5', Down);
    EXPECT_EQ(info.digitsTyped, 0u);

    Outcome altUp = Send(VK_LMENU, Up);
    EXPECT_EQ(altUp.character, kUntouched);
    // The mask drops the flags of the held key, which differ from case to case, and keeps the
    // no-character and entry bits; the entry bit must be clear.
    EXPECT_EQ(altUp.shiftState & kEntry, kNoChar);
}

INSTANTIATE_TEST_SUITE_P(Keys, AltNumberBlockedTest,
                         ::testing::Values(VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LWIN,
                                           VK_RWIN));

TEST_F(CharsTest, AltNumberWithShiftHeldTypesTheShiftedKey)
{
    // With no entry open the digit goes through the Shift column and gives '&'; Alt adds its flags
    // to the word and does not change the column.
    Run({
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_LMENU, Down, kNone, kLShift | kLAlt | kNoChar},
        {'6', Down, '&', kLShift | kLAlt},
        {VK_LMENU, Up, kUntouched, kLShift | kNoChar},
    });
}

}  // namespace
}  // namespace kbd::test
