// Starting the driver: the arguments KeybdDriverInitializeEx refuses and what
// a second start does. A driver starts once per process, so everything after
// the first successful start is checked in one test.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/core.h"
#include "host/host.h"
#include "host/trace.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

extern "C" std::int32_t KeybdDriverInitializeEx(KeyEventCallback callback);

namespace {

using Event = std::array<std::uint32_t, 3>;
using Lines = std::vector<std::string>;

struct CallbackLog {
    std::vector<Event> events;
    platform::Handle lastThread = nullptr;  // the platform thread of the latest call, if any
};
CallbackLog firstLog, secondLog;

void FirstCallback(std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags)
{
    firstLog.events.push_back({vkey, scanCode, flags});
    firstLog.lastThread = host::CurrentThread();
}

void SecondCallback(std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags)
{
    secondLog.events.push_back({vkey, scanCode, flags});
    secondLog.lastThread = host::CurrentThread();
}

// A thread of the display's that waits once for the standby pulse.
struct StandbyWaiter {
    platform::Handle event = nullptr;
    std::uint32_t result = 0xDEAD;
};

std::uint32_t WaitForStandby(void* argument)
{
    auto* waiter = static_cast<StandbyWaiter*>(argument);
    waiter->result = platform::WaitForEvent(waiter->event, platform::kWaitForever);
    return 0;
}

// The kinds of the trace lines, with the numbers that matter here.
Lines Trace()
{
    Lines lines;
    for (const host::TraceRecord& record : host::TakeTrace()) {
        std::string line = host::TraceKindName(record.body);
        if (const auto* thread = std::get_if<host::ThreadLine>(&record.body))
            line += " " + std::to_string(thread->priority) + (thread->ok ? " ok" : " fail");
        lines.push_back(line);
    }
    return lines;
}

TEST(StartUp, NullCallbackIsABadArgument)
{
    host::ResetEmulation();
    KeyEventCallback before = kbd::core.callback;
    platform::Handle threadBefore = kbd::core.interruptThread;

    platform::SetLastErrorCode(0);
    EXPECT_EQ(KeybdDriverInitializeEx(nullptr), 0);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorInvalidParameter);

    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(kbd::core.callback, before);
    EXPECT_EQ(kbd::core.interruptThread, threadBefore);
}

TEST(StartUp, OnlyTheFirstStartCounts)
{
    host::ResetEmulation();
    ASSERT_EQ(kbd::core.started.load(), 0u) << "the driver was started before this test";

    ASSERT_EQ(KeybdDriverInitializeEx(FirstCallback), 1);
    EXPECT_EQ(firstLog.events, std::vector<Event>{(Event{0x10000, 0, 0})});
    EXPECT_EQ(firstLog.lastThread, nullptr);  // the caller's own thread
    EXPECT_EQ(Trace(), (Lines{"spi", "thread 145 ok"}));
    EXPECT_EQ(host::ThreadPriority(kbd::core.interruptThread), kbd::kDefaultThreadPriority);
    host::WaitUntilIdle();
    host::TakeTrace();

    // A second start acquires nothing, announces nothing and keeps the
    // callback of the first.
    platform::SetLastErrorCode(0);
    EXPECT_EQ(KeybdDriverInitializeEx(SecondCallback), 0);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorAlreadyInitialized);
    EXPECT_EQ(Trace(), Lines{});

    // Key events still go to the first callback, from the interrupt thread.
    firstLog.events.clear();
    host::TheHandheld().controller.Queue({0x31});
    host::RaiseInterrupt(host::kKeyboardInterrupt);
    host::WaitUntilIdle();
    EXPECT_FALSE(firstLog.events.empty());
    EXPECT_EQ(firstLog.lastThread, kbd::core.interruptThread);
    EXPECT_EQ(secondLog.events, std::vector<Event>{});

    // The display's own threads wait on the standby event: one key press
    // releases every one of them, not just the first in line.
    platform::Handle standby = platform::CreateEventObject(true, false, "DisplayStandbyEvent");
    StandbyWaiter first{standby}, second{standby};
    platform::StartThread(WaitForStandby, &first);
    platform::StartThread(WaitForStandby, &second);
    host::WaitUntilIdle();
    host::TheHandheld().controller.Queue({0x32});
    host::RaiseInterrupt(host::kKeyboardInterrupt);
    host::WaitUntilIdle();
    EXPECT_EQ(first.result, platform::kWaitSignalled);
    EXPECT_EQ(second.result, platform::kWaitSignalled);
    // Let a waiter the pulse missed go, so that no thread outlives the test.
    platform::SetEventObject(standby);
    host::WaitUntilIdle();
}

}  // namespace
