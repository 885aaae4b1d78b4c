// Presses and releases of ordinary keys, modifiers and the substituted keys.
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

// The text a step expects when both Shift keys make Caps Lock and the recorded state turns on. It
// belongs only to the step that completes the pair: a Shift repeat afterwards sends 0x02000014
// again but leaves its effects list empty, so a repeat must not switch the mode a second time.
const std::string kCapsOn = EffectMode(0x64, true);
// Expected at the second Caps Lock after a reset. The state starts off, so the first pair of Shift
// keys in a sequence reports on and the next reports off.
const std::string kCapsOff = EffectMode(0x64, false);

// Pins the word of each plain key. Modifier presses and their repeats carry 0x02000000 above the
// virtual key. The releases differ: Ctrl, Alt and Windows keys go up with the bare key, such as
// 0xA2, while a Shift goes up with the word it was pressed with, such as 0x020000A0.
TEST(KeyEvents, OrdinaryKeysAndShift)
{
    // Every sequence starts from load-time state, so keys left down by one cannot reach the next.
    // The last sequence depends on that: nothing has been recorded as sent yet, so releases of
    // Shift, an arrow and Backspace all deliver word 0 with the scan code of entry 0. In the
    // masking case 0x141 keeps its low byte 0x41, which is 'A', for press and release alike.
    RunSequences({
        {"ordinary key",
         {
             Down('A', {Press('A', S('A'))}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
         }},
        {"a key whose entry has no virtual key",
         {
             Down(0, {Press(0, S(0))}),
             Up(0, {Release(0, S(0))}),
         }},
        {"only bits 0-7 of the virtual key count",
         {
             Down(0x141, {Press('A', S('A'))}),
             Up(0x141, {Release('A', S('A'))}),
         }},
        {"left Shift alone, held",
         {
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Up(VK_LSHIFT, {Release(0x020000A0, S(0xA0))}),
         }},
        {"right Shift alone",
         {
             Down(VK_RSHIFT, {Press(0x020000A1, S(0xA1))}),
             Up(VK_RSHIFT, {Release(0x020000A1, S(0xA1))}),
         }},
        {"Ctrl, Alt and Windows keys, left and right",
         {
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Up(VK_LCONTROL, {Release(0xA2, S(0xA2))}),
             Down(VK_RCONTROL, {Press(0x020000A3, S(0xA3))}),
             Down(VK_RCONTROL, {Press(0x020000A3, S(0xA3))}),
             Up(VK_RCONTROL, {Release(0xA3, S(0xA3))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Up(VK_LMENU, {Release(0xA4, S(0xA4))}),
             Down(VK_RMENU, {Press(0x020000A5, S(0xA5))}),
             Up(VK_RMENU, {Release(0xA5, S(0xA5))}),
             Down(VK_LWIN, {Press(0x0200005B, S(0x5B))}),
             Up(VK_LWIN, {Release(0x5B, S(0x5B))}),
             Down(VK_RWIN, {Press(0x0200005C, S(0x5C))}),
             Up(VK_RWIN, {Release(0x5C, S(0x5C))}),
         }},
        {"a release without a press releases the unset sent field",
         {
             Up(VK_LSHIFT, {Release(0, S(0))}),
             Up(VK_RIGHT, {Release(0, S(0))}),
             Up(VK_BACK, {Release(0, S(0))}),
         }},
    });
}

// The second Shift to go down first releases the other one with its bare key, then presses 0x14.
// While both are held, a repeat of either sends 0x14 again. Letting go of either one releases 0x14
// and presses the Shift still held, now marked 0x01000000 instead of 0x02000000.
TEST(KeyEvents, CapsLockFromTheShiftKeys)
{
    // After the re-press the remaining Shift is repeated and released with its bare key:
    // 0x010000A1 is followed by 0xA1 on the repeat and on the release, not by 0x020000A1. In the
    // last sequence three Caps Lock presses report on, off and on; the third needs only a new left
    // press, because right Shift has stayed down since the second.
    RunSequences({
        {"right Shift while left Shift is held, then left released first",
         {
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_RSHIFT, {Release(0xA0, S(0xA0)), Press(0x02000014, S(0x14))}, {kCapsOn}),
             Down(VK_RSHIFT, {Press(0x02000014, S(0x14))}),
             Down(VK_LSHIFT, {Press(0x02000014, S(0x14))}),
             Up(VK_LSHIFT, {Release(0x02000014, S(0x14)), Press(0x010000A1, S(0xA1))}),
             Down(VK_RSHIFT, {Press(0xA1, S(0xA1))}),
             Up(VK_RSHIFT, {Release(0xA1, S(0xA1))}),
         }},
        {"left Shift while right Shift is held, then right released first",
         {
             Down(VK_RSHIFT, {Press(0x020000A1, S(0xA1))}),
             Down(VK_LSHIFT, {Release(0xA1, S(0xA1)), Press(0x02000014, S(0x14))}, {kCapsOn}),
             Up(VK_RSHIFT, {Release(0x02000014, S(0x14)), Press(0x010000A0, S(0xA0))}),
             Up(VK_LSHIFT, {Release(0xA0, S(0xA0))}),
         }},
        {"Caps Lock reports alternate with the driver's own state",
         {
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_RSHIFT, {Release(0xA0, S(0xA0)), Press(0x02000014, S(0x14))}, {kCapsOn}),
             Up(VK_RSHIFT, {Release(0x02000014, S(0x14)), Press(0x010000A0, S(0xA0))}),
             Up(VK_LSHIFT, {Release(0xA0, S(0xA0))}),
             Down(VK_RSHIFT, {Press(0x020000A1, S(0xA1))}),
             Down(VK_LSHIFT, {Release(0xA1, S(0xA1)), Press(0x02000014, S(0x14))}, {kCapsOff}),
             Up(VK_LSHIFT, {Release(0x02000014, S(0x14)), Press(0x010000A1, S(0xA1))}),
             // The re-pressed right Shift now makes Caps Lock with a new left press.
             Down(VK_LSHIFT, {Release(0xA1, S(0xA1)), Press(0x02000014, S(0x14))}, {kCapsOn}),
             Up(VK_LSHIFT, {Release(0x02000014, S(0x14)), Press(0x010000A1, S(0xA1))}),
             Up(VK_RSHIFT, {Release(0xA1, S(0xA1))}),
         }},
    });
}

// Backspace pressed with a Shift held is delivered as Delete: the Shift is released, then 0x2E
// pressed. The choice is made at the first press and kept for repeats and the release, whatever
// Shift does meanwhile. The re-press of Shift is decided separately, at the release of Backspace,
// from whether a Shift is held at that moment.
TEST(KeyEvents, ShiftBackspace)
{
    // The last two sequences separate the two decisions. With Shift let go first, the repeat is
    // still 0x2E and the release of Backspace presses no Shift. With Shift pressed later, the key
    // stays 0x08, yet its release still adds 0x010000A0, although that Shift was never released on
    // the way. Unlike after Caps Lock, the Shift itself is later released as 0x020000A0.
    RunSequences({
        {"Backspace while left Shift is held, and its repeat",
         {
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_BACK, {Release(0xA0, S(0xA0)), Press(0x2E, S(0x2E))}),
             Down(VK_BACK, {Press(0x2E, S(0x2E))}),
             Up(VK_BACK, {Release(0x2E, S(0x2E)), Press(0x010000A0, S(0xA0))}),
             Up(VK_LSHIFT, {Release(0x020000A0, S(0xA0))}),
         }},
        {"Backspace while right Shift is held",
         {
             Down(VK_RSHIFT, {Press(0x020000A1, S(0xA1))}),
             Down(VK_BACK, {Release(0xA1, S(0xA1)), Press(0x2E, S(0x2E))}),
             Up(VK_BACK, {Release(0x2E, S(0x2E)), Press(0x010000A1, S(0xA1))}),
             Up(VK_RSHIFT, {Release(0x020000A1, S(0xA1))}),
         }},
        {"Shift released first: the repeat stays Delete, no re-press",
         {
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_BACK, {Release(0xA0, S(0xA0)), Press(0x2E, S(0x2E))}),
             Up(VK_LSHIFT, {Release(0x020000A0, S(0xA0))}),
             Down(VK_BACK, {Press(0x2E, S(0x2E))}),
             Up(VK_BACK, {Release(0x2E, S(0x2E))}),
         }},
        {"Shift pressed after Backspace: the repeat stays Backspace, the release re-presses",
         {
             Down(VK_BACK, {Press(0x08, S(0x08))}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_BACK, {Press(0x08, S(0x08))}),
             Up(VK_BACK, {Release(0x08, S(0x08)), Press(0x010000A0, S(0xA0))}),
         }},
    });
}

// Delete with a Ctrl and an Alt held is delivered as Backspace, 0x08. Unlike Shift with Backspace,
// the modifiers are not released around it, and nothing is kept from the first press: each repeat
// looks at the modifiers again.
TEST(KeyEvents, CtrlAltDelete)
{
    // In the first sequence one held key delivers 0x08 twice and then, once Ctrl is up, 0x2E. The
    // release is 0x2E in both sequences that reach it, also when the last press was 0x08, so a
    // receiver gets no release for 0x08. One modifier alone leaves Delete as it is.
    RunSequences({
        {"Delete with left Ctrl and left Alt, decided at every repeat",
         {
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_DELETE, {Press(0x08, S(0x08))}),
             Down(VK_DELETE, {Press(0x08, S(0x08))}),
             Up(VK_LCONTROL, {Release(0xA2, S(0xA2))}),
             Down(VK_DELETE, {Press(0x2E, S(0x2E))}),
             Up(VK_DELETE, {Release(0x2E, S(0x2E))}),
         }},
        {"Delete delivered as Backspace is released as Delete",
         {
             Down(VK_RCONTROL, {Press(0x020000A3, S(0xA3))}),
             Down(VK_RMENU, {Press(0x020000A5, S(0xA5))}),
             Down(VK_DELETE, {Press(0x08, S(0x08))}),
             Up(VK_DELETE, {Release(0x2E, S(0x2E))}),
         }},
        {"Delete with Ctrl only",
         {
             Down(VK_LCONTROL, {Press(0x020000A2, S(0xA2))}),
             Down(VK_DELETE, {Press(0x2E, S(0x2E))}),
         }},
        {"Delete with Alt only",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_DELETE, {Press(0x2E, S(0x2E))}),
         }},
    });
}

// With Alt held, left, up, right and down become 0x24, 0x21, 0x23 and 0x22. An empty key pair,
// word 0x01000000 and then 0, goes before the release of Alt, and the new key is pressed last. The
// pair has the plain scan code 0, not S(0), which would look up the layout's entry 0.
TEST(KeyEvents, AltArrowSubstitutes)
{
    // Each arrow remembers its own word: with all four down, left is released as 0x24 and up as
    // 0x21, and each release presses Alt again because Alt is still held. An arrow pressed before
    // Alt keeps 0x26 on its repeat, but its release re-presses Alt all the same.
    RunSequences({
        {"each arrow with left Alt",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_LEFT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                            Press(0x24, S(0x24))}),
             // Alt is still held: every arrow releases it again.
             Down(VK_UP, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                          Press(0x21, S(0x21))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Down(VK_DOWN, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                            Press(0x22, S(0x22))}),
             Up(VK_LEFT, {Release(0x24, S(0x24)), Press(0x010000A4, S(0xA4))}),
             Up(VK_UP, {Release(0x21, S(0x21)), Press(0x010000A4, S(0xA4))}),
         }},
        {"arrows without Alt",
         {
             Down(VK_UP, {Press(0x26, S(0x26))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_UP, {Press(0x26, S(0x26))}),
             Up(VK_UP, {Release(0x26, S(0x26)), Press(0x010000A4, S(0xA4))}),
         }},
    });
}

// An Alt release has three forms here. While the arrow has Alt reported as released, it delivers
// nothing. After the arrow's release has pressed Alt again, it comes with the empty key pair in
// front. Otherwise it is a plain release.
TEST(KeyEvents, AltArrowWithOneAltKey)
{
    // A repeat of the same arrow sends only 0x23, without releasing Alt again. The restored state
    // begins with the 0x010000A4 press and ends with the next ordinary key press, or with the
    // Shift re-press that a Backspace release makes; chord key 0xC1 leaves it alone. An Alt repeat
    // while the arrow is down reports Alt as pressed again, so its release must be delivered, and
    // is plain.
    RunSequences({
        {"arrow released first, then left Alt",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Down(VK_RIGHT, {Press(0x23, S(0x23))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
         }},
        {"left Alt released first",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(0x23, S(0x23))}),
         }},
        {"right Alt, arrow released first",
         {
             Down(VK_RMENU, {Press(0x020000A5, S(0xA5))}),
             Down(VK_LEFT, {Press(0x01000000, 0), Release(0, 0), Release(0xA5, S(0xA5)),
                            Press(0x24, S(0x24))}),
             Up(VK_LEFT, {Release(0x24, S(0x24)), Press(0x010000A5, S(0xA5))}),
             Up(VK_RMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA5, S(0xA5))}),
         }},
        {"an Alt repeat after the substitution reports the Alt key again",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Up(VK_LMENU, {Release(0xA4, S(0xA4))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23))}),
         }},
        {"a press in between ends the restored state: plain Alt release",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
             Up(VK_LMENU, {Release(0xA4, S(0xA4))}),
         }},
        {"a chord key in between does not end the restored state",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Down(0xC1, {Press(0x0100005B, 0), Press(0x020000C1, 0)}),
             Up(0xC1, {Release(0x5B, 0), Release(0xC1, 0)}),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
         }},
        {"a Shift re-press ends the restored state",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_LSHIFT, {Press(0x020000A0, S(0xA0))}),
             Down(VK_BACK, {Release(0xA0, S(0xA0)), Press(0x2E, S(0x2E))}),
             Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                             Press(0x23, S(0x23))}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Up(VK_BACK, {Release(0x2E, S(0x2E)), Press(0x010000A0, S(0xA0))}),
             Up(VK_LMENU, {Release(0xA4, S(0xA4))}),
         }},
    });
}

// Covers all six orders in which an arrow and two Alt keys can be let go. Each Alt is tracked by
// itself: one let go before the arrow delivers nothing and is not pressed again, while one still
// held is.
TEST(KeyEvents, AltArrowWithBothAltKeys)
{
    // The three steps below open every sequence of this test, so the sequences differ only in
    // their releases.
    const Step leftAlt = Down(VK_LMENU, {Press(0x020000A4, S(0xA4))});
    // Unlike a second Shift, a second Alt makes no new key: it is pressed as itself and the left
    // one stays down.
    const Step rightAlt = Down(VK_RMENU, {Press(0x020000A5, S(0xA5))});
    // One empty key pair serves both Alt keys, which are then released left before right,
    // whichever is let go first later.
    const Step arrow = Down(VK_RIGHT, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4)),
                                       Release(0xA5, S(0xA5)), Press(0x23, S(0x23))});
    // When the arrow goes up first, both Alt keys are pressed again, left then right, and each
    // later release has its own empty key pair. The restored state therefore has to outlast the
    // release of the first Alt, including the pair's own 0x01000000 press. With both Alt keys up
    // before the arrow, only the release of 0x23 remains.
    RunSequences({
        {"arrow, left Alt, right Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Down(VK_RIGHT, {Press(0x23, S(0x23))}),
             Up(VK_RIGHT,
                {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4)), Press(0x010000A5, S(0xA5))}),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
             Up(VK_RMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA5, S(0xA5))}),
         }},
        {"arrow, right Alt, left Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RIGHT,
                {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4)), Press(0x010000A5, S(0xA5))}),
             Up(VK_RMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA5, S(0xA5))}),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
         }},
        {"left Alt, arrow, right Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A5, S(0xA5))}),
             Up(VK_RMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA5, S(0xA5))}),
         }},
        {"left Alt, right Alt, arrow",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_LMENU, {}),
             Up(VK_RMENU, {}),
             Up(VK_RIGHT, {Release(0x23, S(0x23))}),
         }},
        {"right Alt, arrow, left Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RMENU, {}),
             Up(VK_RIGHT, {Release(0x23, S(0x23)), Press(0x010000A4, S(0xA4))}),
             Up(VK_LMENU, {Press(0x01000000, 0), Release(0, 0), Release(0xA4, S(0xA4))}),
         }},
        {"right Alt, left Alt, arrow",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RMENU, {}),
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(0x23, S(0x23))}),
         }},
    });
}

}  // namespace
}  // namespace evtest
