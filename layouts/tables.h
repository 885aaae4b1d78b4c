// The formats of a keyboard layout's tables and the lookups that read them.
//
// Every table is constant data of the library image. Every lookup is a pure
// function of its arguments and the tables: searches run from the first
// record to the last and the first match wins; a search for an index returns
// kNotFound when nothing matches, a search for a value returns 0.
#pragma once

#include <array>
#include <cstdint>

namespace kbd {

inline constexpr std::uint32_t kNotFound = 255;

inline constexpr std::uint32_t kKeyTableSize = 129;
inline constexpr std::uint32_t kMaxAltGrLockRecords = 18;
inline constexpr std::uint32_t kDeadKeyCount = 5;
inline constexpr std::uint32_t kComposeRecordCount = 8;
inline constexpr std::uint32_t kNumPadOverlayCount = 16;
inline constexpr std::uint32_t kDisplayAdjustKeyCount = 4;

// The key table. By key number it gives the virtual key and the scan code of
// each key. A key that gives characters has a row of them, found by its
// virtual key; most keys give none (modifiers, arrows, chord keys, unused
// numbers), so they share the empty row 0 and the table holds one row per
// character key rather than six characters per key number.
//
// Virtual keys are stored in one byte: every key of every layout is below
// 0x100, and lookups compare the zero-extended byte with their 32-bit
// argument, so an argument above 0xFF still never matches.
inline constexpr std::uint32_t kCharacterRowCount = 53;  // the empty row and 52 character keys
inline constexpr std::uint32_t kMaxOwnScanCodes = 10;

// A key whose scan code (PC set 1, 0xE0xx for extended keys) is not the one
// its virtual key is delivered with.
struct OwnScanCode {
    std::uint8_t keyNumber;
    std::uint16_t scanCode;
};

struct KeyTable {
    std::array<std::uint8_t, kKeyTableSize> vkeys;  // by key number; 0: no key has the number
    // A key's scan code is, but for these few, the scan-code table's entry for
    // its virtual key (0 for the chord keys and for unused numbers): the
    // utility key's, and the keys whose virtual keys a layout moves away from
    // the keyboard's positions. Searched first to last, by key number.
    std::array<OwnScanCode, kMaxOwnScanCodes> ownScanCodes;
    std::uint8_t ownScanCodeCount;
    // By virtual key: the row of the key that has it; 0 where no key has it,
    // or the key gives no character.
    std::array<std::uint8_t, 256> rowByVKey;
    // By row, the characters of a key: base, Shift, Ctrl, Ctrl+Shift, AltGr,
    // AltGr+Shift, as UTF-16 code units, 0 for no character in that shift
    // state. Row 0 holds none.
    std::array<std::array<std::uint16_t, 6>, kCharacterRowCount> rowChars;
    // By row: 1 where Caps Lock exchanges the base and Shift characters.
    std::array<std::uint8_t, kCharacterRowCount> rowCapsAffected;
};

// The characters of a key while the AltGr lock is on. Caps Lock either
// leaves them alone or exchanges the two, as on the key table's letters, so a
// record keeps two characters where the layouts write four (AltGrLockEntry).
struct AltGrLockRecord {
    std::uint8_t vkey;
    std::uint8_t capsAffected;               // 1: Caps Lock exchanges plain and Shift
    std::array<std::uint16_t, 2> lockChars;  // plain, Shift
};

struct DeadKeyEntry {
    std::uint16_t deadChar;
    std::uint16_t deadIndex;  // 1 grave, 2 acute, 3 circumflex, 4 tilde, 5 diaeresis
};

// The results of a key typed after each of the five accents; 0x00FF marks a
// pair that does not compose.
struct ComposeEntry {
    std::uint16_t baseVKey;
    std::array<std::uint16_t, 5> lower;  // Shift XOR Caps Lock is 0
    std::array<std::uint16_t, 5> upper;  // Shift XOR Caps Lock is 1
};

struct NumPadOverlayEntry {
    std::uint8_t baseVKey;  // the key of this layout
    std::uint8_t padVKey;   // what it delivers while the overlay is on
    std::uint16_t padChar;  // the character of padVKey
};

// A scan code of the scan-code table in one byte. Every code there is a
// plain one below 0x80 or an extended one, 0xE0 and a byte below 0x80: the
// low seven bits are kept, and bit 7 stands for the 0xE0 prefix.
constexpr std::uint8_t PackScanCode(std::uint16_t scanCode)
{
    std::uint8_t extended = (scanCode >> 8) == 0xE0 ? 0x80 : 0;
    return static_cast<std::uint8_t>(extended | (scanCode & 0x7F));
}

constexpr std::uint16_t UnpackScanCode(std::uint8_t packed)
{
    if (packed & 0x80)
        return static_cast<std::uint16_t>(0xE000 | (packed & 0x7F));
    return packed;
}

// Everything in which one deliverable's layout differs from another's.
struct Layout {
    KeyTable keyTable;
    std::array<AltGrLockRecord, kMaxAltGrLockRecords> altGrLockTable;
    std::uint8_t altGrLockCount;  // records of altGrLockTable that searches cover
    bool letterSwitch;            // the ö/ä keys follow the registry's letter switch
    std::array<DeadKeyEntry, kDeadKeyCount> deadKeyList;
    std::array<std::uint8_t, 256> vkeyToScanTable;  // each code as PackScanCode stores it
    std::array<NumPadOverlayEntry, kNumPadOverlayCount> numPadOverlayTable;
    std::array<std::uint8_t, kDisplayAdjustKeyCount> displayAdjustVKeys;
};

// The character column of a key for each shift state, the same in every
// layout. Row: (shift state >> 27) & 0xF, that is Caps Lock (bit 0), Alt
// (bit 1), Shift (bit 2) and Ctrl (bit 3); two values a row, for keys with
// capsAffected 0 and 1. A value is a word position of the key as the layouts
// write it (KeyEntry: vkey, scanCode, capsAffected, then the characters): 3 is
// chars[0] ... 8 is chars[5].
// clang-format off
inline constexpr std::array<std::uint8_t, 32> kShiftColumnTable = {
//  caps 0  caps 1        Ctrl Shift Alt Caps
    3,      3,         // row  0
    3,      4,         // row  1                 on
    3,      3,         // row  2            down
    3,      4,         // row  3            down on
    4,      4,         // row  4       down
    4,      3,         // row  5       down      on
    4,      4,         // row  6       down down
    4,      3,         // row  7       down down on
    5,      5,         // row  8  down
    5,      5,         // row  9  down           on
    7,      7,         // row 10  down      down
    8,      8,         // row 11  down      down on
    6,      6,         // row 12  down down
    6,      6,         // row 13  down down      on
    8,      8,         // row 14  down down down
    8,      8,         // row 15  down down down on
};
// clang-format on

// ---------------------------------------------------------------- lookups

// The virtual key of the key whose number is in bits 0-6 of a raw code.
constexpr std::uint16_t KeyNumberToVKey(const Layout& layout, std::uint32_t rawCode)
{
    return layout.keyTable.vkeys[rawCode & 0x7F];
}

constexpr std::uint16_t VKeyToScanCode(const Layout& layout, std::uint32_t vkey)
{
    return UnpackScanCode(layout.vkeyToScanTable[vkey & 0xFF]);
}

constexpr std::uint16_t KeyNumberToScanCode(const Layout& layout, std::uint32_t rawCode)
{
    std::uint32_t number = rawCode & 0x7F;
    const KeyTable& table = layout.keyTable;
    for (std::uint32_t i = 0; i < table.ownScanCodeCount; ++i) {
        if (table.ownScanCodes[i].keyNumber == number)
            return table.ownScanCodes[i].scanCode;
    }
    return VKeyToScanCode(layout, table.vkeys[number]);
}

// The key number 0..128 of the first entry with this virtual key. Virtual
// keys above 0xFF are in no entry.
constexpr std::uint32_t FindKeyByVKey(const Layout& layout, std::uint32_t vkey)
{
    for (std::uint32_t i = 0; i < kKeyTableSize; ++i) {
        if (layout.keyTable.vkeys[i] == vkey)
            return i;
    }
    return kNotFound;
}

// The row of the key with this virtual key: what FindKeyByVKey finds, in one
// step, because character translation asks it for every key event. The
// empty row 0 when no key has the virtual key.
constexpr std::uint32_t RowOfVKey(const Layout& layout, std::uint32_t vkey)
{
    return vkey < 256 ? layout.keyTable.rowByVKey[vkey] : 0;
}

// The row of the key at a key number 0..128.
constexpr std::uint32_t RowOfKey(const Layout& layout, std::uint32_t keyIndex)
{
    return RowOfVKey(layout, layout.keyTable.vkeys[keyIndex]);
}

// The word position 3..8 of the character that a shift state selects in a
// row.
constexpr std::uint32_t SelectRowColumn(const Layout& layout, std::uint32_t shiftState,
                                        std::uint32_t row)
{
    std::uint32_t shiftRow = (shiftState >> 27) & 0xF;
    return kShiftColumnTable[2 * shiftRow + layout.keyTable.rowCapsAffected[row]];
}

// The character of a row at a word position from SelectRowColumn.
constexpr std::uint16_t RowCharacterAt(const Layout& layout, std::uint32_t row,
                                       std::uint32_t column)
{
    return layout.keyTable.rowChars[row][column - 3];
}

constexpr std::uint32_t SelectKeyColumn(const Layout& layout, std::uint32_t shiftState,
                                        std::uint32_t keyIndex)
{
    return SelectRowColumn(layout, shiftState, RowOfKey(layout, keyIndex));
}

constexpr std::uint16_t KeyCharacterAt(const Layout& layout, std::uint32_t keyIndex,
                                       std::uint32_t column)
{
    return RowCharacterAt(layout, RowOfKey(layout, keyIndex), column);
}

constexpr std::uint32_t FindAltGrLockEntry(const Layout& layout, std::uint32_t vkey)
{
    for (std::uint32_t i = 0; i < layout.altGrLockCount; ++i) {
        if (layout.altGrLockTable[i].vkey == vkey)
            return i;
    }
    return kNotFound;
}

// The word position 1..4 of an AltGr-lock record: Shift adds 1, Caps Lock 2.
constexpr std::uint32_t SelectAltGrLockColumn(std::uint32_t shiftState)
{
    std::uint32_t column = 1;
    if (shiftState & 0x20000000)  // KeyShiftAnyShiftFlag
        column += 1;
    if (shiftState & 0x08000000)  // KeyShiftCapitalFlag
        column += 2;
    return column;
}

// The character of a record at a word position from SelectAltGrLockColumn.
constexpr std::uint16_t AltGrLockCharacterAt(const Layout& layout, std::uint32_t recordIndex,
                                             std::uint32_t column)
{
    const AltGrLockRecord& record = layout.altGrLockTable[recordIndex];
    std::uint32_t shift = (column - 1) & 1;
    std::uint32_t capsLock = (column - 1) >> 1;
    return record.lockChars[shift ^ (capsLock & record.capsAffected)];
}

constexpr std::uint16_t NumPadVKeyForBase(const Layout& layout, std::uint32_t vkey)
{
    for (const NumPadOverlayEntry& entry : layout.numPadOverlayTable) {
        if (entry.baseVKey == vkey)
            return entry.padVKey;
    }
    return 0;
}

constexpr std::uint16_t NumPadCharForVKey(const Layout& layout, std::uint32_t vkey)
{
    for (const NumPadOverlayEntry& entry : layout.numPadOverlayTable) {
        if (entry.padVKey == vkey)
            return entry.padChar;
    }
    return 0;
}

// Which display-adjust key (1..4) a virtual key is; 0 for none.
constexpr std::uint32_t DisplayAdjustKeyNumber(const Layout& layout, std::uint32_t vkey)
{
    for (std::uint32_t i = 0; i < kDisplayAdjustKeyCount; ++i) {
        if (layout.displayAdjustVKeys[i] == vkey)
            return i + 1;
    }
    return 0;
}

// The layout that this library was built with.
extern const Layout kLayout;

}  // namespace kbd
