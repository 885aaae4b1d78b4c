// Compile-time builders that turn a layout's tables, written the way a layout
// maintainer reads them, into the fixed formats of tables.h.
//
// The key table is written as the keys that exist, each with its key number;
// the scan-code table as the virtual keys that have a scan code; a layout that
// shares most of another's scan codes lists only the ones that differ. Every
// builder runs at compile time, so the library image holds only the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "layouts/tables.h"

namespace kbd {

// A KeyEntry and the key number it sits at.
struct NumberedKey {
    std::uint8_t number;
    KeyEntry entry;
};

// The scan code that one virtual key is delivered with.
struct ScanCodeEntry {
    std::uint8_t vkey;
    std::uint16_t scanCode;
};

// A key table holding the given keys at their numbers; every other entry is
// empty.
template <std::size_t CharacterKeyCount, std::size_t SharedKeyCount>
constexpr std::array<KeyEntry, kKeyTableSize> BuildKeyTable(
    const std::array<NumberedKey, CharacterKeyCount>& characterKeys,
    const std::array<NumberedKey, SharedKeyCount>& sharedKeys)
{
    std::array<KeyEntry, kKeyTableSize> table{};
    for (const NumberedKey& key : characterKeys)
        table[key.number] = key.entry;
    for (const NumberedKey& key : sharedKeys)
        table[key.number] = key.entry;
    return table;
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

// Another layout's scan-code table with some of its entries replaced.
template <std::size_t Count>
constexpr std::array<std::uint16_t, 256> ChangeScanCodes(
    std::array<std::uint16_t, 256> table, const std::array<ScanCodeEntry, Count>& changes)
{
    for (const ScanCodeEntry& change : changes)
        table[change.vkey] = change.scanCode;
    return table;
}

// A layout's AltGr-lock records in the fixed-size table; the slots after them
// stay zero and no search reaches them.
template <std::size_t Count>
constexpr std::array<AltGrLockEntry, kMaxAltGrLockRecords> PadAltGrLockTable(
    const std::array<AltGrLockEntry, Count>& records)
{
    static_assert(Count <= kMaxAltGrLockRecords);
    std::array<AltGrLockEntry, kMaxAltGrLockRecords> table{};
    for (std::size_t i = 0; i < Count; ++i)
        table[i] = records[i];
    return table;
}

}  // namespace kbd
