// The Brazilian Portuguese layout of kbdbrazil. ç sits on the base layer;
// the acute and grave accents, the tilde, the circumflex and the diaeresis are
// dead keys. AltGr gives the superscripts, currency signs, ordinal indicators
// and guillemets.
#pragma once

#include <array>

#include "layouts/builders.h"
#include "layouts/common_keys.h"
#include "layouts/nordic.h"
#include "layouts/tables.h"
#include "platform/virtual_keys.h"

namespace kbd {

// clang-format off

// Keys that give characters, at their key numbers. caps 1: Caps Lock exchanges
// the base and Shift characters. A character 0 means none in that shift state.
inline constexpr std::array<NumberedKey, 52> kBrazilCharacterKeys = {{
//   key   vkey           scan   caps base    Shift   Ctrl    C+Shift AltGr   AltGr+Shift
    {  1, {VK_ESCAPE,     0x0001, 0, {0x001B, 0x001B, 0x001B, 0x001B, 0,      0}}},       // Esc
    { 17, {'1',           0x0002, 0, {0x0031, 0x0021, 0,      0,      0x00B9, 0}}},       // 1 ! ¹
    { 18, {'2',           0x0003, 0, {0x0032, 0x0040, 0,      0,      0x00B2, 0}}},       // 2 @ ²
    { 19, {'3',           0x0004, 0, {0x0033, 0x0023, 0,      0,      0x00B3, 0}}},       // 3 # ³
    { 20, {'4',           0x0005, 0, {0x0034, 0x005C, 0,      0,      0x0024, 0}}},       // 4 '\' $
    { 21, {'5',           0x0006, 0, {0x0035, 0x0025, 0,      0,      0x00A2, 0}}},       // 5 % ¢
    { 22, {'6',           0x0007, 0, {0x0036, 0x00A8, 0,      0x001E, 0x00AC, 0}}},       // 6 ¨ ¬
    { 23, {'7',           0x0008, 0, {0x0037, 0x0026, 0,      0,      0x00A3, 0}}},       // 7 & £
    { 24, {'8',           0x0009, 0, {0x0038, 0x002A, 0,      0,      0,      0}}},       // 8 *
    { 25, {'9',           0x000A, 0, {0x0039, 0x0028, 0,      0,      0,      0}}},       // 9 (
    { 26, {'0',           0x000B, 0, {0x0030, 0x0029, 0,      0,      0,      0}}},       // 0 )
    { 27, {VK_OEM_MINUS,  0x000C, 0, {0x002D, 0x005F, 0x001F, 0x001F, 0,      0}}},       // - _
    { 28, {VK_OEM_PLUS,   0x000D, 0, {0x003D, 0x002B, 0,      0,      0x00A7, 0}}},       // = + §
    { 33, {'Q',           0x0010, 1, {0x0071, 0x0051, 0x0011, 0x0011, 0x002F, 0}}},       // q Q /
    { 34, {'W',           0x0011, 1, {0x0077, 0x0057, 0x0017, 0x0017, 0x003F, 0}}},       // w W ?
    { 35, {'E',           0x0012, 1, {0x0065, 0x0045, 0x0005, 0x0005, 0x20AC, 0}}},       // e E €
    { 36, {'R',           0x0013, 1, {0x0072, 0x0052, 0x0012, 0x0012, 0,      0}}},       // r R
    { 37, {'T',           0x0014, 1, {0x0074, 0x0054, 0x0014, 0x0014, 0,      0}}},       // t T
    { 38, {'Y',           0x0015, 1, {0x0079, 0x0059, 0x0019, 0x0019, 0,      0}}},       // y Y
    { 39, {'U',           0x0016, 1, {0x0075, 0x0055, 0x0015, 0x0015, 0,      0}}},       // u U
    { 40, {'I',           0x0017, 1, {0x0069, 0x0049, 0x0009, 0x0009, 0,      0}}},       // i I
    { 41, {'O',           0x0018, 1, {0x006F, 0x004F, 0x000F, 0x000F, 0,      0}}},       // o O
    { 42, {'P',           0x0019, 1, {0x0070, 0x0050, 0x0010, 0x0010, 0,      0}}},       // p P
    { 43, {VK_OEM_4,      0x001A, 0, {0x00B4, 0x0060, 0,      0,      0,      0}}},       // ´ `
    { 44, {VK_BACK,       0x000E, 0, {0x0008, 0,      0x007F, 0,      0,      0}}},       // Back
    { 49, {'A',           0x001E, 1, {0x0061, 0x0041, 0x0001, 0x0001, 0x00B0, 0}}},       // a A °
    { 50, {'S',           0x001F, 1, {0x0073, 0x0053, 0x0013, 0x0013, 0,      0}}},       // s S
    { 51, {'D',           0x0020, 1, {0x0064, 0x0044, 0x0004, 0x0004, 0,      0}}},       // d D
    { 52, {'F',           0x0021, 1, {0x0066, 0x0046, 0x0006, 0x0006, 0,      0}}},       // f F
    { 53, {'G',           0x0022, 1, {0x0067, 0x0047, 0x0007, 0x0007, 0,      0}}},       // g G
    { 54, {'H',           0x0023, 1, {0x0068, 0x0048, 0x0008, 0x0008, 0,      0}}},       // h H
    { 55, {'J',           0x0024, 1, {0x006A, 0x004A, 0x000A, 0x000A, 0,      0}}},       // j J
    { 56, {'K',           0x0025, 1, {0x006B, 0x004B, 0x000B, 0x000B, 0,      0}}},       // k K
    { 57, {'L',           0x0026, 1, {0x006C, 0x004C, 0x000C, 0x000C, 0,      0}}},       // l L
    { 58, {VK_OEM_1,      0x0027, 1, {0x00E7, 0x00C7, 0x001D, 0,      0,      0}}},       // ç Ç
    { 59, {VK_OEM_6,      0x000E, 0, {0x005B, 0x007B, 0x001B, 0,      0x00AA, 0}}},       // [ { ª
    { 60, {VK_OEM_5,      0x002B, 0, {0x005D, 0x007D, 0x001C, 0,      0x00BA, 0}}},       // ] } º
    { 65, {'Z',           0x002C, 1, {0x007A, 0x005A, 0x001A, 0x001A, 0x005C, 0}}},       // z Z '\'
    { 66, {'X',           0x002D, 1, {0x0078, 0x0058, 0x0018, 0x0018, 0x007C, 0}}},       // x X |
    { 67, {'C',           0x002E, 1, {0x0063, 0x0043, 0x0003, 0x0003, 0,      0}}},       // c C
    { 68, {'V',           0x002F, 1, {0x0076, 0x0056, 0x0016, 0x0016, 0,      0}}},       // v V
    { 69, {'B',           0x0030, 1, {0x0062, 0x0042, 0x0002, 0x0002, 0,      0}}},       // b B
    { 70, {'N',           0x0031, 1, {0x006E, 0x004E, 0x000E, 0x000E, 0,      0}}},       // n N
    { 71, {'M',           0x0032, 1, {0x006D, 0x004D, 0x000D, 0x000D, 0,      0}}},       // m M
    { 72, {VK_OEM_COMMA,  0x0033, 0, {0x002C, 0x003C, 0,      0,      0x00AB, 0}}},       // , < «
    { 73, {VK_OEM_PERIOD, 0x0034, 0, {0x002E, 0x003E, 0,      0,      0x00BB, 0}}},       // . > »
    { 74, {VK_OEM_2,      0x0035, 0, {0x003B, 0x003A, 0,      0,      0,      0}}},       // ; :
    { 75, {VK_OEM_7,      0x001B, 0, {0x007E, 0x005E, 0,      0,      0,      0}}},       // ~ ^
    { 76, {VK_RETURN,     0x001C, 0, {0x000D, 0x000D, 0x000A, 0x000A, 0,      0}}},       // Return
    { 81, {VK_TAB,        0x000F, 0, {0x0009, 0,      0x0009, 0,      0,      0}}},       // Tab
    {102, {VK_OEM_3,      0x0029, 0, {0x0027, 0x0022, 0,      0,      0,      0}}},       // ' "
    {116, {VK_SPACE,      0x0039, 0, {0x0020, 0x0020, 0x0020, 0,      0x0020, 0}}},       // Space
}};

// What a key gives while the AltGr lock is on; a key without a record gives
// nothing.
inline constexpr std::array<AltGrLockEntry, 18> kBrazilAltGrLockRecords = {{
//   vkey            plain   Shift   Caps    Caps+Shift
    {'1',           {0x00B9, 0,      0x00B9, 0}},        // ¹ - ¹ -
    {'2',           {0x00B2, 0,      0x00B2, 0}},        // ² - ² -
    {'3',           {0x00B3, 0,      0x00B3, 0}},        // ³ - ³ -
    {'4',           {0x0024, 0,      0x0024, 0}},        // $ - $ -
    {'5',           {0x00A2, 0,      0x00A2, 0}},        // ¢ - ¢ -
    {'6',           {0x00AC, 0,      0x00AC, 0}},        // ¬ - ¬ -
    {'7',           {0x00A3, 0,      0x00A3, 0}},        // £ - £ -
    {VK_OEM_PLUS,   {0x00A7, 0,      0x00A7, 0}},        // § - § -
    {'Q',           {0x002F, 0,      0x002F, 0}},        // / - / -
    {'W',           {0x003F, 0,      0x003F, 0}},        // ? - ? -
    {'E',           {0x20AC, 0,      0x20AC, 0}},        // € - € -
    {'A',           {0x00B0, 0,      0x00B0, 0}},        // ° - ° -
    {VK_OEM_6,      {0x00AA, 0,      0x00AA, 0}},        // ª - ª -
    {VK_OEM_5,      {0x00BA, 0,      0x00BA, 0}},        // º - º -
    {'Z',           {0x005C, 0,      0x005C, 0}},        // '\' - '\' -
    {'X',           {0x007C, 0,      0x007C, 0}},        // | - | -
    {VK_OEM_COMMA,  {0x00AB, 0,      0x00AB, 0}},        // « - « -
    {VK_OEM_PERIOD, {0x00BB, 0,      0x00BB, 0}},        // » - » -
}};

// clang-format on

inline constexpr std::array<std::uint16_t, 256> kBrazilScanCodeTable =
    ChangeScanCodes(kNordicScanCodeTable, kAmericasScanCodeChanges);

inline constexpr Layout kBrazilLayout = {
    .keyTable = BuildKeyTable(kBrazilCharacterKeys, kVirtualKeyOnlyKeys, kBrazilScanCodeTable),
    .altGrLockTable = PackAltGrLockTable(kBrazilAltGrLockRecords),
    .altGrLockCount = kBrazilAltGrLockRecords.size(),
    .letterSwitch = false,
    .deadKeyList = kNordicDeadKeyList,
    .vkeyToScanTable = PackScanCodeTable(kBrazilScanCodeTable),
    .numPadOverlayTable = BuildNumPadOverlayTable(VK_OEM_1, VK_SEPARATOR, VK_DECIMAL, VK_OEM_2),
    .displayAdjustVKeys = {VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_1, VK_OEM_7},
};

}  // namespace kbd
