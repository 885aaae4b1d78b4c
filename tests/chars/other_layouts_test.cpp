// What the Brazilian Portuguese and Latin American Spanish deliverables do
// differently in character translation: no letter switch, so the registry is
// never opened, and their own accents.
#include "chars_fixture.h"

namespace kbd::test {
namespace {

#if defined(KBD_TEST_LAYOUT_BRAZIL)
// The character an unshifted VK_OEM_3 must give in this build. One of the two layout macros has to
// be defined, or the test below does not compile.
constexpr std::uint32_t kOem3Letter = 0x27;  // '
#elif defined(KBD_TEST_LAYOUT_LATAM)
constexpr std::uint32_t kOem3Letter = 0xF1;  // ñ
#endif

// Stores 1 as the switch value in the emulated registry. A result of 0 from ReadLetterSwitch can
// then not have been read from there.
class NoLetterSwitchTest : public CharsTest {
protected:
    void SetUp() override
    {
        CharsTest::SetUp();
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                              "NRDkbswitch", 1);
    }
};

// Presses both letter keys in each column: plain, Shift, Shift with Ctrl and Alt, and under the
// AltGr lock. The modifiers are not released, so they add up. The open count is compared with a
// starting value, so opens made during set-up do not matter.
TEST_F(NoLetterSwitchTest, RegistryIsNeverOpened)
{
    std::uint32_t opened = host::TheHandheld().registry.OpenCount();
    EXPECT_EQ(Press(VK_OEM_3), kOem3Letter);
    Press(VK_OEM_7);
    Send(VK_LSHIFT, Down);
    Press(VK_OEM_3);
    Press(VK_OEM_7);
    Send(VK_LCONTROL, Down);
    Send(VK_LMENU, Down);
    Press(VK_OEM_3);
    Press(VK_OEM_7);
    translation.altGrLock.store(1);
    Press(VK_OEM_3);
    Press(VK_OEM_7);
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened);
    EXPECT_EQ(ReadLetterSwitch(), 0u);
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened);
}

#if defined(KBD_TEST_LAYOUT_BRAZIL)

// The accent must outlive the release of Shift, which comes between the dead key and the letter.
TEST_F(CharsTest, DiaeresisOnShiftSix)
{
    Run({
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {'6', Down, kNone, kLShift | kNoChar, Accent::Pending},
        {VK_LSHIFT, Up, kUntouched, kNoChar},
        {'U', Down, 0xFC, 0},  // ü
    });
}

// Shift selects the accent on VK_OEM_7: tilde without it, circumflex with it. The letter's own
// case still follows Shift, hence the capital in the second half.
TEST_F(CharsTest, TildeAndCircumflexOnOneKey)
{
    Run({
        {VK_OEM_7, Down, kNone, kNoChar, Accent::Pending},
        {'A', Down, 0xE3, 0},  // ã
        {'A', Up, kUntouched, kNoChar, Accent::Idle},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_OEM_7, Down, kNone, kLShift | kNoChar, Accent::Pending},
        {'O', Down, 0xD4, kLShift},  // Ô
    });
}

#elif defined(KBD_TEST_LAYOUT_LATAM)

// Only this layout's tilde is U+02DC; the plain tilde of its AltGr column is
// an ordinary character.
TEST_F(CharsTest, SmallTildeUnderTheAltGrLockIsDead)
{
    // The lock stays on for every row and adds no flag to the state. Space after the dead key
    // gives the plain tilde 0x7E, the same character that VK_OEM_PLUS types directly with no
    // accent pending.
    translation.altGrLock.store(1);
    Run({
        {'4', Down, kNone, kNoChar, Accent::Pending},
        {'N', Down, 0xF1, 0},  // ñ
        {'N', Up, kUntouched, kNoChar, Accent::Idle},
        {'4', Down, kNone, kNoChar, Accent::Pending},
        {VK_SPACE, Down, 0x7E, 0},
        {VK_SPACE, Up, kUntouched, kNoChar, Accent::Idle},
        {VK_OEM_PLUS, Down, 0x7E, 0, Accent::Idle},
    });
}

// Shift selects the accent on VK_OEM_1: acute without it, diaeresis with it. Releasing Shift
// before U leaves the accent pending and makes the letter small.
TEST_F(CharsTest, AcuteAndDiaeresisOnOneKey)
{
    Run({
        {VK_OEM_1, Down, kNone, kNoChar, Accent::Pending},
        {'E', Down, 0xE9, 0},  // é
        {'E', Up, kUntouched, kNoChar, Accent::Idle},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_OEM_1, Down, kNone, kLShift | kNoChar, Accent::Pending},
        {VK_LSHIFT, Up, kUntouched, kNoChar},
        {'U', Down, 0xFC, 0},  // ü
    });
}

#endif

}  // namespace
}  // namespace kbd::test
