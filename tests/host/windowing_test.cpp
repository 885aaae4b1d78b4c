// The windowing model against a stand-in conversion that records how it was
// called and writes what each case says: the repeat mark, the start-up call,
// the null options, the unwritten slots, the typed character and the text.
#include "host/windowing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/trace.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace {

// Ored into a written shift state, this marks a key that gives no character.
constexpr std::uint32_t kNoChar = KeyShiftNoCharacterFlag;

// How the stand-in was called, and what it writes and returns.
struct StandIn {
    int calls = 0;
    std::uint32_t vk = 0, event = 0, bufferSize = 0;
    // True where the call passed a pointer and false where it passed null.
    bool keyState = false, info = false, count = false, shifts = false, characters = false;

    std::optional<std::uint32_t> writeCharacter, writeShift;
    std::uint32_t result = 0;
    std::uint32_t error = 0;  // set as the last-error code when not 0
};
// A global because the conversion is a plain function and has no object to keep its records in.
// SetUp puts it back to its defaults before each test of the fixture.
StandIn standIn;

// Notes down its arguments, then writes only through pointers that are not null, since some tests
// pass null for all of them. Only slot 0 of the two output arrays can be written, so the later
// slots show what the caller had put there.
std::uint32_t StandInToUnicode(std::uint32_t vk, std::uint32_t event, std::uint8_t* keyState,
                               ToUnicodeInfo* info, std::uint32_t bufferSize, std::uint32_t* count,
                               std::uint32_t* shifts, std::uint32_t* characters)
{
    ++standIn.calls;
    standIn.vk = vk;
    standIn.event = event;
    standIn.bufferSize = bufferSize;
    standIn.keyState = keyState != nullptr;
    standIn.info = info != nullptr;
    standIn.count = count != nullptr;
    standIn.shifts = shifts != nullptr;
    standIn.characters = characters != nullptr;
    if (count != nullptr)
        *count = 1;
    if (shifts != nullptr && standIn.writeShift)
        shifts[0] = *standIn.writeShift;
    if (characters != nullptr && standIn.writeCharacter)
        characters[0] = *standIn.writeCharacter;
    // With no error asked for, the last-error code is left as the caller set it, which is what
    // lets a test see that it was cleared before the call.
    if (standIn.error != 0)
        platform::SetLastErrorCode(standIn.error);
    return standIn.result;
}

class WindowingTest : public ::testing::Test {
protected:
    void SetUp() override { standIn = StandIn{}; }
    // Gtest builds a new fixture object for each test, so the key-state array starts fresh as
    // well.
    host::Windowing windowing{StandInToUnicode};
};

// ---------------------------------------------------------------- key events
struct KeyEventCase {
    const char* name;
    std::uint8_t keyByte;  // the key's byte in the key-state array before the event
    std::uint32_t flags;   // as delivered
    std::uint32_t event;   // as passed on
};

// Gtest finds this overload by argument type and prints the case by its name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const KeyEventCase& c, std::ostream* os)
{
    *os << c.name;
}

// WindowingTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class KeyEventTest : public WindowingTest, public ::testing::WithParamInterface<KeyEventCase> {};

// A press gains KeyStatePrevDownFlag when the key's byte already has KeyStateDownFlag. A byte with
// just the previous-down and toggled flags belongs to a key that is up, so its press is passed on
// unmarked, and a release is passed on as 0 even from a key that was down.
TEST_P(KeyEventTest, PassesTheEventOnWithARepeatMarked)
{
    const KeyEventCase& c = GetParam();
    // The low byte of 0x141 is 0x41, which is 'A', so this is the entry that the event below looks
    // up.
    windowing.keyState['A'] = c.keyByte;
    std::optional<host::CharacterAnswer> answer = host::TakeKeyEvent(windowing, 0x141, c.flags);
    // Has to stop the test, as the checks below read through the optional.
    ASSERT_TRUE(answer);
    EXPECT_EQ(standIn.calls, 1);
    EXPECT_EQ(standIn.vk, 0x141u);  // the whole word, though its low byte finds the key
    EXPECT_EQ(standIn.event, c.event);
    EXPECT_EQ(answer->request.event, c.event);
    // Two is the buffer size used when the caller names none.
    EXPECT_EQ(standIn.bufferSize, 2u);
    EXPECT_TRUE(standIn.keyState && standIn.info && standIn.count && standIn.shifts &&
                standIn.characters);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Events, KeyEventTest, ::testing::Values(
    //           name                 key byte                                   flags             event
    KeyEventCase{"PressOfAKeyUp",     0,                                         KeyStateDownFlag, KeyStateDownFlag},
    KeyEventCase{"PressOfAKeyDown",   KeyStateDownFlag,                          KeyStateDownFlag, KeyStateDownFlag | KeyStatePrevDownFlag},
    KeyEventCase{"PressAfterRelease", KeyStatePrevDownFlag | KeyStateToggledFlag, KeyStateDownFlag, KeyStateDownFlag},
    KeyEventCase{"ReleaseOfAKeyDown", KeyStateDownFlag,                          0,                0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(WindowingTest, TheStartUpCallAsksForNoCharacter)
{
    // The start-up call gives no answer at all, and the conversion is not called for it.
    EXPECT_FALSE(host::TakeKeyEvent(windowing, host::kStartUpVirtualKey, 0));
    EXPECT_EQ(standIn.calls, 0);
}

// ---------------------------------------------------------------- requests
TEST_F(WindowingTest, OptionsPassNullPointersAndTheBufferSizeAsGiven)
{
    // Each option turns one pointer into null, and the size of 3 differs from the usual 2 so that
    // it can be seen to pass through unchanged.
    host::RequestCharacter(windowing, {.vk = 'E',
                                       .event = KeyStateDownFlag,
                                       .bufferSize = 3,
                                       .noState = true,
                                       .noInfo = true,
                                       .noCount = true,
                                       .noShifts = true,
                                       .noChars = true});
    EXPECT_EQ(standIn.bufferSize, 3u);
    EXPECT_FALSE(standIn.keyState || standIn.info || standIn.count || standIn.shifts ||
                 standIn.characters);
}

TEST_F(WindowingTest, TheLastErrorIsClearedBeforeTheCallAndReadAfterIt)
{
    // A code left over from earlier work must not be taken for the result of the call, so the
    // first answer shows 0 and not 5.
    platform::SetLastErrorCode(5);
    EXPECT_EQ(host::RequestCharacter(windowing, {.vk = 'E'}).error, 0u);
    // The same number is used for both, but they reach the answer by separate ways: one through
    // the last-error code and one as the return value.
    standIn.error = 87;
    standIn.result = 87;
    host::CharacterAnswer answer = host::RequestCharacter(windowing, {.vk = 'E'});
    EXPECT_EQ(answer.error, 87u);
    EXPECT_EQ(answer.result, 87u);
}

TEST_F(WindowingTest, SlotsTheCallLeftAloneShowAsUnwritten)
{
    // Only the shift slot is written, so slot 0 differs between the two arrays.
    standIn.writeShift = 0x83 | kNoChar;
    host::CharacterAnswer answer = host::RequestCharacter(windowing, {.vk = 'E'});
    // Starts at 1 because the shift state in slot 0 was written; the unwritten character in slot 0
    // is checked through the trace line below.
    for (std::size_t slot = 1; slot < host::kOutputSlots; ++slot) {
        EXPECT_EQ(answer.shiftStates[slot], host::kUnwritten);
        EXPECT_EQ(answer.characters[slot], host::kUnwritten);
    }
    // The trace line turns the kUnwritten mark into an empty optional, so that the mark cannot be
    // read as a character.
    host::CharLine line = host::TraceLineOf(answer);
    EXPECT_EQ(line.count, 1u);
    EXPECT_EQ(line.shift, 0x83u | kNoChar);
    EXPECT_EQ(line.character, std::nullopt);
}

// ---------------------------------------------------------------- typed text
struct TypedCase {
    const char* name;
    // Empty means that the call left the slot alone, which is not the same as writing 0.
    std::optional<std::uint32_t> character, shift;  // as written by the call
    std::optional<std::uint32_t> typed;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedTest : public ::testing::TestWithParam<TypedCase> {};

// A character is typed only if both slots were written and the shift state lacks the flag. An
// unwritten shift state is enough to refuse it, because nothing then says that the character is
// real.
TEST_P(TypedTest, OnlyAWrittenCharacterWithoutTheNoCharacterFlagIsTyped)
{
    const TypedCase& c = GetParam();
    // Only the last two fields vary between the cases; the ones before them are an ordinary press
    // of A.
    host::CharLine line{'A', KeyStateDownFlag, 0, 0, 1, c.character, c.shift};
    EXPECT_EQ(host::TypedCharacter(line), c.typed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, TypedTest, ::testing::Values(
    //        name                  character     shift            typed
    TypedCase{"Character",          'a',          0x83u,           'a'},
    TypedCase{"NoCharacterFlag",    0xFFu,        0x83u | kNoChar, std::nullopt},
    TypedCase{"CharacterUnwritten", std::nullopt, 0x83u,           std::nullopt},
    TypedCase{"ShiftUnwritten",     'a',          std::nullopt,    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ShownText, ABackspaceTakesTheCharacterBeforeItAway)
{
    std::vector<std::uint32_t> text;
    // The first backspace finds nothing to remove and must do no harm, nor be kept itself. The
    // second takes the 'b' away, and '\r' is kept like any other character, which leaves a, c,
    // '\r'.
    for (std::uint32_t character : std::vector<std::uint32_t>{0x08, 'a', 'b', 0x08, 'c', '\r'})
        host::ShowTypedCharacter(text, character);
    EXPECT_EQ(text, (std::vector<std::uint32_t>{'a', 'c', '\r'}));
}

}  // namespace
