// What differs with the Brazilian Portuguese layout: its third display-adjust
// key and its numeric overlay.
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

// VK_OEM_1 takes the place that VK_OEM_3 holds in the display hot-key table of hotkeys_test.cpp.
TEST(BrazilLayout, ThirdDisplayAdjustKeyIsOem1)
{
    // The setting stands at 0 after the reset, so the read with code 10 shows 0 and the write with
    // code 11 carries 0 - 4 = -4. The second sequence expects no effects from VK_OEM_3, so a step
    // still bound to that key fails here.
    RunSequences({
        {"Alt with VK_OEM_1 steps the second setting down",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_OEM_1, {Press(0xFF, 0)},
                  {EffectEscape(0xC0230008, 10, 0, 1), EffectEscape(0xC0230008, 11, -4, 1)}),
             Up(VK_OEM_1, {Release(0, S(0)), Press(0x010000A4, S(0xA4))}),
         }},
        {"Alt with VK_OEM_3 is an ordinary key",
         {
             Down(VK_LMENU, {Press(0x020000A4, S(0xA4))}),
             Down(VK_OEM_3, {Press(VK_OEM_3, S(VK_OEM_3))}),
             Up(VK_OEM_3, {Release(VK_OEM_3, S(VK_OEM_3))}),
         }},
    });
}

TEST(BrazilLayout, NumericOverlay)
{
    // The lock key stays down throughout, so no lock-off effect is due. Comma gives 0x6C and
    // period 0x6E, the reverse of the keypad table in lock_test.cpp.
    RunSequences({
        {"the subtract, comma and period keys",
         {
             Down(0x79, {}, {EffectMode(0x69, true)}),
             Down(VK_LCONTROL, {Press(0x03000090, S(0x90))}, {EffectMode(0x6B, true)}),
             Down(VK_OEM_1, {Press(0x6D, S(0x6D))}),
             Up(VK_OEM_1, {Release(0x6D, S(0x6D))}),
             Down(VK_OEM_COMMA, {Press(0x6C, S(0x6C))}),
             Up(VK_OEM_COMMA, {Release(0x6C, S(0x6C))}),
             Down(VK_OEM_PERIOD, {Press(0x6E, S(0x6E))}),
             Up(VK_OEM_PERIOD, {Release(0x6E, S(0x6E))}),
             Down(VK_OEM_2, {Press(0x6B, S(0x6B))}),
             Up(VK_OEM_2, {Release(0x6B, S(0x6B))}),
         }},
    });
}

}  // namespace
}  // namespace evtest
