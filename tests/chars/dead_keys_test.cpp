// Dead keys in the Nordic layout: the key 0xDB gives the acute accent and
// with Shift the grave accent, the key 0xBA the diaeresis and with Shift the
// circumflex; the key 0xBF gives the tilde under the AltGr lock.
#include "chars_fixture.h"

namespace kbd::test {
namespace {

// These name the accent that the key gives without Shift. Where a step has Shift down, the same
// constant produces the grave or the circumflex.
constexpr std::uint32_t ACUTE = VK_OEM_4;
constexpr std::uint32_t DIAERESIS = VK_OEM_1;
constexpr std::uint32_t TILDE = VK_OEM_2;  // under the AltGr lock

using DeadKeyTest = CharsTest;
using enum Accent;

// Follows the accent through its states. Its own release leaves it Pending, the next press makes
// it Composing, and the release after that returns it to Idle, so a second 'E' is plain again.
TEST_F(DeadKeyTest, AccentWaitsForTheNextPressAndEndsAtItsRelease)
{
    Run({
        {ACUTE, Down, kNone, kNoChar, Pending},
        {ACUTE, Up, kUntouched, kNoChar, Pending},
        {'E', Down, 0xE9, 0, Composing},  // é
        {'E', Up, kUntouched, kNoChar, Idle},
        {'E', Down, 'e', 0, Idle},
    });
}

TEST_F(DeadKeyTest, GraveWithShiftedLetter)
{
    Run({
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {ACUTE, Down, kNone, kLShift | kNoChar, Pending},
        {ACUTE, Up, kUntouched, kLShift | kNoChar, Pending},
        {'E', Down, 0xC8, kLShift},  // È
    });
}

// Caps Lock is tapped before the accent, because pressing it afterwards would use the accent up.
// It leaves the accent itself alone: the key still gives the acute. In the second half Shift goes
// down only after the accent key, since earlier it would have selected the grave.
TEST_F(DeadKeyTest, CapsLockActsOnTheComposedLetter)
{
    Tap(VK_CAPITAL);
    Run({
        {ACUTE, Down, kNone, kCaps | kNoChar},
        {'E', Down, 0xC9, kCaps},  // É
        {'E', Up, kUntouched, kCaps | kNoChar, Idle},
        {ACUTE, Down, kNone, kCaps | kNoChar, Pending},
        {VK_RSHIFT, Down, kNone, kCaps | kRShift | kNoChar, Pending},
        {'E', Down, 0xE9, kCaps | kRShift},  // é: Caps Lock and Shift cancel
    });
}

// Ÿ cannot be reached by the usual step of 0x20 between cases: é 0xE9 becomes É 0xC9, but ÿ 0xFF
// would land on 0xDF, which is ß. Its code is 0x0178, outside the one-byte range.
TEST_F(DeadKeyTest, CapsLockInvertsTheCaseOfEveryBaseKey)
{
    Tap(VK_CAPITAL);
    Run({
        {DIAERESIS, Down, kNone, kCaps | kNoChar, Pending}, {'Y', Down, 0x0178, kCaps},  // Ÿ
    });
}

// Space takes part as a base key, so it uses the accent up like a letter does, and its release
// ends the composition.
TEST_F(DeadKeyTest, SpaceGivesTheAccentItself)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {VK_SPACE, Down, 0xB4, 0},  // ´
        {VK_SPACE, Up, kUntouched, kNoChar, Idle},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {DIAERESIS, Down, kNone, kLShift | kNoChar},  // circumflex
        {VK_SPACE, Down, '^', kLShift},
    });
}

// 'B' does not fall back to a plain b. The press still counts as the composing one, so the accent
// is gone after its release.
TEST_F(DeadKeyTest, KeyWithoutARecordGivesNothingAtAll)
{
    Run({
        {ACUTE, Down, kNone, kNoChar, Pending},
        {'B', Down, kNone, kNoChar, Composing},
        {'B', Up, kUntouched, kNoChar, Idle},
    });
}

// 'N' does compose with the tilde, but not with these two accents. The outcome is the same as for
// a key without a record.
TEST_F(DeadKeyTest, PairThatDoesNotComposeGivesNothing)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {'N', Down, kNone, kNoChar, Composing},
        {'N', Up, kUntouched, kNoChar, Idle},
        {DIAERESIS, Down, kNone, kNoChar},
        {'N', Down, kNone, kNoChar},
    });
}

// The compose table's mark for "no composition" is also the code of ÿ; for
// y with the diaeresis that code is delivered as the character it is.
TEST_F(DeadKeyTest, LowerCaseYWithDiaeresisIsDelivered)
{
    // ÿ has the same code as the driver's no-character value, so the flags tell them apart: the
    // delivered ÿ has no kNoChar. Shift is released before 'Y' where a lower-case letter is
    // wanted, which a pending accent survives.
    Run({
        {DIAERESIS, Down, kNone, kNoChar, Pending},
        {DIAERESIS, Up, kUntouched, kNoChar, Pending},
        {'Y', Down, 0xFF, 0, Composing},  // ÿ
        {'Y', Up, kUntouched, kNoChar, Idle},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {DIAERESIS, Down, kNone, kLShift | kNoChar},  // circumflex
        {VK_LSHIFT, Up, kUntouched, kNoChar, Pending},
        {'Y', Down, kNone, kNoChar},  // the circumflex's 0x00FF still means none
        {'Y', Up, kUntouched, kNoChar},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {ACUTE, Down, kNone, kLShift | kNoChar},  // grave
        {VK_LSHIFT, Up, kUntouched, kNoChar},
        {'Y', Down, kNone, kNoChar},
        {'Y', Up, kUntouched, kNoChar},
        {DIAERESIS, Down, kNone, kNoChar},
        {VK_RSHIFT, Down, kNone, kRShift | kNoChar},
        {'Y', Down, 0x0178, kRShift},  // Ÿ
    });
}

// The second press is treated as the base key of the first. It composes to nothing and its release
// ends the accent, so the following 'E' is plain.
TEST_F(DeadKeyTest, SecondAccentDoesNotReplaceTheFirst)
{
    Run({
        {ACUTE, Down, kNone, kNoChar, Pending},
        {ACUTE, Up, kUntouched, kNoChar, Pending},
        {ACUTE, Down, kNone, kNoChar, Composing},
        {ACUTE, Up, kUntouched, kNoChar, Idle},
        {'E', Down, 'e', 0},
    });
}

// Shift is exempt from using the accent up, on press and release alike; otherwise no capital could
// follow an unshifted accent. The accent was chosen at its own press, so a later Shift changes
// only the letter, giving É and not È.
TEST_F(DeadKeyTest, ShiftLeavesTheAccentPending)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar, Pending},
        {VK_LSHIFT, Up, kUntouched, kNoChar, Pending},
        {'E', Down, 0xE9, 0},  // é
        {'E', Up, kUntouched, kNoChar, Idle},
        {ACUTE, Down, kNone, kNoChar},
        {VK_RSHIFT, Down, kNone, kRShift | kNoChar, Pending},
        {'E', Down, 0xC9, kRShift},  // É
    });
}

// Unlike Shift, Caps Lock counts as the next press. The accent ends at its release, and 'E' then
// comes out as a plain capital.
TEST_F(DeadKeyTest, CapsLockUsesTheAccentUp)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {VK_CAPITAL, Down, kNone, kCaps | kNoChar, Composing},
        {VK_CAPITAL, Up, kUntouched, kCaps | kNoChar, Idle},
        {'E', Down, 'E', kCaps},
    });
}

TEST_F(DeadKeyTest, CtrlAndEnterUseTheAccentUp)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {VK_RETURN, Down, kNone, kNoChar, Composing},
        {VK_RETURN, Up, kUntouched, kNoChar, Idle},
        {ACUTE, Down, kNone, kNoChar},
        {VK_LCONTROL, Down, kNone, kLCtrl | kNoChar, Composing},
        {VK_LCONTROL, Up, kUntouched, kNoChar, Idle},
        {'E', Down, 'e', 0},
    });
}

// The composition ends at the first release of any key, not at the first letter. Auto-repeats of
// 'E' and an overlapping 'A' are therefore all accented, and the release of 'E' ends it for 'A' as
// well.
TEST_F(DeadKeyTest, EveryPressBeforeTheNextReleaseComposes)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {ACUTE, Up, kUntouched, kNoChar},
        {'E', Down, 0xE9, 0},
        {'E', Again, 0xE9, 0},
        {'E', Again, 0xE9, 0},
        {'A', Down, 0xE1, 0},  // á
        {'E', Up, kUntouched, kNoChar, Idle},
        {'A', Up, kUntouched, kNoChar, Idle},
        {'A', Down, 'a', 0},
    });
}

// The overlay answers before the dead-key step, so the digit comes out unchanged and the accent is
// still there for 'E'.
TEST_F(DeadKeyTest, OverlayDigitsPassAPendingAccent)
{
    translation.numOverlay.store(1);
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {ACUTE, Up, kUntouched, kNoChar},
        {VK_NUMPAD0 + 7, Down, '7', 0, Pending},
        {'E', Down, 0xE9, 0, Composing},
    });
}

// 'N' has no lock record, so ñ can appear only because a pending accent is handled before the
// lock. Once the accent is used up, the same key gives nothing.
TEST_F(DeadKeyTest, TildeUnderTheAltGrLockComposesBeforeTheLock)
{
    translation.altGrLock.store(1);
    Run({
        {TILDE, Down, kNone, kNoChar, Pending},
        {TILDE, Up, kUntouched, kNoChar, Pending},
        {'N', Down, 0xF1, 0},  // ñ
        {'N', Up, kUntouched, kNoChar, Idle},
        {'N', Down, kNone, kNoChar},  // no lock record
    });
}

// The Alt press uses the accent up, and the release of '6' ends the composition without disturbing
// the number entry. The digits write no character; releasing Alt delivers 6 * 10 + 5 = 65, which
// is 'A'.
TEST_F(DeadKeyTest, AltPressUsesTheAccentUpAndTheEntryStillWorks)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {ACUTE, Up, kUntouched, kNoChar},
        {VK_LMENU, Down, kNone, kLAlt | kNoChar, Composing},
        {'6', Down, kUntouched, kLAlt | kEntry, Composing},
        {'6', Up, kUntouched, kLAlt | kEntry, Idle},
        {'5', Down, kUntouched, kLAlt | kEntry, Idle},
        {VK_LMENU, Up, 65, 0, Idle},
    });
}

TEST_F(DeadKeyTest, AccentIndexOutlivesTheComposition)
{
    Run({
        {ACUTE, Down, kNone, kNoChar},
        {'E', Down, 0xE9, 0},
        {'E', Up, kUntouched, kNoChar, Idle},
    });
    // Ending a composition clears the state flags but leaves the index bits, so an index alone
    // does not mean that an accent is waiting.
    EXPECT_EQ(AccentIndex(), 2u);
}

// Calls the detector directly. A refusal must leave the shared word as the reset left it, while
// recognising '^' (0x5E) both stores its index, 3, and marks the accent pending.
TEST_F(DeadKeyTest, NoCharacterIsNeverDead)
{
    EXPECT_FALSE(DetectDeadKey(kNoCharacter));
    EXPECT_FALSE(DetectDeadKey('e'));
    EXPECT_EQ(AccentIndex(), 0u);
    EXPECT_EQ(CurrentAccent(), Idle);

    EXPECT_TRUE(DetectDeadKey(0x5E));
    EXPECT_EQ(AccentIndex(), 3u);
    EXPECT_EQ(CurrentAccent(), Pending);
}

TEST_F(DeadKeyTest, ReleaseOfAMerelyPendingAccentChangesNothing)
{
    // Pending without the started flag is the state before any base key has been pressed.
    // EndComposition must leave both the flag and the index alone then, or the accent would be
    // lost before it could compose.
    deadKeys.word.store(kDeadKeyPending | 5);
    EndComposition();
    EXPECT_EQ(CurrentAccent(), Pending);
    EXPECT_EQ(AccentIndex(), 5u);
}

}  // namespace
}  // namespace kbd::test
