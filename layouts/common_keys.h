// What every layout shares: the keys that carry only a virtual key, the key
// numbers that no key has, and the physical keys that the numeric overlay and
// the display-adjust hot keys sit on.
#pragma once

#include <array>
#include <cstdint>

#include "layouts/builders.h"
#include "layouts/tables.h"
#include "platform/virtual_keys.h"

namespace kbd {

// Keys that deliver a virtual key but no character in any shift state. The
// chord keys have no position on a PC keyboard and so no scan code.
// clang-format off
inline constexpr std::array<NumberedKey, 26> kVirtualKeyOnlyKeys = {{
//   key   vkey          scan
    {  2, {0xC1,         0x0000, 0, {}}},  // chord key
    {  3, {0xC2,         0x0000, 0, {}}},  // chord key
    {  4, {0xC3,         0x0000, 0, {}}},  // chord key
    {  5, {0xC4,         0x0000, 0, {}}},  // chord key
    {  6, {0xC5,         0x0000, 0, {}}},  // chord key
    {  7, {0xC6,         0x0000, 0, {}}},  // chord key
    {  8, {0xC7,         0x0000, 0, {}}},  // chord key
    {  9, {0xC8,         0x0000, 0, {}}},  // chord key
    { 10, {0xC9,         0x0000, 0, {}}},  // chord key
    { 11, {0xCA,         0x0000, 0, {}}},  // chord key
    { 12, {0xCB,         0x0000, 0, {}}},  // chord key
    { 13, {0xD1,         0x0000, 0, {}}},  // chord key
    { 14, {0xD2,         0x0000, 0, {}}},  // chord key
    { 15, {0xD3,         0x0000, 0, {}}},  // chord key
    { 83, {VK_LSHIFT,    0x002A, 0, {}}},  // left Shift
    { 90, {VK_UP,        0xE048, 0, {}}},  // Up
    { 92, {VK_RSHIFT,    0x0036, 0, {}}},  // right Shift
    {101, {VK_LMENU,     0x0038, 0, {}}},  // left Alt
    {105, {VK_LEFT,      0xE04B, 0, {}}},  // Left
    {106, {VK_DOWN,      0xE050, 0, {}}},  // Down
    {107, {VK_RIGHT,     0xE04D, 0, {}}},  // Right
    {113, {VK_LWIN,      0x005B, 0, {}}},  // left Windows key
    {114, {VK_LCONTROL,  0x001D, 0, {}}},  // left Ctrl
    {120, {VK_F10,       0x0044, 0, {}}},  // AltGr-lock key, never delivered
    {121, {VK_DELETE,    0xE053, 0, {}}},  // Delete
    {127, {VK_OEM_8,     0x00DF, 0, {}}},  // utility key
}};

// Key numbers with no key behind them. Together with the character keys of a
// layout and the keys above they account for all 129 entries; 128 is never a
// key number, since a raw key code carries only seven bits of it.
inline constexpr std::array<std::uint8_t, 51> kEmptyKeyNumbers = {
    0,   16,  29,  30,  31,  32,  45,  46,  47,  48,
    61,  62,  63,  64,  77,  78,  79,  80,  82,  84,
    85,  86,  87,  88,  89,  91,  93,  94,  95,  96,
    97,  98,  99,  100, 103, 104, 108, 109, 110, 111,
    112, 115, 117, 118, 119, 122, 123, 124, 125, 126,
    128,
};
// clang-format on

// The 4 x 4 numeric keypad lies over these keys, in the order of a layout's
// overlay records: 7 8 9 /, 4 5 6 *, 1 2 3 -, 0 , . +.
inline constexpr std::array<std::uint8_t, kNumPadOverlayCount> kNumPadOverlayKeyNumbers = {
    23, 24, 25, 26, 39, 40, 41, 42, 55, 56, 57, 58, 71, 72, 73, 74,
};

// The display-adjust keys 1 to 4: first setting down and up, second setting
// down and up.
inline constexpr std::array<std::uint8_t, kDisplayAdjustKeyCount> kDisplayAdjustKeyNumbers = {
    72, 73, 58, 75};

// The numeric pad that every layout lays over the keys 7 8 9 0 / U I O P /
// J K L and key 58 / M and keys 72, 73, 74, in this order. What differs by
// layout is the virtual key of key 58 (subtract) and of key 74 (add), and
// which of the comma and period keys delivers the decimal point.
// clang-format off
constexpr std::array<NumPadOverlayEntry, kNumPadOverlayCount> BuildNumPadOverlayTable(
    std::uint8_t subtractKey, std::uint8_t commaPad, std::uint8_t periodPad,
    std::uint8_t addKey)
{
    return {{
    //   base key       pad        padChar
        {'7',           0x67,      0x0037},  // VK_NUMPAD7 7
        {'8',           0x68,      0x0038},  // VK_NUMPAD8 8
        {'9',           0x69,      0x0039},  // VK_NUMPAD9 9
        {'0',           0x6F,      0x002F},  // VK_DIVIDE /
        {'U',           0x64,      0x0034},  // VK_NUMPAD4 4
        {'I',           0x65,      0x0035},  // VK_NUMPAD5 5
        {'O',           0x66,      0x0036},  // VK_NUMPAD6 6
        {'P',           0x6A,      0x002A},  // VK_MULTIPLY *
        {'J',           0x61,      0x0031},  // VK_NUMPAD1 1
        {'K',           0x62,      0x0032},  // VK_NUMPAD2 2
        {'L',           0x63,      0x0033},  // VK_NUMPAD3 3
        {subtractKey,   0x6D,      0x002D},  // VK_SUBTRACT -
        {'M',           0x60,      0x0030},  // VK_NUMPAD0 0
        {VK_OEM_COMMA,  commaPad,  0x002C},  // ,
        {VK_OEM_PERIOD, periodPad, 0x002E},  // .
        {addKey,        0x6B,      0x002B},  // VK_ADD +
    }};
}

// Where the Brazilian Portuguese and Latin American Spanish scan codes differ
// from the Nordic ones: the OEM keys sit at other positions, multiply is
// delivered as the extended key, and the separator and the 102nd key have no
// scan code. Both layouts have the same table.
inline constexpr std::array<ScanCodeEntry, 7> kAmericasScanCodeChanges = {{
    {0x6A, 0xE037},  // VK_MULTIPLY   Nordic: 0x0037
    {0x6C, 0x0000},  // VK_SEPARATOR  Nordic: 0x0033
    {0xBA, 0x001A},  // VK_OEM_1      Nordic: 0x001B
    {0xBB, 0x001B},  // VK_OEM_PLUS   Nordic: 0x000C
    {0xDB, 0x000C},  // VK_OEM_4      Nordic: 0x000D
    {0xDD, 0x000D},  // VK_OEM_6      Nordic: 0x001A
    {0xE2, 0x0000},  // VK_OEM_102    Nordic: 0x0056
}};
// clang-format on

}  // namespace kbd
