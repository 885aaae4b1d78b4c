// Compile-time builders that turn a layout's tables, written the way a layout
// maintainer reads them, into the fixed formats of tables.h.
//
// The key table is written as the keys that exist, each with its key number
// and all its fields; the scan-code table as the virtual keys that have a scan
// code; a layout that shares most of another's scan codes lists only the ones
// that differ. Every builder runs at compile time, so the library image holds
// only the result, in the compact forms of tables.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "layouts/tables.h"

namespace kbd {

// One key as a layout writes it: nine 16-bit words, the virtual key, the
// scan code, whether Caps Lock affects it, and its six characters
// (base, Shift, Ctrl, Ctrl+Shift, AltGr, AltGr+Shift; 0: none).
struct KeyEntry {
    std::uint16_t vkey;                  // 0: no key has this number
    std::uint16_t scanCode;              // PC scan code, set 1; 0xE0xx for extended keys
    std::uint16_t capsAffected;          // 1: Caps Lock exchanges base and Shift
    std::array<std::uint16_t, 6> chars;  // base, Shift, Ctrl, Ctrl+Shift, AltGr, AltGr+Shift

    friend constexpr bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

// A whole key table in that form, one entry per key number.
using WrittenKeyTable = std::array<KeyEntry, kKeyTableSize>;

// A KeyEntry and the key number it sits at.
struct NumberedKey {
    std::uint8_t number;
    KeyEntry entry;
};

// The characters of a key while the AltGr lock is on, as a layout writes
// them: five words.
struct AltGrLockEntry {
    std::uint16_t vkey;
    std::array<std::uint16_t, 4> lockChars;  // plain, Shift, Caps Lock, Caps Lock+Shift
};

// The scan code that one virtual key is delivered with.
struct ScanCodeEntry {
    std::uint8_t vkey;
    std::uint16_t scanCode;
};

constexpr bool GivesCharacters(const KeyEntry& entry)
{
    if (entry.capsAffected != 0)
        return true;
    for (std::uint16_t character : entry.chars) {
        if (character != 0)
            return true;
    }
    return false;
}

// The key table with the key of each key number, every key that gives
// characters getting the next row, in key-number order, found by its virtual
// key; a key's scan code is kept only where it is not its virtual key's in
// the layout's scan-code table. A table that needs more rows or own scan codes
// than there is room for, a virtual key above 0xFF, a second key with a
// virtual key, or characters on a key without one do not read back as
// written, and the layout's check of that stops the build.
constexpr KeyTable PackKeyTable(const WrittenKeyTable& entries,
                                const std::array<std::uint16_t, 256>& scanCodeTable)
{
    KeyTable table{};
    std::uint32_t nextRow = 1;
    for (std::uint32_t number = 0; number < kKeyTableSize; ++number) {
        const KeyEntry& entry = entries[number];
        std::uint8_t vkey = static_cast<std::uint8_t>(entry.vkey);
        table.vkeys[number] = vkey;
        if (entry.scanCode != scanCodeTable[vkey] && table.ownScanCodeCount < kMaxOwnScanCodes)
            table.ownScanCodes[table.ownScanCodeCount++] = {static_cast<std::uint8_t>(number),
                                                            entry.scanCode};
        if (!GivesCharacters(entry) || vkey == 0 || table.rowByVKey[vkey] != 0 ||
            nextRow == kCharacterRowCount)
            continue;
        table.rowByVKey[vkey] = static_cast<std::uint8_t>(nextRow);
        table.rowChars[nextRow] = entry.chars;
        table.rowCapsAffected[nextRow] = static_cast<std::uint8_t>(entry.capsAffected);
        ++nextRow;
    }
    return table;
}

// A key table holding the given keys at their numbers; every other entry is
// empty.
template <std::size_t CharacterKeyCount, std::size_t SharedKeyCount>
constexpr KeyTable BuildKeyTable(const std::array<NumberedKey, CharacterKeyCount>& characterKeys,
                                 const std::array<NumberedKey, SharedKeyCount>& sharedKeys,
                                 const std::array<std::uint16_t, 256>& scanCodeTable)
{
    static_assert(CharacterKeyCount < kCharacterRowCount);
    WrittenKeyTable entries{};
    for (const NumberedKey& key : characterKeys)
        entries[key.number] = key.entry;
    for (const NumberedKey& key : sharedKeys)
        entries[key.number] = key.entry;
    return PackKeyTable(entries, scanCodeTable);
}

// A key of the layout read back in the form the layouts write it in.
constexpr KeyEntry KeyAt(const Layout& layout, std::uint32_t number)
{
    std::uint32_t row = RowOfKey(layout, number);
    return {layout.keyTable.vkeys[number], KeyNumberToScanCode(layout, number),
            layout.keyTable.rowCapsAffected[row], layout.keyTable.rowChars[row]};
}

// Every key number's entry in that form.
constexpr WrittenKeyTable WrittenKeys(const Layout& layout)
{
    WrittenKeyTable entries{};
    for (std::uint32_t number = 0; number < kKeyTableSize; ++number)
        entries[number] = KeyAt(layout, number);
    return entries;
}

// A scan-code table indexed by virtual key, 0 for every virtual key not given.
template <std::size_t Count>
constexpr std::array<std::uint16_t, 256> BuildVKeyToScanTable(
    const std::array<ScanCodeEntry, Count>& scanCodes)
{
    std::array<std::uint16_t, 256> table{};
    for (const ScanCodeEntry& entry : scanCodes)
        table[entry.vkey] = entry.scanCode;
    return table;
}

// The scan-code table as the layout stores it, a byte per virtual key.
constexpr std::array<std::uint8_t, 256> PackScanCodeTable(
    const std::array<std::uint16_t, 256>& table)
{
    std::array<std::uint8_t, 256> packed{};
    for (std::uint32_t vkey = 0; vkey < 256; ++vkey)
        packed[vkey] = PackScanCode(table[vkey]);
    return packed;
}

// The scan-code table of a layout as the layouts write it.
constexpr std::array<std::uint16_t, 256> ScanCodeTableOf(const Layout& layout)
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t vkey = 0; vkey < 256; ++vkey)
        table[vkey] = VKeyToScanCode(layout, vkey);
    return table;
}

// Another layout's scan-code table with some of its entries replaced.
template <std::size_t Count>
constexpr std::array<std::uint16_t, 256> ChangeScanCodes(
    std::array<std::uint16_t, 256> table, const std::array<ScanCodeEntry, Count>& changes)
{
    for (const ScanCodeEntry& change : changes)
        table[change.vkey] = change.scanCode;
    return table;
}

// A layout's AltGr-lock records in the fixed-size table; the slots after
// them stay zero and no search reaches them. A record is Caps-Lock affected
// when its Caps Lock character is not its plain one; a record that Caps Lock
// changes in any other way does not read back as written, and the layout's
// check of that stops the build.
template <std::size_t Count>
constexpr std::array<AltGrLockRecord, kMaxAltGrLockRecords> PackAltGrLockTable(
    const std::array<AltGrLockEntry, Count>& records)
{
    static_assert(Count <= kMaxAltGrLockRecords);
    std::array<AltGrLockRecord, kMaxAltGrLockRecords> table{};
    for (std::size_t i = 0; i < Count; ++i) {
        const AltGrLockEntry& record = records[i];
        table[i] = {static_cast<std::uint8_t>(record.vkey),
                    static_cast<std::uint8_t>(record.lockChars[2] != record.lockChars[0]),
                    {record.lockChars[0], record.lockChars[1]}};
    }
    return table;
}

}  // namespace kbd
