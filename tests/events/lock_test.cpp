// The AltGr lock, the numeric overlay and Caps Lock under the lock.
#include <gtest/gtest.h>

#include "events/events.h"
#include "host/host.h"
#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

TEST(AltGrLock, Transitions)
{
    RunSequences({
        {"held, used, released: off",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(kLockKey, {}),
             Down('2', {Press('2', S('2'))}),
             Up('2', {Release('2', S('2'))}),
             Up(kLockKey, {}, {kLockOff}),
             Down('3', {Press('3', S('3'))}),
             Up('3', {Release('3', S('3'))}),
         }},
        {"tapped: one-shot, ends after the next release's events",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down('2', {Press('2', S('2'))}),
             Up('2', {Release('2', S('2'))}, {kLockOff}),
             Down('3', {Press('3', S('3'))}),
             Up('3', {Release('3', S('3'))}),
         }},
        {"a key pressed while the lock key is held does not use the lock up",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down('2', {Press('2', S('2'))}),
             Up(kLockKey, {}),
             Up('2', {Release('2', S('2'))}, {kLockOff}),
         }},
        {"one-shot ended by a Shift key pressed before the tap",
         {
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Up(VK_LSHIFT, {Release(Special(VK_LSHIFT), S(VK_LSHIFT))}, {kLockOff}),
         }},
        {"tapped twice: re-held, then off at its release",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down(kLockKey, {}),
             Down(kLockKey, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down('2', {Press('2', S('2'))}),
             Up('2', {Release('2', S('2'))}),
         }},
        {"re-held, another key released: off twice in a row",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down(kLockKey, {}),
             Down('2', {Press('2', S('2'))}),
             Up('2', {Release('2', S('2'))}, {kLockOff}),
             Up(kLockKey, {}, {kLockOff}),
             Down(kLockKey, {}, {kLockOn}),
         }},
        {"left Ctrl under a one-shot lock ends it at its release",
         {
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
             Up(VK_LCONTROL, {}, {kLockOff}),
         }},
    });
}

TEST_F(TranslationTest, AltGrLockStateFollowsTheMachine)
{
    using kbd::translation;
    // The press that turns the lock on is marked, so that its release can tell a tap from the end
    // of a second hold.
    RunSteps({Down(kLockKey, {}, {kLockOn})});
    EXPECT_EQ(translation.altGrLock.load(), 1u);
    EXPECT_EQ(translation.lockKeyHeld, 1u);
    EXPECT_EQ(translation.lockSetByPress, 1u);

    // No other key was released in between, so the lock survives as a one-shot.
    RunSteps({Up(kLockKey, {})});
    EXPECT_EQ(translation.altGrLock.load(), 1u);
    EXPECT_EQ(translation.lockKeyHeld, 0u);
    EXPECT_EQ(translation.lockOneShot, 1u);

    // The lock was already on, so this press does not count as the one that set it. The one-shot
    // mark stays until a release uses it.
    RunSteps({Down(kLockKey, {})});
    EXPECT_EQ(translation.lockSetByPress, 0u);
    EXPECT_EQ(translation.lockOneShot, 1u);

    // 'A' was never pressed: any such release ends a one-shot lock, with or without a matching
    // press. The lock key still counts as held afterwards, which explains the second off report in
    // the re-held sequence above.
    RunSteps({Up('A', {Release('A', S('A'))}, {kLockOff})});
    EXPECT_EQ(translation.altGrLock.load(), 0u);
    EXPECT_EQ(translation.lockOneShot, 0u);
    EXPECT_EQ(translation.lockKeyHeld, 1u);
}

TEST(AltGrLock, CapsLockUnderTheLock)
{
    RunSequences({
        {"left Shift alone makes Caps Lock, right Shift does not",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}, {kCapsOn}),
             Down(VK_LSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}),
             Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL))}),
             Down(VK_RSHIFT, {Press(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Up(VK_RSHIFT, {Release(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Down(VK_LSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}, {kCapsOff}),
             Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL))}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
         }},
    });
}

TEST(NumOverlay, ToggledByLeftCtrlUnderTheLock)
{
    RunSequences({
        {"on, repeats nothing, off",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))},
                  {kOverlayOff}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Up(VK_LCONTROL, {Release(VK_LCONTROL, S(VK_LCONTROL))}),
         }},
        {"the overlay outlives the lock; overlay keys give numeric-pad keys",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down('J', {Press(Pad(1), S(Pad(1)))}),
             Down('J', {Press(Pad(1), S(Pad(1)))}),
             Up('J', {Release(Pad(1), S(Pad(1)))}),
             Down('7', {Press(Pad(7), S(Pad(7)))}),
             Up('7', {Release(Pad(7), S(Pad(7)))}),
             Down(VK_OEM_COMMA, {Press(VK_DECIMAL, S(VK_DECIMAL))}),
             Up(VK_OEM_COMMA, {Release(VK_DECIMAL, S(VK_DECIMAL))}),
             Down(VK_OEM_3, {Press(VK_SUBTRACT, S(VK_SUBTRACT))}),
             Up(VK_OEM_3, {Release(VK_SUBTRACT, S(VK_SUBTRACT))}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
         }},
        {"toggled between press and release: the release follows the overlay",
         {
             Down('J', {Press('J', S('J'))}),
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
             Up('J', {Release(Pad(1), S(Pad(1)))}),
             Down('K', {Press(Pad(2), S(Pad(2)))}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))},
                  {kOverlayOff}),
             Up('K', {Release('K', S('K'))}),
         }},
        {"the lock ends while the toggling Ctrl is held: the next toggle is lost",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
             Up(kLockKey, {}, {kLockOff}),
             Up(VK_LCONTROL, {Release(VK_LCONTROL, S(VK_LCONTROL))}),
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))},
                  {kOverlayOff}),
         }},
        {"left Ctrl released under the lock stays held: no display hot key",
         {
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Down(kLockKey, {}, {kLockOn}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_COMMA, {Press(VK_OEM_COMMA, S(VK_OEM_COMMA))}),
             Up(VK_OEM_COMMA,
                {Release(VK_OEM_COMMA, S(VK_OEM_COMMA)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Up(VK_LCONTROL, {Release(VK_LCONTROL, S(VK_LCONTROL))}),
             Down(
                 VK_OEM_COMMA, {Press(kNoKey, 0)},
                 {EffectEscape(kEscapeSetting1, 0, 0, 1), EffectEscape(kEscapeSetting1, 1, -4, 1)}),
         }},
    });
}

// The sixteen keys of the embedded keypad, row by row, and what each gives.
struct PadKey {
    std::uint32_t key, pad;
};
// clang-format off
constexpr PadKey kKeypad[] = {
    {'7', Pad(7)}, {'8', Pad(8)},              {'9', Pad(9)},                 {'0', VK_DIVIDE},
    {'U', Pad(4)}, {'I', Pad(5)},              {'O', Pad(6)},                 {'P', VK_MULTIPLY},
    {'J', Pad(1)}, {'K', Pad(2)},              {'L', Pad(3)},                 {VK_OEM_3, VK_SUBTRACT},
    {'M', Pad(0)}, {VK_OEM_COMMA, VK_DECIMAL}, {VK_OEM_PERIOD, VK_SEPARATOR}, {VK_OEM_MINUS, VK_ADD},
};
// clang-format on

TEST_F(TranslationTest, OverlayKeysOfTheWholeTable)
{
    RunSteps({
        Down(kLockKey, {}, {kLockOn}),
        Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}, {kOverlayOn}),
    });
    for (const PadKey& entry : kKeypad) {
        SCOPED_TRACE(entry.key);
        RunSteps({
            Down(entry.key, {Press(entry.pad, S(entry.pad))}),
            Up(entry.key, {Release(entry.pad, S(entry.pad))}),
        });
    }
}

// With "QZU1:" gone, every mode still changes and the events stay the same.
TEST_F(TranslationTest, ModesChangeWithoutTheUtilityDevice)
{
    using kbd::translation;
    host::TheHandheld().utility.SetPresent(false);
    RunSteps({
        Down(kLockKey, {}),
        Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))}),
        Down(VK_LSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}),
    });
    EXPECT_EQ(translation.altGrLock.load(), 1u);
    EXPECT_EQ(translation.numOverlay.load(), 1u);
    EXPECT_EQ(translation.capsLockOn, 1u);

    RunSteps({
        Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL))}),
        Up(VK_LCONTROL, {}),
        Up(kLockKey, {}),
    });
    EXPECT_EQ(translation.altGrLock.load(), 0u);
    EXPECT_EQ(translation.numOverlay.load(), 1u);
    EXPECT_EQ(translation.capsLockOn, 1u);
}

}  // namespace
}  // namespace evtest
