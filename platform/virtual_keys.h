// Virtual-key codes, with the platform's names.
#pragma once

#include <cstdint>

// Names the key codes that arrive with key events, as compile-time constants. Letters and digits
// have no entry because their codes are the ASCII values of 'A'..'Z' and '0'..'9', so the tests
// pass 'A' or '7' directly.
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_SHIFT = 0x10;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_MENU = 0x12;
inline constexpr std::uint32_t VK_CAPITAL = 0x14;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
inline constexpr std::uint32_t VK_DELETE = 0x2E;
inline constexpr std::uint32_t VK_LWIN = 0x5B;
inline constexpr std::uint32_t VK_RWIN = 0x5C;
// The pad digits are consecutive, so the tests compute a key as VK_NUMPAD0 + 7 = 0x67.
inline constexpr std::uint32_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint32_t VK_NUMPAD9 = 0x69;
inline constexpr std::uint32_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint32_t VK_ADD = 0x6B;
inline constexpr std::uint32_t VK_SEPARATOR = 0x6C;
inline constexpr std::uint32_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint32_t VK_DECIMAL = 0x6E;
inline constexpr std::uint32_t VK_DIVIDE = 0x6F;
// Function keys are numbered without gaps: VK_F1 + 9 is VK_F10 (0x79) and VK_F1 + 19 is VK_F20
// (0x83).
inline constexpr std::uint32_t VK_F1 = 0x70;
inline constexpr std::uint32_t VK_F10 = 0x79;
inline constexpr std::uint32_t VK_F20 = 0x83;
inline constexpr std::uint32_t VK_NUMLOCK = 0x90;
// The sided modifiers are codes of their own beside VK_SHIFT, VK_CONTROL and VK_MENU. Each
// right-hand code is the left-hand one plus 1, and the pairs follow the order of the three general
// codes.
inline constexpr std::uint32_t VK_LSHIFT = 0xA0;
inline constexpr std::uint32_t VK_RSHIFT = 0xA1;
inline constexpr std::uint32_t VK_LCONTROL = 0xA2;
inline constexpr std::uint32_t VK_RCONTROL = 0xA3;
inline constexpr std::uint32_t VK_LMENU = 0xA4;
inline constexpr std::uint32_t VK_RMENU = 0xA5;
// What an OEM key types depends on the layout; in the Nordic one, VK_OEM_3 types ö. The codes jump
// from 0xC0 to 0xDB, so they cannot be walked as one range.
inline constexpr std::uint32_t VK_OEM_1 = 0xBA;
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;
inline constexpr std::uint32_t VK_OEM_COMMA = 0xBC;
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;
inline constexpr std::uint32_t VK_OEM_PERIOD = 0xBE;
inline constexpr std::uint32_t VK_OEM_2 = 0xBF;
inline constexpr std::uint32_t VK_OEM_3 = 0xC0;
inline constexpr std::uint32_t VK_OEM_4 = 0xDB;
inline constexpr std::uint32_t VK_OEM_5 = 0xDC;
inline constexpr std::uint32_t VK_OEM_6 = 0xDD;
inline constexpr std::uint32_t VK_OEM_7 = 0xDE;
inline constexpr std::uint32_t VK_OEM_8 = 0xDF;
inline constexpr std::uint32_t VK_OEM_102 = 0xE2;
