// The three layouts' tables read through their lookups: key numbers to
// virtual keys and scan codes, character cells in every shift state, the
// AltGr lock, dead keys and their compositions, the numeric overlay and the
// display-adjust keys, and the points in which the deliverables differ.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>

#include "layouts/brazil.h"
#include "layouts/compose.h"
#include "layouts/invariants.h"
#include "layouts/latam.h"
#include "layouts/nordic.h"
#include "layouts/tables.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace kbd {
namespace {

// Asks each layout a question by physical key number and compares the answer with a literal. The
// helpers chain the production lookups, from key number to virtual key, then to a table row, then
// to a column picked from the shift state, so a wrong result in any link shows up as a wrong
// character. Tests shared by all layouts run once per layout through a parameterized fixture, and
// the rest state the cells of one layout or compare layouts with each other. Tests that need a
// changed table alter a copy, so the shared layout constants stay untouched and the tests can run
// in any order.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kCaps = KeyShiftCapitalFlag;
constexpr std::uint32_t kShift = KeyShiftAnyShiftFlag;
constexpr std::uint32_t kCtrl = KeyShiftAnyCtrlFlag;
constexpr std::uint32_t kAlt = KeyShiftAnyAltFlag;
// AltGr has no flag of its own here: it is Ctrl and Alt held together, so kCtrl | kAlt in the
// column tests is the same state.
constexpr std::uint32_t kAltGr = KeyShiftAnyCtrlFlag | KeyShiftAnyAltFlag;

constexpr std::uint32_t kVKeyA = 'A';
constexpr std::uint32_t kNumPad7 = 0x67;

// The character of a key outside the AltGr lock, found the way character
// translation finds it: key, then column, then word. 0 when there is none.
std::uint16_t CharacterOf(const Layout& layout, std::uint32_t keyNumber, std::uint32_t shiftState)
{
    // The row is searched by virtual key, not indexed by key number. A key without a virtual key
    // therefore resolves to entry 0, whose cells are empty, and still yields 0 without reaching
    // the kNotFound branch.
    std::uint32_t index = FindKeyByVKey(layout, KeyNumberToVKey(layout, keyNumber));
    if (index == kNotFound)
        return 0;
    // The column has to be chosen with the row already known, because whether Caps Lock swaps base
    // and Shift is a property of the key.
    return KeyCharacterAt(layout, index, SelectKeyColumn(layout, shiftState, index));
}

// The character of a key while the AltGr lock is on; 0 when it has no record.
std::uint16_t LockedCharacterOf(const Layout& layout, std::uint32_t keyNumber,
                                std::uint32_t shiftState)
{
    // The lock has its own table and its own numbering of records, so the index found here must
    // not be used with the key table. A result of 0 can mean a missing record or an empty cell in
    // an existing one.
    std::uint32_t record = FindAltGrLockEntry(layout, KeyNumberToVKey(layout, keyNumber));
    if (record == kNotFound)
        return 0;
    return AltGrLockCharacterAt(layout, record, SelectAltGrLockColumn(shiftState));
}

// The dead-key index of a character, 0 when it is not a dead key.
std::uint32_t DeadIndexOf(const Layout& layout, std::uint16_t character)
{
    // Being dead is a property of the character, not of the key or shift state that produced it.
    // The same character is dead in one layout and ordinary in another, depending on this list.
    for (const DeadKeyEntry& entry : layout.deadKeyList) {
        if (entry.deadChar == character)
            return entry.deadIndex;
    }
    return 0;
}

// What a base key composes with an accent; 0 when the key has no record.
std::uint16_t Composed(std::uint32_t baseVKey, std::uint32_t deadIndex, bool upperCase)
{
    for (const ComposeEntry& entry : kDeadKeyComposeTable) {
        // Dead-key indexes count from 1 while the arrays count from 0, so index 4 reads element 3.
        // Callers must pass 1 to 5: an index of 0 would wrap to a huge unsigned subscript.
        if (entry.baseVKey == baseVKey)
            return upperCase ? entry.upper[deadIndex - 1] : entry.lower[deadIndex - 1];
    }
    return 0;
}

// One expected result: this key in this shift state gives this character, with 0 standing for no
// character. The same rows serve both the ordinary and the locked lookups.
struct Cell {
    std::uint32_t keyNumber;
    std::uint32_t shiftState;
    std::uint16_t character;
};

void ExpectCells(const Layout& layout, std::initializer_list<Cell> cells)
{
    for (const Cell& cell : cells) {
        // A failure inside the loop would otherwise report the same source position for every row.
        // The key number is streamed before std::hex, so it prints in decimal, as the rows write
        // it, and only the shift state prints in hexadecimal.
        SCOPED_TRACE(testing::Message() << "key " << cell.keyNumber << ", shift state 0x"
                                        << std::hex << cell.shiftState);
        EXPECT_EQ(CharacterOf(layout, cell.keyNumber, cell.shiftState), cell.character);
    }
}

// Takes the same rows as ExpectCells but reads the AltGr-lock table, so a key can have different
// expected characters in the two lists. Ctrl and Alt need not be in the state, because the lock
// lookup disregards them.
void ExpectLockedCells(const Layout& layout, std::initializer_list<Cell> cells)
{
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << "key " << cell.keyNumber << ", shift state 0x"
                                        << std::hex << cell.shiftState);
        EXPECT_EQ(LockedCharacterOf(layout, cell.keyNumber, cell.shiftState), cell.character);
    }
}

// Expected overlay result for a key; zero in both padVKey and padChar states that the key is not
// part of the numeric overlay.
struct Overlay {
    std::uint32_t keyNumber;
    std::uint32_t padVKey;
    std::uint16_t padChar;
};

void ExpectOverlay(const Layout& layout, std::initializer_list<Overlay> keys)
{
    for (const Overlay& key : keys) {
        SCOPED_TRACE(testing::Message() << "key " << key.keyNumber);
        // The character is looked up from the pad key just found, not from the expected one, so
        // both steps are tested as a chain. For a key outside the overlay the first step gives 0,
        // and the second must then turn 0 into 0.
        std::uint32_t padVKey = NumPadVKeyForBase(layout, KeyNumberToVKey(layout, key.keyNumber));
        EXPECT_EQ(padVKey, key.padVKey);
        EXPECT_EQ(NumPadCharForVKey(layout, padVKey), key.padChar);
    }
}

// ------------------------------------------------ lookups, in every layout

struct NamedLayout {
    // This becomes the suffix of the generated test names, so it has to be unique and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    const Layout* layout;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedLayout. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const NamedLayout& named, std::ostream* os)
{
    *os << named.name;
}

// Fixture that runs each TEST_P body once for each layout listed in the instantiation below. A new
// layout added there gets all of these tests without further changes.
class EveryLayout : public testing::TestWithParam<NamedLayout> {
protected:
    const Layout& layout() const { return *GetParam().layout; }
};

INSTANTIATE_TEST_SUITE_P(Layouts, EveryLayout,
                         testing::Values(NamedLayout{"Nordic", &kNordicLayout},
                                         NamedLayout{"Brazil", &kBrazilLayout},
                                         NamedLayout{"Latam", &kLatamLayout}),
                         [](const testing::TestParamInfo<NamedLayout>& info) {
                             return info.param.name;
                         });

TEST_P(EveryLayout, ReleaseCodeReadsThePressEntry)
{
    // Bit 7 marks a release, so 0x31 pressed is 0xB1 released and both must read entry 0x31. The
    // samples include 0x7F, the highest code a press can have.
    for (std::uint32_t press : {0x05u, 0x31u, 0x44u, 0x7Fu}) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << press);
        EXPECT_EQ(KeyNumberToVKey(layout(), press | 0x80), KeyNumberToVKey(layout(), press));
        EXPECT_EQ(KeyNumberToScanCode(layout(), press | 0x80),
                  KeyNumberToScanCode(layout(), press));
    }
}

TEST_P(EveryLayout, KeyNumberIgnoresBitsAboveTheKey)
{
    EXPECT_EQ(KeyNumberToVKey(layout(), 0x31), kVKeyA);
    EXPECT_EQ(KeyNumberToScanCode(layout(), 0x31), 0x001E);
    // Only the low seven bits select the entry: 0x1B1 and 0xFFFFFF31 both reduce to 0x31, which is
    // 49, the A key.
    EXPECT_EQ(KeyNumberToVKey(layout(), 0x1B1), kVKeyA);
    EXPECT_EQ(KeyNumberToScanCode(layout(), 0xFFFFFF31), 0x001E);
}

TEST_P(EveryLayout, HighestCodesGiveEntry127NotEntry128)
{
    // The table has an entry 128, but a seven-bit key number ends at 127: 0x7F and 0xFF both
    // reduce to 127, and 0x80 reduces to 0.
    for (std::uint32_t code : {0x7Fu, 0xFFu}) {
        EXPECT_EQ(KeyNumberToVKey(layout(), code), VK_OEM_8);
        EXPECT_EQ(KeyNumberToScanCode(layout(), code), 0x00DF);
    }
    EXPECT_EQ(KeyNumberToVKey(layout(), 0x80), 0);  // entry 0, not 128
}

TEST_P(EveryLayout, FindKeyByVKey)
{
    EXPECT_EQ(FindKeyByVKey(layout(), kVKeyA), 49u);
    EXPECT_EQ(FindKeyByVKey(layout(), VK_OEM_8), 127u);
    EXPECT_EQ(FindKeyByVKey(layout(), VK_F1), kNotFound);
    // The search compares the whole value. Unlike a key number, a virtual key with extra high bits
    // is not cut down to one that exists.
    EXPECT_EQ(FindKeyByVKey(layout(), 0x10000 | kVKeyA), kNotFound);
}

TEST_P(EveryLayout, VKeyZeroFindsTheEmptyFirstEntry)
{
    // Virtual key 0 is found, at entry 0, rather than reported as kNotFound. That is harmless only
    // while entry 0 has no characters, which the loop below checks, and which CharacterOf depends
    // on for keys without a virtual key.
    ASSERT_EQ(FindKeyByVKey(layout(), 0), 0u);
    for (std::uint32_t shiftState : {kPlain, kShift, kCtrl, kAltGr, kAltGr | kShift | kCaps})
        EXPECT_EQ(KeyCharacterAt(layout(), 0, SelectKeyColumn(layout(), shiftState, 0)), 0);
}

TEST_P(EveryLayout, ScanCodeOfAVirtualKeyUsesItsLowByte)
{
    EXPECT_EQ(VKeyToScanCode(layout(), VK_LSHIFT), 0x002A);
    // Here the high bits are dropped, in contrast to FindKeyByVKey: 0x100 | VK_LSHIFT gives the
    // same scan code as VK_LSHIFT alone.
    EXPECT_EQ(VKeyToScanCode(layout(), 0x100 | VK_LSHIFT), 0x002A);
    EXPECT_EQ(VKeyToScanCode(layout(), VK_UP), 0xE048);
    EXPECT_EQ(VKeyToScanCode(layout(), VK_HOME), 0xE047);
    // A virtual key without a scan code gives 0, not kNotFound, so callers have to treat 0 as no
    // scan code.
    EXPECT_EQ(VKeyToScanCode(layout(), VK_F20), 0);
}

TEST_P(EveryLayout, NumPadKeysAreNotBaseKeys)
{
    // The two lookups run in one direction each: '7' leads to the pad key, and the pad key leads
    // to the character. Feeding either one the other's input gives 0, so they have to be called in
    // this order.
    EXPECT_EQ(NumPadVKeyForBase(layout(), '7'), kNumPad7);
    EXPECT_EQ(NumPadVKeyForBase(layout(), kNumPad7), 0);
    EXPECT_EQ(NumPadVKeyForBase(layout(), kVKeyA), 0);
    EXPECT_EQ(NumPadCharForVKey(layout(), kNumPad7), u'7');
    EXPECT_EQ(NumPadCharForVKey(layout(), '7'), 0);
    EXPECT_EQ(NumPadCharForVKey(layout(), 0x10000 | kNumPad7), 0);
}

TEST_P(EveryLayout, AltGrLockSearchEndsAtTheLastRecord)
{
    std::uint32_t last = layout().altGrLockCount - 1;
    // Expecting exactly the last position also shows that no earlier record has the same virtual
    // key, since the search would have stopped there. The subtraction above needs at least one
    // record in the layout.
    EXPECT_EQ(FindAltGrLockEntry(layout(), layout().altGrLockTable[last].vkey), last);
    EXPECT_EQ(FindAltGrLockEntry(layout(), 0), kNotFound);  // the zero slots past it
    EXPECT_EQ(FindAltGrLockEntry(layout(), VK_NUMPAD0), kNotFound);
    EXPECT_EQ(FindAltGrLockEntry(layout(), 0x10000 | layout().altGrLockTable[0].vkey), kNotFound);
}

TEST_P(EveryLayout, SharedKeysAreTheSame)
{
    for (const NumberedKey& key : kVirtualKeyOnlyKeys) {
        // The number is widened to int so that a byte-sized value prints as digits and not as a
        // character.
        SCOPED_TRACE(testing::Message() << "key " << int{key.number});
        EXPECT_EQ(KeyNumberToVKey(layout(), key.number), key.entry.vkey);
        // Going from number to virtual key and back must return the same number, which fails if an
        // earlier entry claims the same virtual key.
        EXPECT_EQ(FindKeyByVKey(layout(), key.entry.vkey), key.number);
        for (std::uint32_t shiftState : {kPlain, kShift, kCtrl, kAltGr})
            EXPECT_EQ(CharacterOf(layout(), key.number, shiftState), 0);
    }
}

TEST_P(EveryLayout, TablesHoldTheirInvariants)
{
    // Some checks take the key table expanded to its written form, others need the layout itself
    // because they read the lock, dead-key, overlay or display-adjust data. The expansion is done
    // once and shared.
    const WrittenKeyTable keys = WrittenKeys(layout());
    EXPECT_TRUE(VKeysWithoutKeysGiveNothing(layout()));
    EXPECT_TRUE(CapsAffectedIsZeroOrOne(keys));
    EXPECT_TRUE(KeysWithoutVKeyAreEmpty(keys));
    EXPECT_TRUE(NoVKeyTwice(keys));
    EXPECT_TRUE(EmptyKeysAreTheListedOnes(keys));
    EXPECT_TRUE(AltGrLockRecordsAreWellFormed(layout()));
    EXPECT_TRUE(DeadKeysAreInIndexOrder(layout()));
    EXPECT_TRUE(NumPadOverlayLiesOnTheKeypadKeys(layout()));
    EXPECT_TRUE(DisplayAdjustKeysAreTheirKeys(layout()));
}

// ------------------------------------------------ entry 128

// A layout's keys as written, with one entry replaced.
constexpr WrittenKeyTable KeysWith(const Layout& layout, std::uint32_t number, KeyEntry entry)
{
    // Works on an expanded copy, so the row may hold values that the stored form cannot, such as a
    // Caps Lock flag of 2. Tests of such rows must use this result directly and not go through
    // WithKey.
    WrittenKeyTable keys = WrittenKeys(layout);
    keys[number] = entry;
    return keys;
}

// The layout with those keys stored, for an entry that needs no more
// character rows than the layout has.
constexpr Layout WithKey(Layout layout, std::uint32_t number, KeyEntry entry)
{
    // The layout is passed by value, so the caller's constant is not affected. Only the key table
    // is rebuilt; the scan-code table stays as it was and is handed to the packing step along with
    // the keys.
    layout.keyTable = PackKeyTable(KeysWith(layout, number, entry), ScanCodeTableOf(layout));
    return layout;
}

TEST(KeyTable, Entry128IsReachedOnlyBySearch)
{
    // VK_F1 suits this test because no layout has it in its key table, so a match can come only
    // from the added entry. The entry has no characters and therefore needs no extra character
    // row.
    constexpr Layout layout = WithKey(kNordicLayout, 128, {VK_F1, 0x003B, 0, {}});
    EXPECT_EQ(FindKeyByVKey(layout, VK_F1), 128u);
    // All 256 byte values are tried, since both press and release codes could reach the entry if
    // the masking to seven bits were changed.
    for (std::uint32_t code = 0; code <= 0xFF; ++code)
        EXPECT_NE(KeyNumberToVKey(layout, code), VK_F1) << "code " << code;
}

// ------------------------------------------------ the compact forms

// What the stored tables cannot hold must not be stored silently: the
// layout's compile-time checks compare the stored tables with the written
// ones, and these are the cases they catch.
TEST(CompactTables, ScanCodesThatOneByteHolds)
{
    // What survives is a code up to 0x7F, either bare or with an E0 prefix, which makes 2 x 128 =
    // 256 possibilities and fills one byte exactly.
    for (std::uint16_t code : {0x0000, 0x0001, 0x007F, 0xE000, 0xE048, 0xE07F})
        EXPECT_EQ(UnpackScanCode(PackScanCode(code)), code) << std::hex << code;
    // These lose information in two ways: 0x0080, 0x00DF and 0xE080 need an eighth code bit, while
    // 0xE148 and 0x0148 have a high byte that is neither 00 nor E0.
    for (std::uint16_t code : {0x0080, 0x00DF, 0xE080, 0xE148, 0x0148})
        EXPECT_NE(UnpackScanCode(PackScanCode(code)), code) << std::hex << code;
}

// Keys stored in the Nordic layout's place and read back.
WrittenKeyTable StoredAndReadBack(const WrittenKeyTable& keys)
{
    Layout layout = kNordicLayout;
    // Packing is given the Nordic scan-code table because the copied layout keeps that same table
    // for reading back. With two different tables a key's scan code could change on the way even
    // though everything fitted.
    layout.keyTable = PackKeyTable(keys, ScanCodeTableOf(kNordicLayout));
    return WrittenKeys(layout);
}

TEST(CompactTables, KeysBeyondTheirRoomDoNotReadBack)
{
    const WrittenKeyTable keys = WrittenKeys(kNordicLayout);
    // The unchanged keys must survive first; otherwise the mismatches expected below would prove
    // nothing about the limits.
    ASSERT_EQ(StoredAndReadBack(keys), keys);

    WrittenKeyTable oneKeyMore = keys;  // a 53rd character key
    // Entry 16 is used because it has no characters in this layout, so giving it one raises the
    // number of character keys from 52 to 53. Overwriting a character key would leave the number
    // at 52.
    oneKeyMore[16] = {VK_F1, 0x003B, 0, {u'x', 0, 0, 0, 0, 0}};
    EXPECT_NE(StoredAndReadBack(oneKeyMore), oneKeyMore);

    WrittenKeyTable wideVKey = keys;
    // 0x141 needs nine bits, and its low byte is 0x41, the virtual key of A. The scan code is the
    // one A has and there are no characters, so the width of the virtual key is the only limit
    // tried here.
    wideVKey[16] = {0x141, 0x001E, 0, {}};
    EXPECT_NE(StoredAndReadBack(wideVKey), wideVKey);

    // The utility key and keys 49-58 with scan codes of their own: one more
    // than there is room for.
    WrittenKeyTable ownScanCodes = keys;
    // Ten keys get a scan code that differs from the one their virtual key has in the scan-code
    // table. With the utility key that makes eleven.
    for (std::uint32_t number = 49; number <= 58; ++number)
        ownScanCodes[number].scanCode = 0x0070;
    EXPECT_NE(StoredAndReadBack(ownScanCodes), ownScanCodes);
    // Restoring key 58 brings the number down from eleven to ten, which must fit. The pair of
    // checks fixes the limit from both sides.
    ownScanCodes[58] = keys[58];
    EXPECT_EQ(StoredAndReadBack(ownScanCodes), ownScanCodes);
}

// AltGr-lock records stored in the Nordic layout's place read back as written.
template <std::size_t Count>
bool LockRecordsReadBack(const std::array<AltGrLockEntry, Count>& records)
{
    Layout layout = kNordicLayout;
    layout.altGrLockTable = PackAltGrLockTable(records);
    // The number of records must be set along with the table, because it, and not a terminating
    // record, tells the search where to stop.
    layout.altGrLockCount = Count;
    return HoldsTheLockRecords(layout, records);
}

TEST(CompactTables, LockRecordsThatCapsLockChangesOtherwiseDoNotReadBack)
{
    // The four cells are plain, Shift, Caps Lock, and Shift with Caps Lock. In this record the
    // last two repeat the first two; in the next they are the first two swapped. Either way the
    // last two follow from the first two, so they need not be stored.
    constexpr AltGrLockEntry kCapsLockIgnored = {'2', {u'@', 0, u'@', 0}};
    constexpr AltGrLockEntry kCapsLockExchanges = {VK_OEM_3, {u'ø', u'Ø', u'Ø', u'ø'}};
    // Caps Lock alone gives x, which is neither the plain q nor the shifted Q, so no rule can
    // rebuild it from the first two cells.
    constexpr AltGrLockEntry kNeither = {'Q', {u'q', u'Q', u'x', u'Q'}};
    EXPECT_TRUE(LockRecordsReadBack(std::array{kCapsLockIgnored, kCapsLockExchanges}));
    // The first record is one already shown to survive, so the mismatch can come only from
    // kNeither.
    EXPECT_FALSE(LockRecordsReadBack(std::array{kCapsLockIgnored, kNeither}));
}

// ------------------------------------------------ shift columns

// The word each shift state selects, for a letter key (Caps Lock exchanges
// base and Shift) and for a digit key (Caps Lock has no effect).
struct ColumnCase {
    // Columns count the words of a key entry: 0 to 2 are the virtual key, scan code and Caps Lock
    // flag, so characters start at 3. They run plain, Shift, Ctrl, Ctrl+Shift, AltGr, AltGr+Shift,
    // up to column 8.
    std::uint32_t shiftState;
    std::uint32_t letterColumn;
    std::uint32_t digitColumn;
};

TEST(SelectKeyColumn, EveryShiftState)
{
    constexpr std::uint32_t kLetterKey = 49;
    constexpr std::uint32_t kDigitKey = 18;
    // The first sixteen rows are all combinations of the four modifiers. Alt alone changes
    // nothing, and Caps Lock has no effect under Ctrl. Under AltGr, Caps Lock acts as Shift even
    // on a digit key, and adding Shift does not undo it: both give column 8. So AltGr with Caps
    // Lock on Nordic key 18 reads an empty cell, not the @ in column 7.
    const ColumnCase cases[] = {
        {kPlain, 3, 3},
        {kCaps, 4, 3},
        {kAlt, 3, 3},
        {kAlt | kCaps, 4, 3},
        {kShift, 4, 4},
        {kShift | kCaps, 3, 4},
        {kShift | kAlt, 4, 4},
        {kShift | kAlt | kCaps, 3, 4},
        {kCtrl, 5, 5},
        {kCtrl | kCaps, 5, 5},
        {kCtrl | kAlt, 7, 7},
        {kCtrl | kAlt | kCaps, 8, 8},
        {kCtrl | kShift, 6, 6},
        {kCtrl | kShift | kCaps, 6, 6},
        {kCtrl | kShift | kAlt, 8, 8},
        {kCtrl | kShift | kAlt | kCaps, 8, 8},
        // Which side a modifier is on, dead-key and other low flags, and bit
        // 31 do not change the row.
        {kCtrl | KeyShiftLeftCtrlFlag | KeyShiftRightAltFlag, 5, 5},
        {kShift | KeyShiftDeadFlag | KeyShiftNumLockFlag | 0x80000000, 4, 4},
    };
    // Every layout is tried because the Caps Lock flag comes from its own key table; key 49 must
    // respond to Caps Lock and key 18 must not in all three.
    for (const Layout* layout : {&kNordicLayout, &kBrazilLayout, &kLatamLayout}) {
        for (const ColumnCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "shift state 0x" << std::hex << c.shiftState);
            EXPECT_EQ(SelectKeyColumn(*layout, c.shiftState, kLetterKey), c.letterColumn);
            EXPECT_EQ(SelectKeyColumn(*layout, c.shiftState, kDigitKey), c.digitColumn);
        }
    }
}

TEST(SelectAltGrLockColumn, OnlyShiftAndCapsLockCount)
{
    // Column 0 is the record's virtual key, so cells start at 1. Shift adds 1 and Caps Lock adds
    // 2, which gives 4 for both. Unlike the ordinary AltGr columns, Shift and Caps Lock together
    // have a cell of their own.
    EXPECT_EQ(SelectAltGrLockColumn(kPlain), 1u);
    EXPECT_EQ(SelectAltGrLockColumn(kAltGr), 1u);
    EXPECT_EQ(SelectAltGrLockColumn(kAltGr | kShift), 2u);
    EXPECT_EQ(SelectAltGrLockColumn(kAltGr | kCaps), 3u);
    EXPECT_EQ(SelectAltGrLockColumn(kAltGr | kShift | kCaps), 4u);
    EXPECT_EQ(SelectAltGrLockColumn(kShift | kCaps | KeyShiftLeftShiftFlag | 0x80000000), 4u);
}

// ------------------------------------------------ dead-key compositions

TEST(DeadKeyComposeTable, SpaceGivesTheAccents)
{
    // The array is in dead-key index order, so its position plus 1 is the index. Space has the
    // same accent in both cases, so Shift or Caps Lock does not matter after a dead key.
    const std::uint16_t accents[] = {u'`', u'´', u'^', u'~', u'¨'};
    for (std::uint32_t index = 1; index <= 5; ++index) {
        EXPECT_EQ(Composed(VK_SPACE, index, false), accents[index - 1]);
        EXPECT_EQ(Composed(VK_SPACE, index, true), accents[index - 1]);
    }
}

TEST(DeadKeyComposeTable, Compositions)
{
    // These numbers are the positions in each layout's dead-key list, counted from 1. The compose
    // table is shared by the layouts, so they must all number their accents in this order.
    constexpr std::uint32_t kGrave = 1, kAcute = 2, kCircumflex = 3, kTilde = 4, kDiaeresis = 5;
    EXPECT_EQ(Composed('A', kGrave, false), u'à');
    EXPECT_EQ(Composed('A', kGrave, true), u'À');
    EXPECT_EQ(Composed('E', kAcute, false), u'é');
    EXPECT_EQ(Composed('I', kCircumflex, true), u'Î');
    EXPECT_EQ(Composed('N', kTilde, false), u'ñ');
    EXPECT_EQ(Composed('N', kTilde, true), u'Ñ');
    EXPECT_EQ(Composed('O', kTilde, true), u'Õ');
    EXPECT_EQ(Composed('U', kDiaeresis, false), u'ü');
    EXPECT_EQ(Composed('Y', kAcute, false), u'ý');
    EXPECT_EQ(Composed('Y', kDiaeresis, true), 0x0178);  // Ÿ, beyond Latin-1
}

TEST(DeadKeyComposeTable, PairsThatDoNotCompose)
{
    // This marks a pair that does not compose although the base key has a record; 0 means that
    // there is no record. The value equals the Latin-1 code of ÿ, so that letter cannot be told
    // apart from the marker and cannot be offered as a composition.
    constexpr std::uint16_t kNoComposition = 0x00FF;
    EXPECT_EQ(Composed('E', 4, false), kNoComposition);
    EXPECT_EQ(Composed('E', 4, true), kNoComposition);
    EXPECT_EQ(Composed('N', 1, false), kNoComposition);
    EXPECT_EQ(Composed('Y', 5, false), kNoComposition);  // ÿ is not offered
    EXPECT_EQ(Composed('U', 4, true), kNoComposition);
    EXPECT_EQ(Composed('B', 1, false), 0);  // no record at all
}

// ------------------------------------------------ Nordic

TEST(NordicLayout, CharacterCells)
{
    // clang-format off
    ExpectCells(kNordicLayout, {
        { 18, kPlain,          u'2'},
        { 18, kShift,          u'"'},
        { 18, kAltGr,          u'@'},
        { 18, kCaps,           u'2'},
        { 18, kCaps | kShift,  u'"'},
        { 18, kAltGr | kCaps,  0},              // its AltGr+Shift cell is empty
        { 20, kShift,          u'¤'},
        { 20, kAltGr,          u'$'},
        { 35, kAltGr,          u'€'},
        { 43, kPlain,          u'å'},
        { 43, kCaps,           u'Å'},
        { 43, kCaps | kShift,  u'å'},
        { 43, kCtrl,           0x001B},
        { 36, kCtrl,           0x0012},
        { 50, kCtrl,           0x0013},
        { 50, kCtrl | kShift,  0x0013},
        { 50, kCtrl | kCaps,   0x0013},
        { 49, kAlt,            u'a'},
        { 58, kPlain,          u'ö'},
        { 58, kCaps,           u'Ö'},
        { 58, kAltGr,          u'ø'},
        { 58, kAltGr | kShift, u'Ø'},
        { 58, kAltGr | kCaps,  u'Ø'},
        { 75, kPlain,          u'ä'},
        { 75, kAltGr,          u'æ'},
        { 75, kAltGr | kShift, u'Æ'},
        { 71, kAltGr,          u'µ'},
        {102, kPlain,          u'§'},
        {102, kShift,          u'½'},
        {102, kAltGr,          u'|'},
        { 44, kPlain,          0x0008},
        { 44, kCtrl,           0x007F},
        { 76, kCtrl,           0x000A},
        {116, kCtrl,           u' '},
        {116, kAltGr,          u' '},
        {116, kCtrl | kShift,  0},
    });
    // clang-format on
}

// Caps Lock follows a different rule here than under held AltGr. On key 18 it leaves the @ in
// place, where AltGr with Caps Lock gives nothing, and on key 58 Shift with Caps Lock returns to
// the small ø, where AltGr with both would give the capital.
TEST(NordicLayout, AltGrLockCells)
{
    // clang-format off
    ExpectLockedCells(kNordicLayout, {
        { 58, kPlain,         u'ø'},
        { 58, kShift,         u'Ø'},
        { 58, kCaps,          u'Ø'},
        { 58, kShift | kCaps, u'ø'},
        { 75, kCaps,          u'Æ'},
        { 18, kPlain,         u'@'},
        { 18, kShift,         0},
        { 18, kCaps,          u'@'},
        { 65, kPlain,         u'<'},
        { 66, kPlain,         u'>'},
        { 49, kPlain,         0},               // A has no record
        { 60, kPlain,         u'~'},
    });
    // clang-format on
    EXPECT_EQ(CharacterOf(kNordicLayout, 60, kAltGr), 0);  // only the lock gives the tilde
}

TEST(NordicLayout, DeadKeys)
{
    // The checks go from key to character to dead-key index, so they fail both when the key
    // produces another accent and when the list numbers it differently.
    EXPECT_EQ(DeadIndexOf(kNordicLayout, CharacterOf(kNordicLayout, 28, kPlain)), 2u);  // ´
    EXPECT_EQ(DeadIndexOf(kNordicLayout, CharacterOf(kNordicLayout, 28, kShift)), 1u);  // `
    EXPECT_EQ(DeadIndexOf(kNordicLayout, CharacterOf(kNordicLayout, 59, kPlain)), 5u);  // ¨
    EXPECT_EQ(DeadIndexOf(kNordicLayout, CharacterOf(kNordicLayout, 59, kShift)), 3u);  // ^
    // The tilde is read through the lock because key 60 has no ordinary AltGr character. Looking
    // it up with CharacterOf would give 0.
    EXPECT_EQ(DeadIndexOf(kNordicLayout, LockedCharacterOf(kNordicLayout, 60, kPlain)), 4u);
    // This is the small tilde, U+02DC, not the ASCII one. Nordic lists only the ASCII tilde as
    // dead, so the look-alike is an ordinary character.
    EXPECT_EQ(DeadIndexOf(kNordicLayout, u'˜'), 0u);
}

TEST(NordicLayout, ScanCodes)
{
    // All four belong to the virtual keys whose scan codes differ in the other two layouts;
    // VK_SEPARATOR and VK_OEM_102, for example, have none there.
    EXPECT_EQ(VKeyToScanCode(kNordicLayout, VK_SEPARATOR), 0x0033);
    EXPECT_EQ(VKeyToScanCode(kNordicLayout, VK_OEM_102), 0x0056);
    EXPECT_EQ(VKeyToScanCode(kNordicLayout, VK_MULTIPLY), 0x0037);
    EXPECT_EQ(VKeyToScanCode(kNordicLayout, VK_OEM_1), 0x001B);
}

// Keys 72 and 73 give a comma and a period in every layout, but the virtual keys behind them are
// exchanged: here the comma is VK_DECIMAL, in the other two layouts it is VK_SEPARATOR. Comparing
// characters alone would miss this.
TEST(NordicLayout, NumericOverlay)
{
    // clang-format off
    ExpectOverlay(kNordicLayout, {
        { 23, kNumPad7,     u'7'},
        { 26, VK_DIVIDE,    u'/'},
        { 42, VK_MULTIPLY,  u'*'},
        { 58, VK_SUBTRACT,  u'-'},
        { 71, VK_NUMPAD0,   u'0'},
        { 72, VK_DECIMAL,   u','},
        { 73, VK_SEPARATOR, u'.'},
        { 74, VK_ADD,       u'+'},
        { 75, 0,            0},
    });
    // clang-format on
}

// ------------------------------------------------ Brazilian Portuguese

TEST(BrazilLayout, CharacterCells)
{
    // clang-format off
    ExpectCells(kBrazilLayout, {
        { 18, kPlain,         u'2'},
        { 18, kShift,         u'@'},
        { 18, kAltGr,         u'²'},
        { 20, kShift,         u'\\'},
        { 22, kShift,         u'¨'},
        { 22, kCtrl | kShift, 0x001E},
        { 58, kPlain,         u'ç'},
        { 58, kCaps,          u'Ç'},
        { 58, kCaps | kShift, u'ç'},
        { 58, kCtrl,          0x001D},
        { 59, kPlain,         u'['},
        { 59, kCtrl,          0x001B},
        { 59, kAltGr,         u'ª'},
        { 60, kAltGr,         u'º'},
        { 33, kAltGr,         u'/'},
        { 34, kAltGr,         u'?'},
        { 49, kAltGr,         u'°'},
        { 72, kAltGr,         u'«'},
        { 73, kAltGr,         u'»'},
        { 74, kPlain,         u';'},
        {102, kShift,         u'"'},
    });
    // clang-format on
}

// The zeros have different origins: key 17 has a record whose Shift cell is empty, while key 58
// has no record, so no shift state can give it a character under the lock.
TEST(BrazilLayout, AltGrLockCells)
{
    // clang-format off
    ExpectLockedCells(kBrazilLayout, {
        { 17, kPlain, u'¹'},
        { 17, kShift, 0},
        { 17, kCaps,  u'¹'},
        { 73, kPlain, u'»'},
        { 58, kPlain, 0},                       // ç has no record
        { 58, kCaps,  0},
    });
    // clang-format on
}

TEST(BrazilLayout, DeadKeys)
{
    EXPECT_EQ(DeadIndexOf(kBrazilLayout, CharacterOf(kBrazilLayout, 43, kPlain)), 2u);  // ´
    EXPECT_EQ(DeadIndexOf(kBrazilLayout, CharacterOf(kBrazilLayout, 43, kShift)), 1u);  // `
    EXPECT_EQ(DeadIndexOf(kBrazilLayout, CharacterOf(kBrazilLayout, 75, kPlain)), 4u);  // ~
    EXPECT_EQ(DeadIndexOf(kBrazilLayout, CharacterOf(kBrazilLayout, 75, kShift)), 3u);  // ^
    // The diaeresis is the shifted character of a digit key here, so all five accents can be typed
    // without AltGr or its lock.
    EXPECT_EQ(DeadIndexOf(kBrazilLayout, CharacterOf(kBrazilLayout, 22, kShift)), 5u);  // ¨
}

TEST(BrazilLayout, EventsTakeTheScanCodeOfTheTableNotOfTheKey)
{
    constexpr std::uint32_t kCedillaKey = 58;
    // The two routes to a scan code disagree for this key: its own entry says 0x0027, while its
    // virtual key leads to 0x001A. They are not interchangeable, and swapping one for the other
    // changes the code that an event carries.
    EXPECT_EQ(KeyNumberToScanCode(kBrazilLayout, kCedillaKey), 0x0027);
    EXPECT_EQ(VKeyToScanCode(kBrazilLayout, KeyNumberToVKey(kBrazilLayout, kCedillaKey)), 0x001A);
}

TEST(BrazilLayout, NumericOverlay)
{
    // clang-format off
    ExpectOverlay(kBrazilLayout, {
        { 58, VK_SUBTRACT,  u'-'},
        { 72, VK_SEPARATOR, u','},
        { 73, VK_DECIMAL,   u'.'},
        { 74, VK_ADD,       u'+'},
    });
    // clang-format on
}

TEST(BrazilLayout, DisplayAdjustKeys)
{
    // The result is the position in the display-adjust list counted from 1, with 0 for a key that
    // is not in it. Key 58 has VK_OEM_1 in this layout, so the third place holds that and not
    // VK_OEM_3 as in the other two.
    EXPECT_EQ(DisplayAdjustKeyNumber(kBrazilLayout, KeyNumberToVKey(kBrazilLayout, 58)), 3u);
    EXPECT_EQ(DisplayAdjustKeyNumber(kBrazilLayout, VK_OEM_1), 3u);
    EXPECT_EQ(DisplayAdjustKeyNumber(kBrazilLayout, VK_OEM_3), 0u);  // key 102
}

// ------------------------------------------------ Latin American Spanish

TEST(LatamLayout, CharacterCells)
{
    // clang-format off
    ExpectCells(kLatamLayout, {
        { 58, kPlain,          u'ñ'},
        { 58, kCaps,           u'Ñ'},
        { 58, kShift,          u'Ñ'},
        { 28, kPlain,          u'¿'},
        { 28, kShift,          u'¡'},
        { 27, kPlain,          u'\''},
        { 27, kShift,          u'?'},
        { 27, kCtrl,           0x001C},
        { 27, kAltGr,          u'\\'},
        { 17, kAltGr,          u'ª'},
        { 18, kAltGr,          u'º'},
        { 33, kAltGr,          u'@'},
        { 67, kAltGr,          u'ç'},
        { 67, kAltGr | kShift, u'Ç'},
        { 67, kAltGr | kCaps,  u'Ç'},
        {102, kPlain,          u'|'},
        {102, kShift,          u'°'},
        {102, kAltGr,          u'¬'},
    });
    // clang-format on
}

// Key 20 gives the small tilde U+02DC, which is this layout's dead tilde; an ASCII tilde in that
// cell would type a character but never compose.
TEST(LatamLayout, AltGrLockCells)
{
    // clang-format off
    ExpectLockedCells(kLatamLayout, {
        { 20, kPlain,         u'˜'},
        { 67, kPlain,         u'ç'},
        { 67, kShift,         u'Ç'},
        { 67, kCaps,          u'Ç'},
        { 67, kShift | kCaps, u'ç'},
        { 33, kPlain,         u'@'},
        { 34, kPlain,         0},               // W has no record
    });
    // clang-format on
}

TEST(LatamLayout, DeadKeys)
{
    EXPECT_EQ(DeadIndexOf(kLatamLayout, CharacterOf(kLatamLayout, 43, kPlain)), 2u);  // ´
    EXPECT_EQ(DeadIndexOf(kLatamLayout, CharacterOf(kLatamLayout, 43, kShift)), 5u);  // ¨
    EXPECT_EQ(DeadIndexOf(kLatamLayout, CharacterOf(kLatamLayout, 60, kAltGr)), 1u);  // `
    EXPECT_EQ(DeadIndexOf(kLatamLayout, CharacterOf(kLatamLayout, 75, kAltGr)), 3u);  // ^
    // This tilde is ASCII and comes from the ordinary AltGr cell. Since the dead one is U+02DC
    // here, it is typed at once and starts no composition.
    EXPECT_EQ(CharacterOf(kLatamLayout, 59, kAltGr), u'~');
    EXPECT_EQ(DeadIndexOf(kLatamLayout, u'~'), 0u);
}

TEST(LatamLayout, SmallTildeUnderTheLockComposes)
{
    std::uint32_t tilde = DeadIndexOf(kLatamLayout, LockedCharacterOf(kLatamLayout, 20, kPlain));
    // The test must stop here on a mismatch, because Composed subtracts 1 from the index and a 0
    // would read outside the accent arrays.
    ASSERT_EQ(tilde, 4u);
    EXPECT_EQ(Composed(KeyNumberToVKey(kLatamLayout, 70), tilde, false), u'ñ');
    // Space turns the dead U+02DC into the ASCII tilde: the character that starts a composition
    // and the one it finally types are different.
    EXPECT_EQ(Composed(KeyNumberToVKey(kLatamLayout, 116), tilde, false), u'~');
}

TEST(LatamLayout, NumericOverlay)
{
    // clang-format off
    ExpectOverlay(kLatamLayout, {
        { 58, VK_SUBTRACT,  u'-'},
        { 72, VK_SEPARATOR, u','},
        { 73, VK_DECIMAL,   u'.'},
        { 74, VK_ADD,       u'+'},
    });
    // clang-format on
}

// ------------------------------------------------ what the deliverables differ in

TEST(BuildVariants, DeadTildeCharacter)
{
    // Element 3 is dead-key index 4, the tilde, because the list is kept in index order.
    EXPECT_EQ(kNordicLayout.deadKeyList[3].deadChar, u'~');
    EXPECT_EQ(kBrazilLayout.deadKeyList[3].deadChar, u'~');
    EXPECT_EQ(kLatamLayout.deadKeyList[3].deadChar, 0x02DC);
    for (std::uint32_t i : {0u, 1u, 2u, 4u}) {
        EXPECT_EQ(kBrazilLayout.deadKeyList[i].deadChar, kNordicLayout.deadKeyList[i].deadChar);
        EXPECT_EQ(kLatamLayout.deadKeyList[i].deadChar, kNordicLayout.deadKeyList[i].deadChar);
    }
}

TEST(BuildVariants, DisplayAdjustKeys)
{
    using Keys = std::array<std::uint8_t, 4>;
    // The order matters as much as the contents, since the position in this array is the number
    // that DisplayAdjustKeyNumber returns.
    EXPECT_EQ(kNordicLayout.displayAdjustVKeys,
              (Keys{VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3, VK_OEM_7}));
    EXPECT_EQ(kBrazilLayout.displayAdjustVKeys,
              (Keys{VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_1, VK_OEM_7}));
    EXPECT_EQ(kLatamLayout.displayAdjustVKeys,
              (Keys{VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3, VK_OEM_7}));
    EXPECT_EQ(DisplayAdjustKeyNumber(kNordicLayout, VK_OEM_COMMA), 1u);
    EXPECT_EQ(DisplayAdjustKeyNumber(kNordicLayout, VK_OEM_PERIOD), 2u);
    EXPECT_EQ(DisplayAdjustKeyNumber(kNordicLayout, VK_OEM_7), 4u);
    EXPECT_EQ(DisplayAdjustKeyNumber(kNordicLayout, VK_OEM_MINUS), 0u);
}

TEST(BuildVariants, OnlyTheNationalKeysDiffer)
{
    // These keys are allowed to differ, not required to. The size must match the number of values:
    // a larger one would fill up with zeros and silently exempt key 0.
    constexpr std::array<std::uint32_t, 28> kNationalKeys = {
        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 33, 34,
        43, 49, 58, 59, 60, 65, 66, 67, 71, 72, 73, 74, 75, 102,
    };
    auto national = [&](std::uint32_t number) {
        for (std::uint32_t key : kNationalKeys) {
            if (key == number)
                return true;
        }
        return false;
    };
    const WrittenKeyTable nordic = WrittenKeys(kNordicLayout);
    const WrittenKeyTable brazil = WrittenKeys(kBrazilLayout);
    const WrittenKeyTable latam = WrittenKeys(kLatamLayout);
    for (std::uint32_t number = 0; number < kKeyTableSize; ++number) {
        if (national(number))
            continue;
        SCOPED_TRACE(testing::Message() << "key " << number);
        // The comparison covers the whole written entry: virtual key, scan code, Caps Lock flag
        // and all six characters.
        EXPECT_TRUE(brazil[number] == nordic[number]);
        EXPECT_TRUE(latam[number] == nordic[number]);
    }
}

TEST(BuildVariants, ScanCodeTablesDifferInSevenVirtualKeys)
{
    constexpr std::array<std::uint32_t, 7> kChanged = {
        VK_MULTIPLY, VK_SEPARATOR, VK_OEM_1, VK_OEM_PLUS, VK_OEM_4, VK_OEM_6, VK_OEM_102};
    // With the Brazilian and Latin American tables equal, comparing one of them with Nordic below
    // settles both.
    EXPECT_EQ(kBrazilLayout.vkeyToScanTable, kLatamLayout.vkeyToScanTable);
    for (std::uint32_t vkey = 0; vkey < 256; ++vkey) {
        bool changed = false;
        for (std::uint32_t c : kChanged)
            changed = changed || c == vkey;
        // The check works both ways: an unlisted virtual key must have the same scan code, and a
        // listed one that no longer differs fails too, so the list cannot go stale.
        EXPECT_EQ(VKeyToScanCode(kBrazilLayout, vkey) != VKeyToScanCode(kNordicLayout, vkey),
                  changed)
            << "virtual key 0x" << std::hex << vkey;
    }
    EXPECT_EQ(VKeyToScanCode(kBrazilLayout, VK_MULTIPLY), 0xE037);
    EXPECT_EQ(VKeyToScanCode(kBrazilLayout, VK_SEPARATOR), 0);
    EXPECT_EQ(VKeyToScanCode(kBrazilLayout, VK_OEM_102), 0);
}

// ------------------------------------------------ the invariant checks themselves

TEST(LayoutInvariants, CatchABrokenRow)
{
    // Each row breaks one rule. This one is valid in itself and becomes wrong only by its place:
    // at entry 16 it repeats the virtual key of key 49.
    constexpr KeyEntry kSecondA = {'A', 0x001E, 1, {u'a', u'A', 0x0001, 0x0001, 0, 0}};
    constexpr KeyEntry kStrayCharacter = {0, 0, 0, {u'x', 0, 0, 0, 0, 0}};
    constexpr KeyEntry kCapsTwo = {'A', 0x001E, 2, {u'a', u'A', 0x0001, 0x0001, 0, 0}};
    EXPECT_FALSE(NoVKeyTwice(KeysWith(kNordicLayout, 16, kSecondA)));
    EXPECT_FALSE(KeysWithoutVKeyAreEmpty(KeysWith(kNordicLayout, 16, kStrayCharacter)));
    EXPECT_FALSE(CapsAffectedIsZeroOrOne(KeysWith(kNordicLayout, 49, kCapsTwo)));
    EXPECT_FALSE(EmptyKeysAreTheListedOnes(KeysWith(kNordicLayout, 128, {VK_F1, 0, 0, {}})));
    // Key 58 loses the virtual key that the overlay maps to the pad's minus. This check and the
    // next take a layout, so their rows are packed; both replace an existing row and so need no
    // additional character room.
    EXPECT_FALSE(NumPadOverlayLiesOnTheKeypadKeys(WithKey(kNordicLayout, 58, kSecondA)));
    EXPECT_FALSE(DisplayAdjustKeysAreTheirKeys(WithKey(kNordicLayout, 75, {VK_F1, 0, 0, {}})));
}

}  // namespace
}  // namespace kbd
