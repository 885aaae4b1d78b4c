// Virtual key to characters in the Nordic deliverable: argument checks, the
// output rules, the columns, the AltGr lock, the numeric overlay and the
// letter switch.
#include <algorithm>
#include <vector>

#include "chars_fixture.h"

namespace kbd::test {
namespace {

// ---------------------------------------------------------------- arguments

// One way of calling with a key-state array that must be refused.
struct BadCall {
    const char* name;
    bool info;
    std::uint32_t bufferSize;
    bool count;
    bool shiftStates;
    bool characters;
};

void PrintTo(const BadCall& call, std::ostream* os)
{
    *os << call.name;
}

// The key-state array is given in each case, because a null one selects the separate conversion
// path that NoKeyStateTest covers.
class RejectedArgumentTest : public CharsTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RejectedArgumentTest, SetsLastErrorAndWritesNothing)
{
    const BadCall& call = GetParam();
    // Seven shares no factor with 256, so the 256 entries all differ (entry 37 wraps from 259 to
    // 3), and clearing the array would show.
    for (std::uint32_t i = 0; i < kKeyStateArraySize; ++i)
        keyState[i] = static_cast<std::uint8_t>(i * 7);
    const auto keyStateBefore = keyState;
    info = {1, 0, 0, 0, {}};
    deadKeys.word.store(kDeadKeyPending | 2);
    std::uint32_t count = kUntouched;
    // The arrays have three slots although the accepted size is 2, so the case that claims a size
    // of 3 still points at real memory and a write to the third slot is seen.
    std::uint32_t shiftStates[3] = {kUntouched, kUntouched, kUntouched};
    std::uint32_t characters[3] = {kUntouched, kUntouched, kUntouched};
    platform::SetLastErrorCode(0);

    std::uint32_t result = KeybdDriverVKeyToUnicode(
        'E', Down, keyState.data(), call.info ? &info : nullptr, call.bufferSize,
        call.count ? &count : nullptr, call.shiftStates ? shiftStates : nullptr,
        call.characters ? characters : nullptr);

    EXPECT_EQ(result, 87u);
    EXPECT_EQ(platform::LastErrorCode(), 87u);
    EXPECT_EQ(keyState, keyStateBefore);
    EXPECT_EQ(count, kUntouched);
    EXPECT_TRUE(std::all_of(shiftStates, shiftStates + 3, [](auto w) { return w == kUntouched; }));
    EXPECT_TRUE(std::all_of(characters, characters + 3, [](auto w) { return w == kUntouched; }));
    EXPECT_EQ(info.entryActive, 1u);
    EXPECT_EQ(CurrentAccent(), Accent::Pending);
}

// Each case departs in one argument from an accepted call, which has size 2 and all pointers
// given. Sizes 1 and 3 are both refused, so a larger buffer is no more acceptable than a smaller
// one.
INSTANTIATE_TEST_SUITE_P(Calls, RejectedArgumentTest,
                         ::testing::Values(BadCall{"BufferSize1", true, 1, true, true, true},
                                           BadCall{"BufferSize3", true, 3, true, true, true},
                                           BadCall{"BufferSize0", true, 0, true, true, true},
                                           BadCall{"NoInfoBlock", false, 2, true, true, true},
                                           BadCall{"NoCharacterCount", true, 2, false, true, true},
                                           BadCall{"NoShiftStates", true, 2, true, false, true},
                                           BadCall{"NoCharacters", true, 2, true, true, false}),
                         [](const ::testing::TestParamInfo<BadCall>& param) {
                             return param.param.name;
                         });

// Without a key-state array the host's conversion stands in, and the call
// checks and writes nothing else.
struct ConversionCase {
    std::uint32_t virtualKey;
    std::uint32_t character;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << "vkey " << Hex{c.virtualKey} << " -> " << Hex{c.character};
}

class NoKeyStateTest : public CharsTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(NoKeyStateTest, ConvertsTheKeyAlone)
{
    std::uint32_t count = kUntouched;
    std::uint32_t shiftStates[2] = {kUntouched, kUntouched};
    std::uint32_t characters[2] = {kUntouched, kUntouched};
    deadKeys.word.store(kDeadKeyPending);
    platform::SetLastErrorCode(0);

    // A null info block and a size of 0 would be refused with 87 if a key-state array were given;
    // here the call returns 0 and leaves the last error alone.
    EXPECT_EQ(KeybdDriverVKeyToUnicode(GetParam().virtualKey, Down, nullptr, nullptr, 0, &count,
                                       shiftStates, characters),
              0u);

    EXPECT_EQ(characters[0], GetParam().character);
    // The result goes into the first slot only, and even the count stays unwritten.
    EXPECT_EQ(characters[1], kUntouched);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(shiftStates[0], kUntouched);
    EXPECT_EQ(platform::LastErrorCode(), 0u);
    EXPECT_EQ(CurrentAccent(), Accent::Pending);
}

// Letters come back in lower case and other keys as their own code. Only the low byte of the key
// counts: 0x141 is taken as 0x41, 'A', and gives 'a', while 0x1C0 gives 0xC0 and not the layout's
// letter for that key.
INSTANTIATE_TEST_SUITE_P(Keys, NoKeyStateTest,
                         ::testing::Values(ConversionCase{'A', 'a'}, ConversionCase{'Z', 'z'},
                                           ConversionCase{0x141, 'a'}, ConversionCase{'1', '1'},
                                           ConversionCase{0x1C0, 0xC0},
                                           ConversionCase{VK_OEM_4, VK_OEM_4}));

TEST_F(CharsTest, NoKeyStateAndNoCharactersWritesNothing)
{
    std::uint32_t count = kUntouched;
    std::uint32_t shiftState = kUntouched;
    EXPECT_EQ(
        KeybdDriverVKeyToUnicode('A', Down, nullptr, nullptr, 2, &count, &shiftState, nullptr), 0u);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(shiftState, kUntouched);
}

// ---------------------------------------------------------------- output rules

TEST_F(CharsTest, PressWritesTheCharacterReleaseOnlyTheWord)
{
    Outcome press = Send('A', Down);
    EXPECT_EQ(press.result, 0u);
    EXPECT_EQ(press.count, 1u);
    EXPECT_EQ(press.character, 0x61u);
    // The word's low byte is the key's own state byte: 0x80 down, 0x02 pressed at some time and
    // 0x01 toggled make 0x83. No flag above it is set, since a character was found.
    EXPECT_EQ(press.shiftState, 0x83u);

    Outcome release = Send('A', Up);
    EXPECT_EQ(release.result, 0u);
    EXPECT_EQ(release.count, 1u);
    EXPECT_EQ(release.character, kUntouched);
    EXPECT_EQ(release.shiftState, kNoChar | 0x43);
}

TEST_F(CharsTest, KeysWithoutCharactersGive255)
{
    // Shift is still down after its own step, so the second Backspace is looked up in the Shift
    // column and finds nothing where the first gave 0x08.
    Run({
        {VK_LEFT, Down, kNone, kNoChar},         // in the key table, no characters
        {VK_F1, Down, kNone, kNoChar},           // not in the key table
        {VK_NUMPAD0 + 7, Down, kNone, kNoChar},  // overlay off
        {VK_BACK, Down, 0x08, 0},
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_BACK, Down, kNone, kLShift | kNoChar},  // empty cell
    });
}

TEST_F(CharsTest, VirtualKey1C0IsTranslatedAsC0)
{
    Run({{0x1C0, Down, 0xF6, 0}});
    // The array has 256 entries, so 0x1C0 is cut to its low byte 0xC0, the entry of VK_OEM_3,
    // before the array is touched.
    EXPECT_EQ(keyState[VK_OEM_3], 0x83);
}

// ---------------------------------------------------------------- columns

struct ColumnCase {
    std::vector<std::uint32_t> held;  // VK_CAPITAL is tapped, the others held
    std::uint32_t vkey;
    std::uint32_t character;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << "held";
    for (std::uint32_t key : c.held)
        *os << " " << Hex{key};
    *os << ", vkey " << Hex{c.vkey} << " -> " << Hex{c.character};
}

class ColumnTest : public CharsTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTest, ModifiersChooseTheColumn)
{
    for (std::uint32_t key : GetParam().held) {
        // Caps Lock acts through the toggle bit, which a press flips and a release keeps, so a tap
        // is enough. Shift, Ctrl and Alt act only while they are down.
        if (key == VK_CAPITAL)
            Tap(key);
        else
            Send(key, Down);
    }
    // With Alt alone held, a digit would go into an Alt+number entry and write no character, so
    // the cases with Alt but without Ctrl use a letter.
    EXPECT_EQ(Press(GetParam().vkey), GetParam().character);
}

constexpr std::uint32_t CAPS = VK_CAPITAL;
constexpr std::uint32_t SHIFT = VK_LSHIFT;
constexpr std::uint32_t CTRL = VK_LCONTROL;
constexpr std::uint32_t ALT = VK_LMENU;

// Caps Lock reverses Shift for letters, Å included, and leaves '1' alone: with both on, 'A' gives
// 'a' but '1' still gives '!'. Ctrl and Alt together form AltGr, and there Caps Lock counts as
// Shift for '2' as well, so '@' gives way to an empty cell.
INSTANTIATE_TEST_SUITE_P(
    Nordic, ColumnTest,
    ::testing::Values(ColumnCase{{}, 'A', 0x61},                  // a
                      ColumnCase{{CAPS}, 'A', 0x41},              // A
                      ColumnCase{{CAPS, SHIFT}, 'A', 0x61},       // a
                      ColumnCase{{CAPS}, '1', 0x31},              // 1
                      ColumnCase{{CAPS, SHIFT}, '1', 0x21},       // !
                      ColumnCase{{CAPS}, VK_OEM_6, 0xC5},         // Å
                      ColumnCase{{CAPS, SHIFT}, VK_OEM_6, 0xE5},  // å
                      ColumnCase{{CTRL}, 'A', 0x01}, ColumnCase{{CAPS, CTRL}, 'A', 0x01},
                      ColumnCase{{CTRL, SHIFT}, '6', 0x1E}, ColumnCase{{ALT}, 'A', 0x61},  // a
                      ColumnCase{{ALT, SHIFT}, 'A', 0x41},                                 // A
                      ColumnCase{{CTRL, ALT}, 'E', 0x20AC},                                // €
                      ColumnCase{{VK_RCONTROL, VK_RMENU}, 'E', 0x20AC},
                      ColumnCase{{CTRL, ALT, SHIFT}, 'E', kNone},
                      ColumnCase{{CTRL, ALT}, '2', 0x40},             // @
                      ColumnCase{{CAPS, CTRL, ALT}, '2', kNone},      // AltGr+Shift cell
                      ColumnCase{{CAPS, CTRL, ALT}, VK_OEM_3, 0xD8},  // Ø
                      ColumnCase{{CTRL}, VK_SPACE, 0x20},
                      ColumnCase{{CTRL, SHIFT}, VK_SPACE, kNone},
                      ColumnCase{{CTRL, ALT}, VK_SPACE, 0x20}));

TEST_F(CharsTest, AltAloneKeepsItsFlagsInTheWord)
{
    Run({
        {VK_LMENU, Down, kNone, kLAlt | kNoChar},
        {'A', Down, 'a', kLAlt},
    });
}

// ---------------------------------------------------------------- AltGr lock

class AltGrLockTest : public CharsTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the driver state, so the lock has to be set after it.
        CharsTest::SetUp();
        translation.altGrLock.store(1);
    }
};

TEST_F(AltGrLockTest, OnlyKeysWithALockRecordHaveCharacters)
{
    // '2' and 'E' give what Ctrl+Alt gives them, but the word carries no Ctrl or Alt flags. A key
    // without a lock record does not fall back to its plain character.
    Run({
        {'2', Down, '@', 0},
        {'E', Down, 0x20AC, 0},
        {'Q', Down, kNone, kNoChar},
        {'A', Down, kNone, kNoChar},
        {VK_SPACE, Down, kNone, kNoChar},
        {VK_NUMPAD0, Down, kNone, kNoChar},
    });
}

TEST_F(AltGrLockTest, ShiftAndCapsLockChooseTheColumnCtrlAndAltDoNot)
{
    // Caps Lock and Shift cancel out for ø, so with both on it is small again. For '2' Shift
    // selects an empty cell but Caps Lock does not, unlike the Ctrl+Alt column, where Caps Lock
    // loses the '@'. Ctrl and Alt add their flags at the end and leave Ø unchanged.
    Run({
        {VK_OEM_3, Down, 0xF8, 0},  // ø
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_OEM_3, Down, 0xD8, kLShift},  // Ø
        {'2', Down, kNone, kLShift | kNoChar},
        {VK_LSHIFT, Up, kUntouched, kNoChar},
        {VK_CAPITAL, Down, kNone, kCaps | kNoChar},
        {VK_CAPITAL, Up, kUntouched, kCaps | kNoChar},
        {VK_OEM_3, Down, 0xD8, kCaps},  // Ø
        {'2', Down, '@', kCaps},
        {VK_RSHIFT, Down, kNone, kRShift | kCaps | kNoChar},
        {VK_OEM_3, Down, 0xF8, kRShift | kCaps},  // ø
        {VK_RSHIFT, Up, kUntouched, kCaps | kNoChar},
        {VK_LCONTROL, Down, kNone, kLCtrl | kCaps | kNoChar},
        {VK_LMENU, Down, kNone, kLCtrl | kLAlt | kCaps | kNoChar},
        {VK_OEM_3, Down, 0xD8, kLCtrl | kLAlt | kCaps},  // Ø
    });
}

// ---------------------------------------------------------------- numeric overlay

class NumOverlayTest : public CharsTest {
protected:
    void SetUp() override
    {
        CharsTest::SetUp();
        translation.numOverlay.store(1);
    }
};

TEST_F(NumOverlayTest, NumericPadKeysGiveTheirCharacters)
{
    Run({
        {VK_NUMPAD0 + 7, Down, '7', 0},
        {VK_DIVIDE, Down, '/', 0},
        {VK_DECIMAL, Down, ',', 0},
        {VK_SEPARATOR, Down, '.', 0},
        {VK_ADD, Down, '+', 0},
        {'7', Down, '7', 0},  // the base key itself is an ordinary key
        {'A', Down, 'a', 0},
    });
}

TEST_F(NumOverlayTest, TakesPrecedenceOverTheAltGrLock)
{
    translation.altGrLock.store(1);
    // With the lock alone a keypad key has no character, so the first '7' must come from the
    // overlay. The digit-row key is not part of the overlay and goes on to its lock record, '{'.
    Run({
        {VK_NUMPAD0 + 7, Down, '7', 0},
        {'7', Down, '{', 0},
    });
}

// ---------------------------------------------------------------- letter switch

class LetterSwitchTest : public CharsTest {
protected:
    void SetSwitch(std::uint32_t value)
    {
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                              "NRDkbswitch", value);
    }
    void SetSwitchData(const std::vector<std::uint8_t>& data)
    {
        host::TheHandheld().registry.SetBinary(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                               "NRDkbswitch", data);
    }
    // The four letters of the ö key: plain, Shift, AltGr lock, AltGr.
    std::vector<std::uint32_t> OeKey()
    {
        // Modifiers are released and the lock is turned off before the next condition, so the four
        // letters do not affect one another. The letter key itself stays down; pressing it again
        // still gives its character.
        std::vector<std::uint32_t> letters;
        letters.push_back(Press(VK_OEM_3));
        Send(VK_LSHIFT, Down);
        letters.push_back(Press(VK_OEM_3));
        Send(VK_LSHIFT, Up);
        translation.altGrLock.store(1);
        letters.push_back(Press(VK_OEM_3));
        translation.altGrLock.store(0);
        // Ctrl is already down when Alt goes down, so Alt opens no number entry.
        Send(VK_LCONTROL, Down);
        Send(VK_LMENU, Down);
        letters.push_back(Press(VK_OEM_3));
        Send(VK_LMENU, Up);
        Send(VK_LCONTROL, Up);
        return letters;
    }
    // With the switch off the lock and AltGr give the same ø; with it on they give ö and ú, so
    // only kDanish tells the two apart.
    const std::vector<std::uint32_t> kSwedish{0xF6, 0xD6, 0xF8, 0xF8};  // ö Ö ø ø
    const std::vector<std::uint32_t> kDanish{0xF8, 0xD8, 0xF6, 0xFA};   // ø Ø ö ú
};

TEST_F(LetterSwitchTest, OnTradesTheLettersOfBothKeys)
{
    // Shift is held while Ctrl and Alt go down, so the first AltGr pair is the capital one, Ú and
    // È; releasing Shift then gives ú and è.
    SetSwitch(1);
    Run({
        {VK_OEM_3, Down, 0xF8, 0},  // ø
        {VK_OEM_7, Down, 0xE6, 0},  // æ
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_OEM_3, Down, 0xD8, kLShift},  // Ø
        {VK_OEM_7, Down, 0xC6, kLShift},  // Æ
        {VK_LCONTROL, Down, kNone, kLShift | kLCtrl | kNoChar},
        {VK_LMENU, Down, kNone, kLShift | kLCtrl | kLAlt | kNoChar},
        {VK_OEM_3, Down, 0xDA, kLShift | kLCtrl | kLAlt},  // Ú
        {VK_OEM_7, Down, 0xC8, kLShift | kLCtrl | kLAlt},  // È
        {VK_LSHIFT, Up, kUntouched, kLCtrl | kLAlt | kNoChar},
        {VK_OEM_3, Down, 0xFA, kLCtrl | kLAlt},  // ú
        {VK_OEM_7, Down, 0xE8, kLCtrl | kLAlt},  // è
    });
}

TEST_F(LetterSwitchTest, OnUnderTheAltGrLockGivesTheSwedishLetters)
{
    SetSwitch(1);
    translation.altGrLock.store(1);
    Run({
        {VK_OEM_3, Down, 0xF6, 0},  // ö
        {VK_OEM_7, Down, 0xE4, 0},  // ä
        {VK_LSHIFT, Down, kNone, kLShift | kNoChar},
        {VK_OEM_3, Down, 0xD6, kLShift},  // Ö
        {VK_OEM_7, Down, 0xC4, kLShift},  // Ä
    });
}

TEST_F(LetterSwitchTest, KeysWithoutACharacterStayWithoutAndReadNothing)
{
    SetSwitch(1);
    Send(VK_LCONTROL, Down);
    // The count is taken after Ctrl goes down, so it measures just the two presses that find no
    // character.
    std::uint32_t opened = host::TheHandheld().registry.OpenCount();
    EXPECT_EQ(Press(VK_OEM_3), kNone);
    EXPECT_EQ(Press(VK_OEM_7), kNone);
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened);
}

TEST_F(LetterSwitchTest, ReadOnEveryPressOfTheTwoKeysOnly)
{
    SetSwitch(1);
    std::uint32_t opened = host::TheHandheld().registry.OpenCount();
    EXPECT_EQ(Press(VK_OEM_3), 0xF8u);
    Release(VK_OEM_3);
    // One press opens the registry key once, and the release does not open it.
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened + 1);
    Press('A');
    Press(VK_OEM_5);
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened + 1);

    // The new value takes effect at the next press, because nothing is kept from the last one; a
    // nonzero value other than 1, such as 7, also means on.
    SetSwitch(0);
    EXPECT_EQ(Press(VK_OEM_3), 0xF6u);
    SetSwitch(7);
    EXPECT_EQ(Press(VK_OEM_7), 0xE6u);
    EXPECT_EQ(host::TheHandheld().registry.OpenCount(), opened + 3);
}

TEST_F(LetterSwitchTest, OffLeavesTheLayoutAsItIs)
{
    SetSwitch(0);
    EXPECT_EQ(OeKey(), kSwedish);
}

TEST_F(LetterSwitchTest, MissingKeyReadsAsOff)
{
    SetSwitch(1);
    host::TheHandheld().registry.DeleteKey(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ");
    EXPECT_EQ(OeKey(), kSwedish);
}

TEST_F(LetterSwitchTest, MissingValueReadsAsOff)
{
    SetSwitch(1);
    host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::CurrentUser, "SOFTWARE\\QZ",
                                             "NRDkbswitch");
    EXPECT_EQ(OeKey(), kSwedish);
}

TEST_F(LetterSwitchTest, EveryByteOfTheValueCounts)
{
    // Only the highest byte is nonzero; a test of the low byte or low half would take this for 0.
    SetSwitch(0x01000000);
    EXPECT_EQ(OeKey(), kDanish);
}

TEST_F(LetterSwitchTest, DataOfAnyTypeThatFitsIsTheValue)
{
    // One byte of binary data is neither a 32-bit number nor four bytes long, yet its 0x01 turns
    // the switch on.
    SetSwitchData({0x01});
    EXPECT_EQ(OeKey(), kDanish);
}

TEST_F(LetterSwitchTest, DataTooLongToFitIsNotPlacedAndReadsAsOff)
{
    // The first four bytes alone would read as 1, so the result shows that data of five bytes is
    // not cut down to fit.
    SetSwitchData({0x01, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(OeKey(), kSwedish);
}

}  // namespace
}  // namespace kbd::test
