// The Nordic layout of kbdnordic. The base layer carries the Swedish and
// Finnish letters å, ö and ä; AltGr on the ö and ä keys gives the Danish and
// Norwegian ø and æ, and the letter switch trades the two pairs. The acute and
// grave accents, the diaeresis and the circumflex are dead keys on the base
// and Shift layers; the tilde is a dead key under the AltGr lock.
#pragma once

#include <array>

#include "layouts/builders.h"
#include "layouts/common_keys.h"
#include "layouts/tables.h"
#include "platform/virtual_keys.h"

namespace kbd {

// clang-format off

// Keys that give characters, at their key numbers. caps 1: Caps Lock exchanges
// the base and Shift characters. A character 0 means none in that shift state.
inline constexpr std::array<NumberedKey, 52> kNordicCharacterKeys = {{
//   key   vkey           scan   caps base    Shift   Ctrl    C+Shift AltGr   AltGr+Shift
    {  1, {VK_ESCAPE,     0x0001, 0, {0x001B, 0x001B, 0x001B, 0x001B, 0,      0}}},       // Esc
    { 17, {'1',           0x0002, 0, {0x0031, 0x0021, 0,      0,      0,      0}}},       // 1 !
    { 18, {'2',           0x0003, 0, {0x0032, 0x0022, 0,      0,      0x0040, 0}}},       // 2 " @
    { 19, {'3',           0x0004, 0, {0x0033, 0x0023, 0,      0,      0x00A3, 0}}},       // 3 # £
    { 20, {'4',           0x0005, 0, {0x0034, 0x00A4, 0,      0,      0x0024, 0}}},       // 4 ¤ $
    { 21, {'5',           0x0006, 0, {0x0035, 0x0025, 0,      0,      0,      0}}},       // 5 %
    { 22, {'6',           0x0007, 0, {0x0036, 0x0026, 0,      0x001E, 0,      0}}},       // 6 &
    { 23, {'7',           0x0008, 0, {0x0037, 0x002F, 0,      0,      0x007B, 0}}},       // 7 / {
    { 24, {'8',           0x0009, 0, {0x0038, 0x0028, 0,      0,      0x005B, 0}}},       // 8 ( [
    { 25, {'9',           0x000A, 0, {0x0039, 0x0029, 0,      0,      0x005D, 0}}},       // 9 ) ]
    { 26, {'0',           0x000B, 0, {0x0030, 0x003D, 0,      0,      0x007D, 0}}},       // 0 = }
    { 27, {VK_OEM_PLUS,   0x000C, 0, {0x002B, 0x003F, 0,      0,      0x005C, 0}}},       // + ? '\'
    { 28, {VK_OEM_4,      0x000D, 0, {0x00B4, 0x0060, 0,      0,      0,      0}}},       // ´ `
    { 33, {'Q',           0x0010, 1, {0x0071, 0x0051, 0x0011, 0x0011, 0,      0}}},       // q Q
    { 34, {'W',           0x0011, 1, {0x0077, 0x0057, 0x0017, 0x0017, 0,      0}}},       // w W
    { 35, {'E',           0x0012, 1, {0x0065, 0x0045, 0x0005, 0x0005, 0x20AC, 0}}},       // e E €
    { 36, {'R',           0x0013, 1, {0x0072, 0x0052, 0x0012, 0x0012, 0,      0}}},       // r R
    { 37, {'T',           0x0014, 1, {0x0074, 0x0054, 0x0014, 0x0014, 0,      0}}},       // t T
    { 38, {'Y',           0x0015, 1, {0x0079, 0x0059, 0x0019, 0x0019, 0,      0}}},       // y Y
    { 39, {'U',           0x0016, 1, {0x0075, 0x0055, 0x0015, 0x0015, 0,      0}}},       // u U
    { 40, {'I',           0x0017, 1, {0x0069, 0x0049, 0x0009, 0x0009, 0,      0}}},       // i I
    { 41, {'O',           0x0018, 1, {0x006F, 0x004F, 0x000F, 0x000F, 0,      0}}},       // o O
    { 42, {'P',           0x0019, 1, {0x0070, 0x0050, 0x0010, 0x0010, 0,      0}}},       // p P
    { 43, {VK_OEM_6,      0x001A, 1, {0x00E5, 0x00C5, 0x001B, 0,      0,      0}}},       // å Å
    { 44, {VK_BACK,       0x000E, 0, {0x0008, 0,      0x007F, 0,      0,      0}}},       // Back
    { 49, {'A',           0x001E, 1, {0x0061, 0x0041, 0x0001, 0x0001, 0,      0}}},       // a A
    { 50, {'S',           0x001F, 1, {0x0073, 0x0053, 0x0013, 0x0013, 0,      0}}},       // s S
    { 51, {'D',           0x0020, 1, {0x0064, 0x0044, 0x0004, 0x0004, 0,      0}}},       // d D
    { 52, {'F',           0x0021, 1, {0x0066, 0x0046, 0x0006, 0x0006, 0,      0}}},       // f F
    { 53, {'G',           0x0022, 1, {0x0067, 0x0047, 0x0007, 0x0007, 0,      0}}},       // g G
    { 54, {'H',           0x0023, 1, {0x0068, 0x0048, 0x0008, 0x0008, 0,      0}}},       // h H
    { 55, {'J',           0x0024, 1, {0x006A, 0x004A, 0x000A, 0x000A, 0,      0}}},       // j J
    { 56, {'K',           0x0025, 1, {0x006B, 0x004B, 0x000B, 0x000B, 0,      0}}},       // k K
    { 57, {'L',           0x0026, 1, {0x006C, 0x004C, 0x000C, 0x000C, 0,      0}}},       // l L
    { 58, {VK_OEM_3,      0x0027, 1, {0x00F6, 0x00D6, 0,      0,      0x00F8, 0x00D8}}},  // ö Ö ø Ø
    { 59, {VK_OEM_1,      0x001B, 0, {0x00A8, 0x005E, 0x001D, 0,      0,      0}}},       // ¨ ^
    { 60, {VK_OEM_2,      0x002B, 0, {0x0027, 0x002A, 0,      0,      0,      0}}},       // ' *
    { 65, {'Z',           0x002C, 1, {0x007A, 0x005A, 0x001A, 0x001A, 0,      0}}},       // z Z
    { 66, {'X',           0x002D, 1, {0x0078, 0x0058, 0x0018, 0x0018, 0,      0}}},       // x X
    { 67, {'C',           0x002E, 1, {0x0063, 0x0043, 0x0003, 0x0003, 0,      0}}},       // c C
    { 68, {'V',           0x002F, 1, {0x0076, 0x0056, 0x0016, 0x0016, 0,      0}}},       // v V
    { 69, {'B',           0x0030, 1, {0x0062, 0x0042, 0x0002, 0x0002, 0,      0}}},       // b B
    { 70, {'N',           0x0031, 1, {0x006E, 0x004E, 0x000E, 0x000E, 0,      0}}},       // n N
    { 71, {'M',           0x0032, 1, {0x006D, 0x004D, 0x000D, 0x000D, 0x00B5, 0}}},       // m M µ
    { 72, {VK_OEM_COMMA,  0x0033, 0, {0x002C, 0x003B, 0,      0,      0,      0}}},       // , ;
    { 73, {VK_OEM_PERIOD, 0x0034, 0, {0x002E, 0x003A, 0,      0,      0,      0}}},       // . :
    { 74, {VK_OEM_MINUS,  0x0035, 0, {0x002D, 0x005F, 0x001F, 0,      0,      0}}},       // - _
    { 75, {VK_OEM_7,      0x0028, 1, {0x00E4, 0x00C4, 0,      0,      0x00E6, 0x00C6}}},  // ä Ä æ Æ
    { 76, {VK_RETURN,     0x001C, 0, {0x000D, 0x000D, 0x000A, 0x000A, 0,      0}}},       // Return
    { 81, {VK_TAB,        0x000F, 0, {0x0009, 0,      0x0009, 0,      0,      0}}},       // Tab
    {102, {VK_OEM_5,      0x0029, 0, {0x00A7, 0x00BD, 0,      0,      0x007C, 0}}},       // § ½ |
    {116, {VK_SPACE,      0x0039, 0, {0x0020, 0x0020, 0x0020, 0,      0x0020, 0}}},       // Space
}};

// What a key gives while the AltGr lock is on; a key without a record gives
// nothing. ø and æ follow Caps Lock as letters do.
inline constexpr std::array<AltGrLockEntry, 16> kNordicAltGrLockRecords = {{
//   vkey            plain   Shift   Caps    Caps+Shift
    {'2',           {0x0040, 0,      0x0040, 0}},        // @ - @ -
    {'3',           {0x00A3, 0,      0x00A3, 0}},        // £ - £ -
    {'4',           {0x0024, 0,      0x0024, 0}},        // $ - $ -
    {'7',           {0x007B, 0,      0x007B, 0}},        // { - { -
    {'8',           {0x005B, 0,      0x005B, 0}},        // [ - [ -
    {'9',           {0x005D, 0,      0x005D, 0}},        // ] - ] -
    {'0',           {0x007D, 0,      0x007D, 0}},        // } - } -
    {VK_OEM_PLUS,   {0x005C, 0,      0x005C, 0}},        // '\' - '\' -
    {'E',           {0x20AC, 0,      0x20AC, 0}},        // € - € -
    {VK_OEM_3,      {0x00F8, 0x00D8, 0x00D8, 0x00F8}},   // ø Ø Ø ø
    {VK_OEM_2,      {0x007E, 0,      0x007E, 0}},        // ~ - ~ -
    {'Z',           {0x003C, 0,      0x003C, 0}},        // < - < -
    {'X',           {0x003E, 0,      0x003E, 0}},        // > - > -
    {'M',           {0x00B5, 0,      0x00B5, 0}},        // µ - µ -
    {VK_OEM_7,      {0x00E6, 0x00C6, 0x00C6, 0x00E6}},   // æ Æ Æ æ
    {VK_OEM_5,      {0x007C, 0,      0x007C, 0}},        // | - | -
}};

// The accents that act as dead keys, with their index into the compose table.
inline constexpr std::array<DeadKeyEntry, kDeadKeyCount> kNordicDeadKeyList = {{
    {0x0060, 1},  // `
    {0x00B4, 2},  // ´
    {0x005E, 3},  // ^
    {0x007E, 4},  // ~
    {0x00A8, 5},  // ¨
}};

// Every virtual key that has a scan code, including those that no key of the
// layout carries but that translation delivers in place of a key's own: the
// navigation keys, function keys and numeric pad.
inline constexpr std::array<ScanCodeEntry, 108> kNordicScanCodes = {{
    {0x08, 0x000E},  // VK_BACK
    {0x09, 0x000F},  // VK_TAB
    {0x0C, 0x004C},  // VK_CLEAR
    {0x0D, 0x001C},  // VK_RETURN
    {0x10, 0x002A},  // VK_SHIFT
    {0x11, 0x001D},  // VK_CONTROL
    {0x12, 0x0038},  // VK_MENU
    {0x14, 0x003A},  // VK_CAPITAL
    {0x1B, 0x0001},  // VK_ESCAPE
    {0x20, 0x0039},  // VK_SPACE
    {0x21, 0xE049},  // VK_PRIOR
    {0x22, 0xE051},  // VK_NEXT
    {0x23, 0xE04F},  // VK_END
    {0x24, 0xE047},  // VK_HOME
    {0x25, 0xE04B},  // VK_LEFT
    {0x26, 0xE048},  // VK_UP
    {0x27, 0xE04D},  // VK_RIGHT
    {0x28, 0xE050},  // VK_DOWN
    {0x2C, 0x0054},  // VK_SNAPSHOT
    {0x2D, 0xE052},  // VK_INSERT
    {0x2E, 0xE053},  // VK_DELETE
    {0x30, 0x000B},  // 0
    {0x31, 0x0002},  // 1
    {0x32, 0x0003},  // 2
    {0x33, 0x0004},  // 3
    {0x34, 0x0005},  // 4
    {0x35, 0x0006},  // 5
    {0x36, 0x0007},  // 6
    {0x37, 0x0008},  // 7
    {0x38, 0x0009},  // 8
    {0x39, 0x000A},  // 9
    {0x41, 0x001E},  // A
    {0x42, 0x0030},  // B
    {0x43, 0x002E},  // C
    {0x44, 0x0020},  // D
    {0x45, 0x0012},  // E
    {0x46, 0x0021},  // F
    {0x47, 0x0022},  // G
    {0x48, 0x0023},  // H
    {0x49, 0x0017},  // I
    {0x4A, 0x0024},  // J
    {0x4B, 0x0025},  // K
    {0x4C, 0x0026},  // L
    {0x4D, 0x0032},  // M
    {0x4E, 0x0031},  // N
    {0x4F, 0x0018},  // O
    {0x50, 0x0019},  // P
    {0x51, 0x0010},  // Q
    {0x52, 0x0013},  // R
    {0x53, 0x001F},  // S
    {0x54, 0x0014},  // T
    {0x55, 0x0016},  // U
    {0x56, 0x002F},  // V
    {0x57, 0x0011},  // W
    {0x58, 0x002D},  // X
    {0x59, 0x0015},  // Y
    {0x5A, 0x002C},  // Z
    {0x5B, 0x005B},  // VK_LWIN
    {0x5C, 0x005C},  // VK_RWIN
    {0x5D, 0x005D},  // VK_APPS
    {0x60, 0x0052},  // VK_NUMPAD0
    {0x61, 0x004F},  // VK_NUMPAD1
    {0x62, 0x0050},  // VK_NUMPAD2
    {0x63, 0x0051},  // VK_NUMPAD3
    {0x64, 0x004B},  // VK_NUMPAD4
    {0x65, 0x004C},  // VK_NUMPAD5
    {0x66, 0x004D},  // VK_NUMPAD6
    {0x67, 0x0047},  // VK_NUMPAD7
    {0x68, 0x0048},  // VK_NUMPAD8
    {0x69, 0x0049},  // VK_NUMPAD9
    {0x6A, 0x0037},  // VK_MULTIPLY
    {0x6B, 0x004E},  // VK_ADD
    {0x6C, 0x0033},  // VK_SEPARATOR
    {0x6D, 0x004A},  // VK_SUBTRACT
    {0x6E, 0x0053},  // VK_DECIMAL
    {0x6F, 0xE035},  // VK_DIVIDE
    {0x70, 0x003B},  // VK_F1
    {0x71, 0x003C},  // VK_F2
    {0x72, 0x003D},  // VK_F3
    {0x73, 0x003E},  // VK_F4
    {0x74, 0x003F},  // VK_F5
    {0x75, 0x0040},  // VK_F6
    {0x76, 0x0041},  // VK_F7
    {0x77, 0x0042},  // VK_F8
    {0x78, 0x0043},  // VK_F9
    {0x79, 0x0044},  // VK_F10
    {0x7A, 0x0057},  // VK_F11
    {0x7B, 0x0058},  // VK_F12
    {0x90, 0xE045},  // VK_NUMLOCK
    {0x91, 0x0046},  // VK_SCROLL
    {0xA0, 0x002A},  // VK_LSHIFT
    {0xA1, 0x0036},  // VK_RSHIFT
    {0xA2, 0x001D},  // VK_LCONTROL
    {0xA3, 0xE01D},  // VK_RCONTROL
    {0xA4, 0x0038},  // VK_LMENU
    {0xA5, 0xE038},  // VK_RMENU
    {0xBA, 0x001B},  // VK_OEM_1
    {0xBB, 0x000C},  // VK_OEM_PLUS
    {0xBC, 0x0033},  // VK_OEM_COMMA
    {0xBD, 0x0035},  // VK_OEM_MINUS
    {0xBE, 0x0034},  // VK_OEM_PERIOD
    {0xBF, 0x002B},  // VK_OEM_2
    {0xC0, 0x0027},  // VK_OEM_3
    {0xDB, 0x000D},  // VK_OEM_4
    {0xDC, 0x0029},  // VK_OEM_5
    {0xDD, 0x001A},  // VK_OEM_6
    {0xDE, 0x0028},  // VK_OEM_7
    {0xE2, 0x0056},  // VK_OEM_102
}};

// clang-format on

inline constexpr std::array<std::uint16_t, 256> kNordicScanCodeTable =
    BuildVKeyToScanTable(kNordicScanCodes);

inline constexpr Layout kNordicLayout = {
    .keyTable = BuildKeyTable(kNordicCharacterKeys, kVirtualKeyOnlyKeys, kNordicScanCodeTable),
    .altGrLockTable = PackAltGrLockTable(kNordicAltGrLockRecords),
    .altGrLockCount = kNordicAltGrLockRecords.size(),
    .letterSwitch = true,
    .deadKeyList = kNordicDeadKeyList,
    .vkeyToScanTable = PackScanCodeTable(kNordicScanCodeTable),
    // Comma and period deliver VK_DECIMAL and VK_SEPARATOR here, the other
    // way round from the other layouts.
    .numPadOverlayTable = BuildNumPadOverlayTable(VK_OEM_3, VK_DECIMAL, VK_SEPARATOR, VK_OEM_MINUS),
    .displayAdjustVKeys = {VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3, VK_OEM_7},
};

}  // namespace kbd
