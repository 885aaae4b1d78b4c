// The scheduler: the clock, the waits, and the threads started through the
// platform, with the count of runnable ones that idleness is.
//
// Simulated time moves only when AdvanceTime says so, and every thread
// started through the platform is accounted for: it is runnable until it
// blocks in a wait, and runnable again the moment something wakes it (the
// waker marks it, under the lock). "Idle" is therefore an exact condition,
// not a guess, and a run of the same scenario always takes the same steps.
//
// With the simulated clock each of those threads is a task: a fiber run on
// the thread that waits for the emulation to be idle (WaitUntilIdle,
// AdvanceTime) from the moment it is woken until it waits again, when it
// switches back. Handing control is then a switch of stacks in user space
// instead of a round trip through the kernel's scheduler, and the order of a
// run follows from the order of wake-ups alone. With the real clock, and
// where concurrency itself is under test, they are the operating system's
// threads, blocked on condition variables. Both kinds share the waits and
// the count of runnable threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace host {

class Fiber;

// ---------------------------------------------------------------- controls
// Simulated time (the default) passes only through AdvanceTime; a wait with a
// time-out ends exactly when simulated time reaches it. Real time follows the
// machine's clock.
enum class ClockMode { Simulated, Real };
void SetClockMode(ClockMode mode);
ClockMode CurrentClockMode();

// Milliseconds since the emulation started (or was last reset).
std::uint64_t Now();

// Lets ms milliseconds pass. Simulated: every time-out that falls due in that
// span fires at its own instant, one at the very end included, and the call
// returns when the driver's threads are idle again. Real: sleeps.
void AdvanceTime(std::uint64_t ms);

// Returns when every thread started through the platform is blocked in a wait
// or has ended.
void WaitUntilIdle();

// With the simulated clock, the threads the driver starts run as tasks: one
// at a time, on the thread that calls WaitUntilIdle or AdvanceTime, each from
// its wake-up until it waits again. With the real clock they are the
// operating system's threads, and so they are with the simulated clock once
// this asks for them, for tests about concurrency. Either applies to threads
// started afterwards; choose the clock before the driver starts, too.
//
// Asking for them also says that several threads may drive the emulation at
// once. Until then, with the simulated clock, the emulation takes it that
// one thread drives it at a time (tasks run on that thread), and its lock
// takes nothing (see DrivenByOneThread in lock.h). A test whose own threads
// call in at once asks first.
void UseSystemThreads(bool use);

// How many waits of threads started through the platform have returned,
// for whatever reason, since the emulation started (or was last reset).
std::uint64_t DriverThreadWakeups();

// ---------------------------------------------------------------- for the platform's objects
std::uint64_t NowLocked();
// The clock back to 0, and the count of wake-ups with it.
void ResetClockLocked();

// The calling thread's last-error code. A task shares it with the thread it
// runs on, so each task keeps its own while switched out.
std::uint32_t& CallerLastErrorCode();

// A thread started through the platform, as the scheduler runs it. Never
// freed: the driver keeps its thread for the life of the process.
struct ScheduledThread {
    ScheduledThread(platform::ThreadBody body, void* argument);
    ~ScheduledThread();

    platform::ThreadBody body;
    void* argument;
    bool ended = false;
    std::unique_ptr<Fiber> task;  // null: an operating-system thread
    std::uint32_t lastError = 0;  // a task's last-error code while switched out
};

// Makes the thread runnable at once, as a task or as an operating-system
// thread as the clock mode says.
void StartLocked(ScheduledThread& thread);

// The thread started through the platform that the caller runs as, task or
// not; null for any other thread.
ScheduledThread* CurrentScheduledThread();

// The waits on one object, in the order they began. Waits are few at a
// time, so a vector keeps them: no allocation per wait.
struct Waiter;
using WaitQueue = std::vector<Waiter*>;

// A wait that ends as it begins (the object was signalled, or there is no
// time to wait): counted as a wait that returned.
std::uint32_t EndAtOnceLocked(std::uint32_t result);
// Waits in the queue until woken, or until timeoutMs milliseconds have passed
// (platform::kWaitForever: no time-out). Returns the wake-up's result, or
// platform::kWaitTimedOut. The lock is given up while the caller waits.
std::uint32_t WaitLocked(WaitQueue& queue, std::uint32_t timeoutMs,
                         std::unique_lock<std::mutex>& lock);
// Ends the first wait of the queue with this result.
void WakeFirstLocked(WaitQueue& queue, std::uint32_t result);

}  // namespace host
