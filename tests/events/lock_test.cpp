// The AltGr lock, the numeric overlay and Caps Lock under the lock.
#include <gtest/gtest.h>

#include "events/events.h"
#include "host/host.h"
#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

constexpr std::uint32_t kLockKey = 0x79;

// Mode 0x69 reports the lock, 0x6B the overlay and 0x64 Caps Lock. A mode line is expected where
// the driver reports a mode, so repeats that change nothing have an empty list.
const std::string kLockOn = EffectMode(0x69, true);
const std::string kLockOff = EffectMode(0x69, false);
const std::string kOverlayOn = EffectMode(0x6B, true);
const std::string kOverlayOff = EffectMode(0x6B, false);
const std::string kCapsOn = EffectMode(0x64, true);
const std::string kCapsOff = EffectMode(0x64, false);

TEST(AltGrLock, Transitions)
{
    // The release of another key uses the lock up, not its press. If that happens while the lock
    // key is held, the lock ends with the lock key; otherwise the lock key's release leaves a
    // one-shot lock, and the next release ends it. A second press of the lock key reports nothing,
    // and its release turns the lock off. In the re-held case the other key's release has already
    // ended the lock, yet the lock key's own release reports off a second time.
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
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(kLockKey, {}, {kLockOn}),
             Up(kLockKey, {}),
             Up(VK_LSHIFT, {Release(0x020000A0, S(0xA0))}, {kLockOff}),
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
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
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
    // The mode changes at the first press, on and then off at the next one; the repeat sends the
    // key event 0x14 without a report. Right Shift under the same lock stays an ordinary Shift.
    // Those releases have used the lock up, so it ends with the lock key, and left Shift is Shift
    // again.
    RunSequences({
        {"left Shift alone makes Caps Lock, right Shift does not",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LSHIFT, {Press(0x02000014, S(0x14))}, {kCapsOn}),
             Down(VK_LSHIFT, {Press(0x02000014, S(0x14))}),
             Up(VK_LSHIFT, {Release(0x02000014, S(0x14))}),
             Down(VK_RSHIFT, {Press(0x020000A1, S(0xA1))}),
             Up(VK_RSHIFT, {Release(0x020000A1, S(0xA1))}),
             Down(VK_LSHIFT, {Press(0x02000014, S(0x14))}, {kCapsOff}),
             Up(VK_LSHIFT, {Release(0x02000014, S(0x14))}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
         }},
    });
}

TEST(NumOverlay, ToggledByLeftCtrlUnderTheLock)
{
    // Toggling sends one event, a press of 0x90 for on and a release of it for off, and Ctrl's own
    // release under the lock sends none. Releases look the overlay up anew: J pressed as itself is
    // released as 0x61 once the overlay is on. Since the driver does not clear Ctrl's held state
    // under the lock, Alt with comma later counts as Ctrl and Alt, until a release outside the
    // lock clears it. In the lost-toggle case, Ctrl must likewise be released once more before it
    // toggles again.
    RunSequences({
        {"on, repeats nothing, off",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(0x03000090, S(0x90))}, {kOverlayOff}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Up(VK_LCONTROL, {Release(0xA2, S(0xA2))}),
         }},
        {"the overlay outlives the lock; overlay keys give numeric-pad keys",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down('J', {Press(0x61, S(0x61))}),
             Down('J', {Press(0x61, S(0x61))}),
             Up('J', {Release(0x61, S(0x61))}),
             Down('7', {Press(0x67, S(0x67))}),
             Up('7', {Release(0x67, S(0x67))}),
             Down(VK_OEM_COMMA, {Press(0x6E, S(0x6E))}),
             Up(VK_OEM_COMMA, {Release(0x6E, S(0x6E))}),
             Down(VK_OEM_3, {Press(0x6D, S(0x6D))}),
             Up(VK_OEM_3, {Release(0x6D, S(0x6D))}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
         }},
        {"toggled between press and release: the release follows the overlay",
         {
             Down('J', {Press('J', S('J'))}),
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
             Up('J', {Release(0x61, S(0x61))}),
             Down('K', {Press(0x62, S(0x62))}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(0x03000090, S(0x90))}, {kOverlayOff}),
             Up('K', {Release('K', S('K'))}),
         }},
        {"the lock ends while the toggling Ctrl is held: the next toggle is lost",
         {
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
             Up(kLockKey, {}, {kLockOff}),
             Up(VK_LCONTROL, {Release(0xA2, S(0xA2))}),
             Down(kLockKey, {}, {kLockOn}),
             Down(VK_LCONTROL, {}),
             Up(VK_LCONTROL, {}),
             Down(VK_LCONTROL, {Release(0x03000090, S(0x90))}, {kOverlayOff}),
         }},
        {"left Ctrl released under the lock stays held: no display hot key",
         {
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Down(kLockKey, {}, {kLockOn}),
             Up(VK_LCONTROL, {}),
             Up(kLockKey, {}, {kLockOff}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_OEM_COMMA, {Press(VK_OEM_COMMA, S(VK_OEM_COMMA))}),
             Up(VK_OEM_COMMA, {Release(VK_OEM_COMMA, S(VK_OEM_COMMA)), Press(0x010000A4, S(0xA4))}),
             Up(VK_LCONTROL, {Release(0xA2, S(0xA2))}),
             Down(VK_OEM_COMMA, {Press(0xFF, 0)},
                  {EffectEscape(0xC0230004, 0, 0, 1), EffectEscape(0xC0230004, 1, -4, 1)}),
         }},
    });
}

TEST_F(TranslationTest, OverlayKeysOfTheWholeTable)
{
    // The sixteen keys of the embedded keypad, row by row.
    struct {
        // The key as pressed and the code expected in its place while the overlay is on.
        std::uint32_t key, pad;
    } const keypad[] = {
        {'7', 0x67}, {'8', 0x68},          {'9', 0x69},           {'0', 0x6F},
        {'U', 0x64}, {'I', 0x65},          {'O', 0x66},           {'P', 0x6A},
        {'J', 0x61}, {'K', 0x62},          {'L', 0x63},           {VK_OEM_3, 0x6D},
        {'M', 0x60}, {VK_OEM_COMMA, 0x6E}, {VK_OEM_PERIOD, 0x6C}, {VK_OEM_MINUS, 0x6B},
    };
    // Neither key is released, so the whole table runs with the lock key held. Releases of the
    // keypad keys then mark the lock as used but do not end it, and no mode line is due in the
    // loop.
    RunSteps({
        Down(kLockKey, {}, {kLockOn}),
        Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {kOverlayOn}),
    });
    for (const auto& entry : keypad) {
        SCOPED_TRACE(entry.key);
        // Press and release must both be translated; a release under the original code would leave
        // the pad key down for the receiver.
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
    // These steps list no effects, so any mode line in the trace fails them. The key events equal
    // those with the device present.
    RunSteps({
        Down(kLockKey, {}),
        Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}),
        Down(VK_LSHIFT, {Press(0x02000014, S(0x14))}),
    });
    // The driver's own state is checked directly, because without the device no report shows that
    // the modes changed.
    EXPECT_EQ(translation.altGrLock.load(), 1u);
    EXPECT_EQ(translation.numOverlay.load(), 1u);
    EXPECT_EQ(translation.capsLockOn, 1u);

    // Shift and Ctrl go up first and use the lock up, so the lock key's release ends it instead of
    // leaving a one-shot. The overlay and Caps Lock do not depend on the lock and stay on.
    RunSteps({
        Up(VK_LSHIFT, {Release(0x02000014, S(0x14))}),
        Up(VK_LCONTROL, {}),
        Up(kLockKey, {}),
    });
    EXPECT_EQ(translation.altGrLock.load(), 0u);
    EXPECT_EQ(translation.numOverlay.load(), 1u);
    EXPECT_EQ(translation.capsLockOn, 1u);
}

}  // namespace
}  // namespace evtest
