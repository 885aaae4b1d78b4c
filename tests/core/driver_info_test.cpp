// The information and settings exports, called as the windowing subsystem
// calls them.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "core/core.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "tests/driver_state.h"

namespace {

using Words = std::vector<std::int32_t>;

// A fill value that none of the answers contains, so a word the driver did not write can be
// recognised.
constexpr std::int32_t kUntouched = static_cast<std::int32_t>(0xA5A5A5A5);
constexpr std::uint32_t kNoError = 0;
constexpr std::uint32_t kInvalidParameter = 87;

// SetMode changes state that lasts as long as the process. Without the reset before each test,
// InformationBlocks would find 500 and 20 only if it ran before the tests that store other
// settings.
class DriverInfoTest : public ::testing::Test {
protected:
    // The settings as at load.
    void SetUp() override { kbd::test::ResetDriverState(kbd::test::StartUp::Keep); }

    // What one call left behind: its return value, the error code and the block it filled. The
    // block is empty for SetMode, which returns no data.
    struct Answer {
        std::int32_t result;
        std::uint32_t error;
        Words block;
    };

    // Offers four words, enough for the longest answer tested, and clears the error code first so
    // that an old error is not taken for this call's.
    static Answer GetInfo(std::int32_t id)
    {
        std::int32_t block[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        platform::SetLastErrorCode(kNoError);
        std::int32_t result = KeybdDriverGetInfo(0, id, block);
        return {result, platform::LastErrorCode(), Words(block, block + 4)};
    }

    static Answer SetMode(std::int32_t id, std::int32_t delay, std::int32_t rate)
    {
        const std::int32_t settings[2] = {delay, rate};
        platform::SetLastErrorCode(kNoError);
        std::int32_t result = KeybdDriverSetMode(0, id, settings);
        return {result, platform::LastErrorCode(), {}};
    }

    // Reads the settings back through the driver's own export: delay, rate and two words of -1.
    static Words Settings() { return GetInfo(1).block; }
};

// 0 to 3 are the reasons Windows gives a library's entry point; the last value is none of them and
// must succeed too.
TEST_F(DriverInfoTest, EntryPointAlwaysSucceeds)
{
    for (std::uint32_t reason : {0u, 1u, 2u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(KeybdDriverEntry(nullptr, reason, nullptr), 1) << "reason " << reason;
}

TEST_F(DriverInfoTest, InformationBlocks)
{
    struct Case {
        std::int32_t id;
        std::int32_t result;
        std::uint32_t error;
        Words block;
    };
    // Id 0 fills two words and leaves the rest of the block alone. Id 2 reports the limits that
    // SetMode applies: delay 250 to 1000, rate 2 to 30. A refused id must write nothing.
    const Case cases[] = {
        {0, 1, kNoError, {36, 2, kUntouched, kUntouched}},
        {1, 1, kNoError, {500, 20, -1, -1}},
        {2, 1, kNoError, {250, 1000, 2, 30}},
        {3, 0, kInvalidParameter, {kUntouched, kUntouched, kUntouched, kUntouched}},
        {-1, 0, kInvalidParameter, {kUntouched, kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        Answer answer = GetInfo(c.id);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_EQ(answer.block, c.block);
    }
}

// Includes the unknown id 3: a null block gives the same error whether or not the id is valid.
TEST_F(DriverInfoTest, NullBlockIsRefusedWhateverTheId)
{
    for (std::int32_t id : {0, 1, 2, 3}) {
        platform::SetLastErrorCode(kNoError);
        EXPECT_EQ(KeybdDriverGetInfo(0, id, nullptr), 0) << "id " << id;
        EXPECT_EQ(platform::LastErrorCode(), kInvalidParameter) << "id " << id;
    }
}

TEST_F(DriverInfoTest, SetModeKeepsTheSettingsWithinBounds)
{
    struct Case {
        std::int32_t delay, rate;
        std::int32_t storedDelay, storedRate;
    };
    // Delay is clamped to 250 to 1000 and rate to 2 to 30, except that a rate of exactly 0 is
    // stored as 0. So 1 and -3 both become 2, while a delay of 0 gets no such exception and
    // becomes 250.
    const Case cases[] = {
        {0, 0, 250, 0},
        {2000, 31, 1000, 30},
        {-5, 1, 250, 2},
        {600, -3, 600, 2},
        {250, 2, 250, 2},
        {1000, 30, 1000, 30},
        {249, 1, 250, 2},
        {1001, 3, 1000, 3},
        {251, 29, 251, 29},
        {INT_MIN, INT_MIN, 250, 2},
        {INT_MAX, INT_MAX, 1000, 30},
    };
    // No reset is needed between cases, because each call replaces both values.
    for (const Case& c : cases) {
        SCOPED_TRACE("setmode " + std::to_string(c.delay) + " " + std::to_string(c.rate));
        Answer answer = SetMode(1, c.delay, c.rate);
        EXPECT_EQ(answer.result, 1);
        EXPECT_EQ(answer.error, kNoError);
        EXPECT_EQ(Settings(), (Words{c.storedDelay, c.storedRate, -1, -1}));
    }
}

TEST_F(DriverInfoTest, SetModeRefusesOtherIdsAndNullSettings)
{
    // Stores values unlike both the defaults (500, 20) and the refused pair (300, 5). The final
    // check can then tell a refusal that changed nothing from one that stored its arguments or
    // restored the defaults.
    ASSERT_EQ(SetMode(1, 700, 10).result, 1);

    for (std::int32_t id : {0, 2, -1}) {
        SCOPED_TRACE("id " + std::to_string(id));
        Answer answer = SetMode(id, 300, 5);
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(answer.error, kInvalidParameter);
    }
    platform::SetLastErrorCode(kNoError);
    // Uses the valid id 1, so the null pointer is the only reason to refuse.
    EXPECT_EQ(KeybdDriverSetMode(0, 1, nullptr), 0);
    EXPECT_EQ(platform::LastErrorCode(), kInvalidParameter);

    EXPECT_EQ(Settings(), (Words{700, 10, -1, -1}));
}

}  // namespace
