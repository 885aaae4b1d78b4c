// What differs with the Brazilian Portuguese layout: its third display-adjust
// key and its numeric overlay.
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

// Key sequences are run as named cases, each step giving a key that goes down or up, the key
// events expected from it and, where there are any, the effects. Modifiers come first in a case,
// because what a later key yields depends on the state they leave. In the first case VK_OEM_1
// never appears as a key of its own, and its release is followed by a made-up press of the Alt
// still held.
TEST(BrazilLayout, ThirdDisplayAdjustKeyIsOem1)
{
    RunSequences({
        {"Alt with VK_OEM_1 steps the second setting down",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_1, {Press(kNoKey, 0)},
                  {EffectEscape(kEscapeSetting2, 10, 0, 1),
                   EffectEscape(kEscapeSetting2, 11, -4, 1)}),
             Up(VK_OEM_1, {Release(0, S(0)), Press(MadeUp(VK_LMENU), S(VK_LMENU))}),
         }},
        {"Alt with VK_OEM_3 is an ordinary key",
         {
             Down(VK_LMENU, {Press(Special(VK_LMENU), S(VK_LMENU))}),
             Down(VK_OEM_3, {Press(VK_OEM_3, S(VK_OEM_3))}),
             Up(VK_OEM_3, {Release(VK_OEM_3, S(VK_OEM_3))}),
         }},
    });
}

TEST(BrazilLayout, NumericOverlay)
{
    // The lock key followed by left Control turns the overlay on, and it stays on for the rest of
    // the case. Each release must name the same numeric key as its press.
    RunSequences({
        {"the subtract, comma and period keys",
         {
             Down(kLockKey, {}, {EffectMode(kModeAltGrLock, true)}),
             Down(VK_LCONTROL, {Press(MadeUp(Special(VK_NUMLOCK)), S(VK_NUMLOCK))},
                  {EffectMode(kModeNumOverlay, true)}),
             Down(VK_OEM_1, {Press(VK_SUBTRACT, S(VK_SUBTRACT))}),
             Up(VK_OEM_1, {Release(VK_SUBTRACT, S(VK_SUBTRACT))}),
             Down(VK_OEM_COMMA, {Press(VK_SEPARATOR, S(VK_SEPARATOR))}),
             Up(VK_OEM_COMMA, {Release(VK_SEPARATOR, S(VK_SEPARATOR))}),
             Down(VK_OEM_PERIOD, {Press(VK_DECIMAL, S(VK_DECIMAL))}),
             Up(VK_OEM_PERIOD, {Release(VK_DECIMAL, S(VK_DECIMAL))}),
             Down(VK_OEM_2, {Press(VK_ADD, S(VK_ADD))}),
             Up(VK_OEM_2, {Release(VK_ADD, S(VK_ADD))}),
         }},
    });
}

}  // namespace
}  // namespace evtest
