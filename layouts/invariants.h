// Properties that every layout's tables must have for the lookups to mean
// what translation expects of them. Each layout source checks its own layout
// with these at compile time, so a mistyped row stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "layouts/builders.h"
#include "layouts/common_keys.h"
#include "layouts/compose.h"
#include "layouts/tables.h"

namespace kbd {

constexpr bool IsEmptyKey(const KeyEntry& entry)
{
    if (entry.vkey != 0 || entry.scanCode != 0 || entry.capsAffected != 0)
        return false;
    for (std::uint16_t character : entry.chars) {
        if (character != 0)
            return false;
    }
    return true;
}

// The rows found by virtual key are the rows of keys: a virtual key that no
// key has, and 0, find the empty row. (That each key finds its own row is
// what HoldsTheWrittenKeys checks.)
constexpr bool VKeysWithoutKeysGiveNothing(const Layout& layout)
{
    for (std::uint32_t vkey = 0; vkey < 256; ++vkey) {
        bool hasKey = vkey != 0 && FindKeyByVKey(layout, vkey) != kNotFound;
        if (!hasKey && layout.keyTable.rowByVKey[vkey] != 0)
            return false;
    }
    return true;
}

// The rules of the key table are stated on its keys as the layouts write
// them (WrittenKeys reads a stored layout back in that form).
constexpr bool CapsAffectedIsZeroOrOne(const WrittenKeyTable& keys)
{
    for (const KeyEntry& entry : keys) {
        if (entry.capsAffected > 1)
            return false;
    }
    return true;
}

// An entry without a virtual key is empty through and through.
constexpr bool KeysWithoutVKeyAreEmpty(const WrittenKeyTable& keys)
{
    for (const KeyEntry& entry : keys) {
        if (entry.vkey == 0 && !IsEmptyKey(entry))
            return false;
    }
    return true;
}

// Searches by virtual key find the first match, so a second key with the same
// virtual key would never be found.
constexpr bool NoVKeyTwice(const WrittenKeyTable& keys)
{
    for (std::uint32_t i = 0; i < kKeyTableSize; ++i) {
        for (std::uint32_t j = i + 1; j < kKeyTableSize; ++j) {
            std::uint16_t vkey = keys[i].vkey;
            if (vkey != 0 && vkey == keys[j].vkey)
                return false;
        }
    }
    return true;
}

// Exactly the key numbers listed as empty are empty; 0 and 128 among them.
constexpr bool EmptyKeysAreTheListedOnes(const WrittenKeyTable& keys)
{
    std::uint32_t empty = 0;
    for (const KeyEntry& entry : keys) {
        if (entry.vkey == 0)
            ++empty;
    }
    for (std::uint8_t number : kEmptyKeyNumbers) {
        if (!IsEmptyKey(keys[number]))
            return false;
    }
    return empty == kEmptyKeyNumbers.size() && IsEmptyKey(keys[0]) &&
           IsEmptyKey(keys[kKeyTableSize - 1]);
}

constexpr bool ShiftColumnsSelectCharacters()
{
    for (std::uint32_t column : kShiftColumnTable) {
        if (column < 3 || column > 8)
            return false;
    }
    return true;
}

// The searched records each name a key of the layout, once; the slots past
// them are zero.
constexpr bool AltGrLockRecordsAreWellFormed(const Layout& layout)
{
    if (layout.altGrLockCount > kMaxAltGrLockRecords)
        return false;
    for (std::uint32_t i = 0; i < kMaxAltGrLockRecords; ++i) {
        const AltGrLockRecord& record = layout.altGrLockTable[i];
        if (i >= layout.altGrLockCount) {
            if (record.vkey != 0 || record.capsAffected != 0 ||
                record.lockChars != std::array<std::uint16_t, 2>{})
                return false;
            continue;
        }
        if (record.vkey == 0 || FindKeyByVKey(layout, record.vkey) == kNotFound)
            return false;
        if (FindAltGrLockEntry(layout, record.vkey) != i)
            return false;
    }
    return true;
}

// Records stand in the order of their index, 1 to 5.
constexpr bool DeadKeysAreInIndexOrder(const Layout& layout)
{
    for (std::uint32_t i = 0; i < kDeadKeyCount; ++i) {
        if (layout.deadKeyList[i].deadIndex != i + 1 || layout.deadKeyList[i].deadChar == 0)
            return false;
    }
    return true;
}

constexpr bool ComposeBaseKeysAreDistinct()
{
    for (std::uint32_t i = 0; i < kComposeRecordCount; ++i) {
        for (std::uint32_t j = i + 1; j < kComposeRecordCount; ++j) {
            if (kDeadKeyComposeTable[i].baseVKey == kDeadKeyComposeTable[j].baseVKey)
                return false;
        }
    }
    return true;
}

// The overlay records carry the virtual keys of the keypad's physical keys,
// in keypad order, and each delivers a virtual key of its own.
constexpr bool NumPadOverlayLiesOnTheKeypadKeys(const Layout& layout)
{
    for (std::uint32_t i = 0; i < kNumPadOverlayCount; ++i) {
        const NumPadOverlayEntry& record = layout.numPadOverlayTable[i];
        if (record.baseVKey != KeyNumberToVKey(layout, kNumPadOverlayKeyNumbers[i]))
            return false;
        if (record.padVKey == 0 || record.padChar == 0)
            return false;
        for (std::uint32_t j = i + 1; j < kNumPadOverlayCount; ++j) {
            if (record.padVKey == layout.numPadOverlayTable[j].padVKey)
                return false;
        }
    }
    return true;
}

constexpr bool DisplayAdjustKeysAreTheirKeys(const Layout& layout)
{
    for (std::uint32_t i = 0; i < kDisplayAdjustKeyCount; ++i) {
        if (layout.displayAdjustVKeys[i] != KeyNumberToVKey(layout, kDisplayAdjustKeyNumbers[i]))
            return false;
    }
    return true;
}

// The compact tables hold exactly what the layout writes: every key at its
// number with all its fields, every AltGr-lock record, and every scan code.
template <std::size_t CharacterKeyCount, std::size_t SharedKeyCount>
constexpr bool HoldsTheWrittenKeys(const Layout& layout,
                                   const std::array<NumberedKey, CharacterKeyCount>& characterKeys,
                                   const std::array<NumberedKey, SharedKeyCount>& sharedKeys)
{
    for (const NumberedKey& key : characterKeys) {
        if (KeyAt(layout, key.number) != key.entry)
            return false;
    }
    for (const NumberedKey& key : sharedKeys) {
        if (KeyAt(layout, key.number) != key.entry)
            return false;
    }
    return true;
}

template <std::size_t Count>
constexpr bool HoldsTheLockRecords(const Layout& layout,
                                   const std::array<AltGrLockEntry, Count>& records)
{
    if (layout.altGrLockCount != Count)
        return false;
    for (std::uint32_t i = 0; i < Count; ++i) {
        if (layout.altGrLockTable[i].vkey != records[i].vkey)
            return false;
        for (std::uint32_t column = 1; column <= 4; ++column) {
            if (AltGrLockCharacterAt(layout, i, column) != records[i].lockChars[column - 1])
                return false;
        }
    }
    return true;
}

constexpr bool HoldsTheScanCodes(const Layout& layout, const std::array<std::uint16_t, 256>& table)
{
    for (std::uint32_t vkey = 0; vkey < 256; ++vkey) {
        if (VKeyToScanCode(layout, vkey) != table[vkey])
            return false;
    }
    return true;
}

// Every rule above at once, for the library's own layout. When it fails,
// layouts_test names the rule that broke.
constexpr bool LayoutIsWellFormed(const Layout& layout)
{
    const WrittenKeyTable keys = WrittenKeys(layout);
    return VKeysWithoutKeysGiveNothing(layout) && CapsAffectedIsZeroOrOne(keys) &&
           KeysWithoutVKeyAreEmpty(keys) && NoVKeyTwice(keys) && EmptyKeysAreTheListedOnes(keys) &&
           ShiftColumnsSelectCharacters() && AltGrLockRecordsAreWellFormed(layout) &&
           DeadKeysAreInIndexOrder(layout) && ComposeBaseKeysAreDistinct() &&
           NumPadOverlayLiesOnTheKeypadKeys(layout) && DisplayAdjustKeysAreTheirKeys(layout);
}

}  // namespace kbd
