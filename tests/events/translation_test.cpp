// Presses and releases of ordinary keys, modifiers and the substituted keys.
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

// Each step pairs one physical key-down or key-up with the events expected of it, in order. A
// second Down with no Up between is an auto-repeat, and these rows expect it to give another
// press, not to be swallowed. Note how releases differ: a Shift goes up with the same Special word
// it went down with, while Ctrl, Alt and Windows keys go down as Special and come up as the bare
// key.
TEST(KeyEvents, OrdinaryKeysAndShift)
{
    // The high bits case works out as 0x141 & 0xFF = 0x41, which is 'A', so both the word and the
    // scan code must be those of 'A'. In the last row Shift, Right and Backspace come up without
    // having gone down. Their releases are built from what the press recorded, not from the key
    // itself, so with nothing recorded they give word 0 and the scan code of 0.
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
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Up(VK_LSHIFT, {Release(Special(VK_LSHIFT), S(VK_LSHIFT))}),
         }},
        {"right Shift alone",
         {
             Down(VK_RSHIFT, {Press(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Up(VK_RSHIFT, {Release(Special(VK_RSHIFT), S(VK_RSHIFT))}),
         }},
        {"Ctrl, Alt and Windows keys, left and right",
         {
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Up(VK_LCONTROL, {Release(VK_LCONTROL, S(VK_LCONTROL))}),
             Down(VK_RCONTROL, {Press(Special(VK_RCONTROL), S(VK_RCONTROL))}),
             Down(VK_RCONTROL, {Press(Special(VK_RCONTROL), S(VK_RCONTROL))}),
             Up(VK_RCONTROL, {Release(VK_RCONTROL, S(VK_RCONTROL))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Up(VK_LMENU, {Release(VK_LMENU, S(VK_LMENU))}),
             Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))}),
             Up(VK_RMENU, {Release(VK_RMENU, S(VK_RMENU))}),
             Down(VK_LWIN, {Press(Special(VK_LWIN), S(VK_LWIN))}),
             Up(VK_LWIN, {Release(VK_LWIN, S(VK_LWIN))}),
             Down(VK_RWIN, {Press(Special(VK_RWIN), S(VK_RWIN))}),
             Up(VK_RWIN, {Release(VK_RWIN, S(VK_RWIN))}),
         }},
        {"a release without a press releases the unset sent field",
         {
             Up(VK_LSHIFT, {Release(0, S(0))}),
             Up(VK_RIGHT, {Release(0, S(0))}),
             Up(VK_BACK, {Release(0, S(0))}),
         }},
    });
}

// Two Shift keys held together act as Caps Lock. The second Shift to go down first releases the
// one already reported, then presses VK_CAPITAL, so the receiver does not see Shift and Caps Lock
// down together. The third argument of Down holds the Caps Lock report expected with that step. It
// appears just where the pair is formed, so auto-repeats of either Shift press VK_CAPITAL again
// without toggling the state a second time.
TEST(KeyEvents, CapsLockFromTheShiftKeys)
{
    // When one Shift of the pair comes up, VK_CAPITAL is released and the other Shift, still
    // physically down, is pressed again as MadeUp. From then on that key is recorded in its bare
    // form, so its repeat and its release carry VK_RSHIFT or VK_LSHIFT without Special. The third
    // row forms the pair three times, giving on, off, on. The last time needs just a new left
    // press, because the re-pressed right Shift still counts as held.
    RunSequences({
        {"right Shift while left Shift is held, then left released first",
         {
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_RSHIFT,
                  {Release(VK_LSHIFT, S(VK_LSHIFT)), Press(Special(VK_CAPITAL), S(VK_CAPITAL))},
                  {kCapsOn}),
             Down(VK_RSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}),
             Down(VK_LSHIFT, {Press(Special(VK_CAPITAL), S(VK_CAPITAL))}),
             Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL)),
                            Press(MadeUp(VK_RSHIFT), S(VK_RSHIFT))}),
             Down(VK_RSHIFT, {Press(VK_RSHIFT, S(VK_RSHIFT))}),
             Up(VK_RSHIFT, {Release(VK_RSHIFT, S(VK_RSHIFT))}),
         }},
        {"left Shift while right Shift is held, then right released first",
         {
             Down(VK_RSHIFT, {Press(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Down(VK_LSHIFT,
                  {Release(VK_RSHIFT, S(VK_RSHIFT)), Press(Special(VK_CAPITAL), S(VK_CAPITAL))},
                  {kCapsOn}),
             Up(VK_RSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL)),
                            Press(MadeUp(VK_LSHIFT), S(VK_LSHIFT))}),
             Up(VK_LSHIFT, {Release(VK_LSHIFT, S(VK_LSHIFT))}),
         }},
        {"Caps Lock reports alternate with the driver's own state",
         {
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_RSHIFT,
                  {Release(VK_LSHIFT, S(VK_LSHIFT)), Press(Special(VK_CAPITAL), S(VK_CAPITAL))},
                  {kCapsOn}),
             Up(VK_RSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL)),
                            Press(MadeUp(VK_LSHIFT), S(VK_LSHIFT))}),
             Up(VK_LSHIFT, {Release(VK_LSHIFT, S(VK_LSHIFT))}),
             Down(VK_RSHIFT, {Press(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Down(VK_LSHIFT,
                  {Release(VK_RSHIFT, S(VK_RSHIFT)), Press(Special(VK_CAPITAL), S(VK_CAPITAL))},
                  {kCapsOff}),
             Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL)),
                            Press(MadeUp(VK_RSHIFT), S(VK_RSHIFT))}),
             // The re-pressed right Shift now makes Caps Lock with a new left press.
             Down(VK_LSHIFT,
                  {Release(VK_RSHIFT, S(VK_RSHIFT)), Press(Special(VK_CAPITAL), S(VK_CAPITAL))},
                  {kCapsOn}),
             Up(VK_LSHIFT, {Release(Special(VK_CAPITAL), S(VK_CAPITAL)),
                            Press(MadeUp(VK_RSHIFT), S(VK_RSHIFT))}),
             Up(VK_RSHIFT, {Release(VK_RSHIFT, S(VK_RSHIFT))}),
         }},
    });
}

// Shift with Backspace is delivered as Delete. Shift is released ahead of it, so Delete arrives
// unshifted, and is pressed again once Backspace comes up. The choice is made at the first press
// and remembered until the release: later Shift changes do not alter what a repeat sends, and the
// release names the same key that was pressed. Without that memory a key could go down as Delete
// and come up as Backspace.
TEST(KeyEvents, ShiftBackspace)
{
    // The re-press depends on whether Shift is held when Backspace comes up, not on whether a
    // substitution took place. So the third row, with Shift already up, expects none, while the
    // last row expects one although Backspace went out as itself. Unlike the re-press after Caps
    // Lock, this one leaves the recorded Shift word alone: the final Shift release still carries
    // Special. In the third row Shift is released twice, once by the substitution and once by its
    // own key-up.
    RunSequences({
        {"Backspace while left Shift is held, and its repeat",
         {
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_BACK, {Release(VK_LSHIFT, S(VK_LSHIFT)), Press(VK_DELETE, S(VK_DELETE))}),
             Down(VK_BACK, {Press(VK_DELETE, S(VK_DELETE))}),
             Up(VK_BACK,
                {Release(VK_DELETE, S(VK_DELETE)), Press(MadeUp(VK_LSHIFT), S(VK_LSHIFT))}),
             Up(VK_LSHIFT, {Release(Special(VK_LSHIFT), S(VK_LSHIFT))}),
         }},
        {"Backspace while right Shift is held",
         {
             Down(VK_RSHIFT, {Press(Special(VK_RSHIFT), S(VK_RSHIFT))}),
             Down(VK_BACK, {Release(VK_RSHIFT, S(VK_RSHIFT)), Press(VK_DELETE, S(VK_DELETE))}),
             Up(VK_BACK,
                {Release(VK_DELETE, S(VK_DELETE)), Press(MadeUp(VK_RSHIFT), S(VK_RSHIFT))}),
             Up(VK_RSHIFT, {Release(Special(VK_RSHIFT), S(VK_RSHIFT))}),
         }},
        {"Shift released first: the repeat stays Delete, no re-press",
         {
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_BACK, {Release(VK_LSHIFT, S(VK_LSHIFT)), Press(VK_DELETE, S(VK_DELETE))}),
             Up(VK_LSHIFT, {Release(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_BACK, {Press(VK_DELETE, S(VK_DELETE))}),
             Up(VK_BACK, {Release(VK_DELETE, S(VK_DELETE))}),
         }},
        {"Shift pressed after Backspace: the repeat stays Backspace, the release re-presses",
         {
             Down(VK_BACK, {Press(VK_BACK, S(VK_BACK))}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_BACK, {Press(VK_BACK, S(VK_BACK))}),
             Up(VK_BACK, {Release(VK_BACK, S(VK_BACK)), Press(MadeUp(VK_LSHIFT), S(VK_LSHIFT))}),
         }},
    });
}

// Delete becomes Backspace while a Ctrl and an Alt are both held. Unlike Shift with Backspace,
// nothing is remembered: the modifiers are looked at again on each repeat, they are not released
// around the key, and the key-up reports Delete whatever the press was delivered as.
TEST(KeyEvents, CtrlAltDelete)
{
    // In the first row two presses give Backspace, then left Ctrl comes up and the next repeat of
    // the same held key gives Delete. The last two rows end with a modifier still down, so their
    // expectations rely on every named sequence starting with no key held: a Ctrl left over from
    // the third row would turn the Delete of the fourth into Backspace.
    RunSequences({
        {"Delete with left Ctrl and left Alt, decided at every repeat",
         {
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_DELETE, {Press(VK_BACK, S(VK_BACK))}),
             Down(VK_DELETE, {Press(VK_BACK, S(VK_BACK))}),
             Up(VK_LCONTROL, {Release(VK_LCONTROL, S(VK_LCONTROL))}),
             Down(VK_DELETE, {Press(VK_DELETE, S(VK_DELETE))}),
             Up(VK_DELETE, {Release(VK_DELETE, S(VK_DELETE))}),
         }},
        {"Delete delivered as Backspace is released as Delete",
         {
             Down(VK_RCONTROL, {Press(Special(VK_RCONTROL), S(VK_RCONTROL))}),
             Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))}),
             Down(VK_DELETE, {Press(VK_BACK, S(VK_BACK))}),
             Up(VK_DELETE, {Release(VK_DELETE, S(VK_DELETE))}),
         }},
        {"Delete with Ctrl only",
         {
             Down(VK_LCONTROL, {Press(Special(VK_LCONTROL), S(VK_LCONTROL))}),
             Down(VK_DELETE, {Press(VK_DELETE, S(VK_DELETE))}),
         }},
        {"Delete with Alt only",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_DELETE, {Press(VK_DELETE, S(VK_DELETE))}),
         }},
    });
}

// With Alt held, Left, Up, Right and Down are delivered as Home, Prior, End and Next. Alt has to
// be released first, or the receiver would see Alt+Home. A press and release of key 0 goes out
// before that: Windows takes an Alt pressed and released with nothing in between as a request for
// the menu, and the empty key comes between the two.
TEST(KeyEvents, AltArrowSubstitutes)
{
    // Each newly pressed arrow sends the whole prefix again, even though the arrow before it
    // already released Alt, and each arrow's release presses Alt again while Alt is physically
    // down. The second row shows that the choice is kept from the first press: Up went down before
    // Alt, so its repeat stays Up. Its release still presses Alt, since that step looks at the
    // held Alt and not at whether a substitution happened.
    RunSequences({
        {"each arrow with left Alt",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_LEFT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                            Press(VK_HOME, S(VK_HOME))}),
             // Alt is still held: every arrow releases it again.
             Down(VK_UP, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                          Press(VK_PRIOR, S(VK_PRIOR))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Down(VK_DOWN, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                            Press(VK_NEXT, S(VK_NEXT))}),
             Up(VK_LEFT, {Release(VK_HOME, S(VK_HOME)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Up(VK_UP, {Release(VK_PRIOR, S(VK_PRIOR)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
         }},
        {"arrows without Alt",
         {
             Down(VK_UP, {Press(VK_UP, S(VK_UP))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_UP, {Press(VK_UP, S(VK_UP))}),
             Up(VK_UP, {Release(VK_UP, S(VK_UP)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
         }},
    });
}

// These rows follow what becomes of Alt after the arrow substitution has released it. If Alt comes
// up while the arrow is still down, nothing is sent, because its release has already gone out, and
// the arrow's own release then presses no Alt again. If the arrow comes up first, Alt is pressed
// again and counts as restored; its later release then needs the empty key in front, since nothing
// else came after the made-up press.
TEST(KeyEvents, AltArrowWithOneAltKey)
{
    // The restored state ends when another key is reported through the ordinary path. 'A' ends it,
    // and so does the Shift pressed again when Backspace comes up, so Alt then gets a plain
    // release. A chord key does not, although its events come in between, and the empty key is
    // still expected. An Alt repeat after the substitution counts as a fresh report: the next Alt
    // key-up sends a real release instead of nothing, and the arrow's release finds no Alt held.
    RunSequences({
        {"arrow released first, then left Alt",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Down(VK_RIGHT, {Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
         }},
        {"left Alt released first",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END))}),
         }},
        {"right Alt, arrow released first",
         {
             Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))}),
             Down(VK_LEFT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_RMENU, S(VK_RMENU)),
                            Press(VK_HOME, S(VK_HOME))}),
             Up(VK_LEFT, {Release(VK_HOME, S(VK_HOME)), Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
             Up(VK_RMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_RMENU, S(VK_RMENU))}),
         }},
        {"an Alt repeat after the substitution reports the Alt key again",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Up(VK_LMENU, {Release(VK_LMENU, S(VK_LMENU))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END))}),
         }},
        {"a press in between ends the restored state: plain Alt release",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down('A', {Press('A', S('A'))}),
             Up('A', {Release('A', S('A'))}),
             Up(VK_LMENU, {Release(VK_LMENU, S(VK_LMENU))}),
         }},
        {"a chord key in between does not end the restored state",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Down(kChord1, {Press(MadeUp(VK_LWIN), 0), Press(Special(kChord1), 0)}),
             Up(kChord1, {Release(VK_LWIN, 0), Release(kChord1, 0)}),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
         }},
        {"a Shift re-press ends the restored state",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_LSHIFT, {Press(Special(VK_LSHIFT), S(VK_LSHIFT))}),
             Down(VK_BACK, {Release(VK_LSHIFT, S(VK_LSHIFT)), Press(VK_DELETE, S(VK_DELETE))}),
             Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                             Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Up(VK_BACK,
                {Release(VK_DELETE, S(VK_DELETE)), Press(MadeUp(VK_LSHIFT), S(VK_LSHIFT))}),
             Up(VK_LMENU, {Release(VK_LMENU, S(VK_LMENU))}),
         }},
    });
}

// With both Alt keys down, the three keys can come up in 3 x 2 x 1 = 6 orders, and each order has
// its row. Each Alt is tracked on its own, so one coming up early must not affect what the other
// still owes.
TEST(KeyEvents, AltArrowWithBothAltKeys)
{
    // The presses are the same in all six rows and are shared, so the rows differ in the releases
    // that follow. A change to one of these steps changes the starting point of them all.
    const Step leftAlt = Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))});
    // The second Alt is reported just as it would be alone. Two Alts do not combine into another
    // key the way two Shifts make Caps Lock.
    const Step rightAlt = Down(VK_RMENU, {Press(Special(VK_RMENU), S(VK_RMENU))});
    // One empty key serves for both Alts. Both releases, left before right, must come ahead of
    // End, or End would arrive with an Alt still down.
    const Step arrow =
        Down(VK_RIGHT, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU)),
                        Release(VK_RMENU, S(VK_RMENU)), Press(VK_END, S(VK_END))});
    // An Alt that comes up before the arrow sends nothing, and the arrow's release presses again
    // just the Alts still held, left before right. In the third row left Alt is gone by then, so
    // right Alt alone comes back. In the first two rows both come back, and each later release has
    // its own empty key in front: releasing one Alt does not end the restored state for the other.
    // When both are up before the arrow, its release is End alone.
    RunSequences({
        {"arrow, left Alt, right Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Down(VK_RIGHT, {Press(VK_END, S(VK_END))}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU)),
                           Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
             Up(VK_RMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_RMENU, S(VK_RMENU))}),
         }},
        {"arrow, right Alt, left Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU)),
                           Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
             Up(VK_RMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_RMENU, S(VK_RMENU))}),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
         }},
        {"left Alt, arrow, right Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_RMENU), S(VK_RMENU))}),
             Up(VK_RMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_RMENU, S(VK_RMENU))}),
         }},
        {"left Alt, right Alt, arrow",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_LMENU, {}),
             Up(VK_RMENU, {}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END))}),
         }},
        {"right Alt, arrow, left Alt",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RMENU, {}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
             Up(VK_LMENU, {Press(MadeUp(0), 0), Release(0, 0), Release(VK_LMENU, S(VK_LMENU))}),
         }},
        {"right Alt, left Alt, arrow",
         {
             leftAlt,
             rightAlt,
             arrow,
             Up(VK_RMENU, {}),
             Up(VK_LMENU, {}),
             Up(VK_RIGHT, {Release(VK_END, S(VK_END))}),
         }},
    });
}

}  // namespace
}  // namespace evtest
