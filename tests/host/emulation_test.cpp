// The emulation's time, events, threads and interrupts, in simulated time.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"

namespace {

using platform::Handle;

// Exercises waits, events, interrupts and per-thread state under a clock that moves only when a
// test advances it. The usual path is to start a thread that blocks on an event, wait until the
// emulation is idle, then signal or advance time and read what the thread recorded. Idling first
// matters, because a thread that has not reached its wait yet would miss a pulse or start its
// time-out late. The records live on the test's stack and are shared with the thread by pointer,
// so the thread must be done with them before the test returns.
class Emulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::SetClockMode(host::ClockMode::Simulated);
        host::ResetEmulation();
    }
};

// A thread that waits on an event once with a time-out and records when and
// how the wait ended.
struct OneWait {
    Handle event = nullptr;
    std::uint32_t timeout = 0;
    // Stands until the wait has ended, so a test can tell a thread that is still waiting from one
    // that was signalled or timed out.
    std::uint32_t result = 0xDEAD;
    std::uint32_t endedAt = 0;
};

std::uint32_t WaitOnce(void* argument)
{
    auto* w = static_cast<OneWait*>(argument);
    // Runs on the emulated thread, while the test reads the fields only after idling or advancing
    // time has let the thread finish.
    w->result = platform::WaitForEvent(w->event, w->timeout);
    w->endedAt = platform::TickCount();
    return 0;
}

TEST_F(Emulation, TimedWaitEndsExactlyWhenSimulatedTimeReachesIt)
{
    OneWait w{platform::CreateEventObject(false, false, nullptr), 500};
    ASSERT_NE(platform::StartThread(WaitOnce, &w), nullptr);
    // Puts the thread into its wait at tick 0; the 500 are counted from there, so 499 must not end
    // it and one more must.
    host::WaitUntilIdle();
    host::AdvanceTime(499);
    EXPECT_EQ(w.result, 0xDEADu);
    host::AdvanceTime(1);
    // Read straight after AdvanceTime, so that call has to return only once the woken thread has
    // run.
    EXPECT_EQ(w.result, platform::kWaitTimedOut);
    EXPECT_EQ(w.endedAt, 500u);
}

TEST_F(Emulation, SignalledWaitReturnsZeroWithoutTimePassing)
{
    OneWait w{platform::CreateEventObject(false, false, nullptr), platform::kWaitForever};
    platform::StartThread(WaitOnce, &w);
    host::WaitUntilIdle();
    // Moves the clock to 30 before the signal, so endedAt shows the wait ended at the moment of
    // signalling and not at 0.
    host::AdvanceTime(30);
    platform::SetEventObject(w.event);
    host::WaitUntilIdle();
    EXPECT_EQ(w.result, platform::kWaitSignalled);
    EXPECT_EQ(w.endedAt, 30u);
}

TEST_F(Emulation, AutoResetEventReleasesOneWaiterManualResetAll)
{
    Handle autoEvent = platform::CreateEventObject(false, false, nullptr);
    OneWait a{autoEvent, platform::kWaitForever}, b{autoEvent, platform::kWaitForever};
    platform::StartThread(WaitOnce, &a);
    platform::StartThread(WaitOnce, &b);
    host::WaitUntilIdle();
    platform::SetEventObject(autoEvent);
    host::WaitUntilIdle();
    // Which of the two is released is left open; only the number matters.
    EXPECT_EQ((a.result == 0) + (b.result == 0), 1);
    platform::SetEventObject(autoEvent);
    host::WaitUntilIdle();
    // The sum is 0 only if both waits were signalled, since a thread still waiting contributes
    // 0xDEAD.
    EXPECT_EQ(a.result + b.result, 0u);

    Handle manual = platform::CreateEventObject(true, false, nullptr);
    OneWait c{manual, platform::kWaitForever}, d{manual, platform::kWaitForever};
    platform::StartThread(WaitOnce, &c);
    platform::StartThread(WaitOnce, &d);
    host::WaitUntilIdle();
    platform::SetEventObject(manual);
    host::WaitUntilIdle();
    EXPECT_EQ(c.result + d.result, 0u);
    EXPECT_EQ(platform::WaitForEvent(manual, 0), platform::kWaitSignalled);  // stays set
    platform::ResetEventObject(manual);
    EXPECT_EQ(platform::WaitForEvent(manual, 0), platform::kWaitTimedOut);
}

TEST_F(Emulation, PulseReleasesTheWaitersOfThatMomentAndLeavesTheEventReset)
{
    Handle named = platform::CreateEventObject(true, false, "PulseTestEvent");
    // Creating an event under a name already in use hands back the existing one.
    EXPECT_EQ(platform::CreateEventObject(true, false, "PulseTestEvent"), named);
    OneWait a{named, platform::kWaitForever}, b{named, platform::kWaitForever};
    platform::StartThread(WaitOnce, &a);
    platform::StartThread(WaitOnce, &b);
    // A pulse reaches only threads already waiting, so both must be blocked before it is sent.
    host::WaitUntilIdle();
    EXPECT_TRUE(platform::PulseEventObject(named));
    host::WaitUntilIdle();
    EXPECT_EQ(a.result, 0u);
    EXPECT_EQ(b.result, 0u);
    EXPECT_EQ(platform::WaitForEvent(named, 0), platform::kWaitTimedOut);
    auto trace = host::TakeTrace();
    // The pulse is the only thing traced here; creating events and waiting leave no record.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<host::PulseLine>(trace[0].body));
    EXPECT_FALSE(platform::PulseEventObject(nullptr));
}

TEST_F(Emulation, WaitOnAnInvalidHandleFails)
{
    // Its address is a non-null handle that was never created, which must fail at once and not
    // time out.
    int notAnEvent = 0;
    EXPECT_EQ(platform::WaitForEvent(&notAnEvent, 10), platform::kWaitFailed);
    // Even an endless wait has to return on a null handle, otherwise this test would hang.
    EXPECT_EQ(platform::WaitForEvent(nullptr, platform::kWaitForever), platform::kWaitFailed);
}

TEST_F(Emulation, InterruptRaisedWhileInServiceFiresAgainAtItsAcknowledgement)
{
    Handle wake = platform::CreateEventObject(false, false, nullptr);
    ASSERT_TRUE(platform::BindInterrupt(29, wake));
    host::RaiseInterrupt(29);
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitSignalled);
    // The second raise is remembered, not lost: the acknowledgement below delivers it once, and
    // the one after that finds nothing pending.
    host::RaiseInterrupt(29);  // still in service: held back
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitTimedOut);
    platform::AcknowledgeInterrupt(29);
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitSignalled);
    platform::AcknowledgeInterrupt(29);
    EXPECT_EQ(platform::WaitForEvent(wake, 0), platform::kWaitTimedOut);
    EXPECT_EQ(host::TakeTrace().size(), 2u);  // two ack lines
}

TEST_F(Emulation, ThreadCreationAndPriorityFaults)
{
    host::SetFault(&host::Faults::threadCreationFails, true);
    // The null argument is never dereferenced, because no thread starts.
    EXPECT_EQ(platform::StartThread(WaitOnce, nullptr), nullptr);
    host::SetFault(&host::Faults::threadCreationFails, false);

    OneWait w{platform::CreateEventObject(false, false, nullptr), 1};
    Handle thread = platform::StartThread(WaitOnce, &w);
    EXPECT_TRUE(platform::SetThreadPriority(thread, 145));
    EXPECT_EQ(host::ThreadPriority(thread), 145);
    EXPECT_FALSE(platform::SetThreadPriority(thread, 256));
    host::SetFault(&host::Faults::threadPriorityFails, true);
    EXPECT_FALSE(platform::SetThreadPriority(thread, 100));
    // Neither the refused 256 nor the call failed by the fault changes the priority set earlier.
    EXPECT_EQ(host::ThreadPriority(thread), 145);
    // Lets the one-tick wait run out while w still exists, as the thread writes its result there.
    host::AdvanceTime(1);
}

TEST_F(Emulation, LastErrorCodeIsPerThread)
{
    platform::SetLastErrorCode(87);
    // Starts at 1 so that the 0 seen later must come from the new thread's own error code.
    std::uint32_t seenByOther = 1;
    std::thread([&] { seenByOther = platform::LastErrorCode(); }).join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(platform::LastErrorCode(), 87u);
}

// A thread whose waits have mixed lengths and which is signalled in between:
// the sequence of tick counts it sees must be the same on every run.
struct Ticker {
    Handle event;
    std::vector<std::uint32_t> seen;
};

std::uint32_t TickerBody(void* argument)
{
    auto* t = static_cast<Ticker*>(argument);
    static const std::uint32_t kTimeouts[] = {7, 33, 50, 1, 142, 500, 3};
    for (int round = 0; round < 30; ++round) {
        std::uint32_t r = platform::WaitForEvent(t->event, kTimeouts[round % 7]);
        // Packs the tick and the way the wait ended into one number: at tick 17 a signal gives 35
        // and a time-out 34.
        t->seen.push_back(platform::TickCount() * 2 + (r == 0));
    }
    return 0;
}

TEST_F(Emulation, RunsAreDeterministic)
{
    std::vector<std::uint32_t> first;
    for (int run = 0; run < 100; ++run) {
        // Every run has to start from the same tick and state, or the recorded sequences could not
        // be compared.
        host::ResetEmulation();
        Ticker t{platform::CreateEventObject(false, false, nullptr), {}};
        platform::StartThread(TickerBody, &t);
        for (int step = 0; step < 40; ++step) {
            // Eight of the 40 steps add no time and 32 add 17, so signals fall at varying points
            // of the waits, some with no time in between.
            host::AdvanceTime(step % 5 == 0 ? 0 : 17);
            if (step % 3 == 0)
                platform::SetEventObject(t.event);
            host::WaitUntilIdle();
        }
        // Lets the remaining rounds run out before t is destroyed. Thirty waits last at most 2984
        // in total, four times 736 plus 7 and 33, so 5000 is enough even without signals.
        host::AdvanceTime(5000);
        ASSERT_EQ(t.seen.size(), 30u);
        if (run == 0)
            first = t.seen;
        else
            ASSERT_EQ(t.seen, first) << "run " << run;
    }
}

}  // namespace
