// The scheduler: the clock, the waits, tasks and operating-system threads,
// and idleness.

#include "host/scheduler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <utility>

#include "host/fibers.h"
#include "host/lock.h"

namespace host {

struct Waiter {
    WaitQueue* queue = nullptr;  // the waits on the object waited for
    bool timed = false;
    std::uint64_t deadline = 0;
    bool driverThread = false;        // a thread started through the platform: counts for idleness
    ScheduledThread* task = nullptr;  // that thread, when it is a task; its wake-up makes it ready
    bool woken = false;
    std::uint32_t result = 0;
    std::condition_variable wake;  // what an operating-system thread blocks on
};

namespace {

using Clock = std::chrono::steady_clock;

struct Scheduler {
    ClockMode mode = ClockMode::Simulated;
    bool systemThreadStarted = false;  // an operating-system thread was ever started
    std::uint64_t simulatedNow = 0;
    Clock::time_point realStart = Clock::now();
    int runnable = 0;  // platform threads neither waiting nor ended, tasks ready to run included
    std::condition_variable idle;
    bool systemThreads = false;  // start operating-system threads with the simulated clock too
    // Tasks woken and not resumed yet, in the order woken. A few at most: a
    // vector keeps its storage, where a deque takes and frees a block as the
    // queue moves along.
    std::vector<ScheduledThread*> ready;
    bool resuming = false;         // some thread is running the ready tasks
    std::vector<Waiter*> waiters;  // every wait in progress, in the order they began
    std::uint64_t driverThreadWakeups = 0;
};

Scheduler& Sched()
{
    // Constructed once and never destroyed, so that the driver's thread,
    // which never ends, can never see it go away at exit.
    static Scheduler* const scheduler = new Scheduler;
    return *scheduler;
}

void NoteThreadingLocked()
{
    const Scheduler& s = Sched();
    drivenByOneThread.store(
        s.mode == ClockMode::Simulated && !s.systemThreads && !s.systemThreadStarted,
        std::memory_order_relaxed);
}

// The platform thread this operating-system thread was started as, if any.
thread_local ScheduledThread* systemThread = nullptr;
// The task this operating-system thread is running, if any. Code on a task's
// stack reads it only before the task first switches away: a task may be
// resumed by another thread, whose copy the compiler could not know to use.
thread_local ScheduledThread* runningTask = nullptr;
thread_local std::uint32_t lastError = 0;

void Forget(std::vector<Waiter*>& waiters, Waiter* waiter)
{
    waiters.erase(std::find(waiters.begin(), waiters.end(), waiter));
}

void WakeLocked(Waiter* waiter, std::uint32_t result)
{
    Scheduler& s = Sched();
    Forget(*waiter->queue, waiter);
    Forget(s.waiters, waiter);
    waiter->woken = true;
    waiter->result = result;
    if (waiter->driverThread)
        ++s.runnable;
    if (waiter->task == nullptr) {
        waiter->wake.notify_one();
        return;
    }
    s.ready.push_back(waiter->task);
    // A caller of WaitUntilIdle that waits for operating-system threads must
    // come and run the task; one that is running tasks will come to it.
    if (!s.resuming)
        s.idle.notify_all();
}

// ---------------------------------------------------------------- tasks

// Runs a ready task on the calling thread until it waits or ends. Called
// without the lock.
void ResumeTask(ScheduledThread* thread)
{
    runningTask = thread;
    std::uint32_t ownLastError = std::exchange(lastError, thread->lastError);
    thread->task->Resume();
    thread->lastError = std::exchange(lastError, ownLastError);
    runningTask = nullptr;
}

void RunTask(ScheduledThread* thread)
{
    thread->body(thread->argument);
    Guard lock;
    thread->ended = true;
    --Sched().runnable;
}

// Runs the ready tasks one after the other, in the order they were woken,
// each until it waits or ends, until none is left.
void RunReadyTasksLocked(std::unique_lock<std::mutex>& lock)
{
    Scheduler& s = Sched();
    s.resuming = true;
    while (!s.ready.empty()) {
        ScheduledThread* thread = s.ready.front();
        s.ready.erase(s.ready.begin());
        lock.unlock();
        ResumeTask(thread);
        lock.lock();
        if (thread->ended)
            thread->task->Retire();
    }
    s.resuming = false;
    s.idle.notify_all();
}

// Returns once every platform thread waits or has ended: ready tasks run
// here, operating-system threads are waited for.
void WaitUntilIdleLocked(std::unique_lock<std::mutex>& lock)
{
    Scheduler& s = Sched();
    for (;;) {
        if (!s.ready.empty() && !s.resuming)
            RunReadyTasksLocked(lock);
        else if (s.runnable == 0)
            return;
        else
            s.idle.wait(lock);
    }
}

// ---------------------------------------------------------------- operating-system threads

void RunSystemThread(ScheduledThread* thread)
{
    systemThread = thread;
    thread->body(thread->argument);
    Guard lock;
    thread->ended = true;
    --Sched().runnable;
    Sched().idle.notify_all();
}

// ---------------------------------------------------------------- time-outs

// The earliest time-out due at or before the limit, if any.
bool NextDeadline(std::uint64_t limit, std::uint64_t* deadline)
{
    bool found = false;
    for (Waiter* waiter : Sched().waiters) {
        if (waiter->timed && waiter->deadline <= limit &&
            (!found || waiter->deadline < *deadline)) {
            *deadline = waiter->deadline;
            found = true;
        }
    }
    return found;
}

// In the order the waits began. Each wake-up takes its waiter off the list,
// so the search starts again; the list is a few waits long.
void FireTimeOutsLocked(std::uint64_t now)
{
    std::vector<Waiter*>& waiters = Sched().waiters;
    auto due = [now](const Waiter* waiter) { return waiter->timed && waiter->deadline <= now; };
    for (auto found = std::find_if(waiters.begin(), waiters.end(), due); found != waiters.end();
         found = std::find_if(waiters.begin(), waiters.end(), due))
        WakeLocked(*found, platform::kWaitTimedOut);
}

// ---------------------------------------------------------------- waits

// Counts the waits of the platform's threads as they return, so that a wait
// still in progress is not counted.
std::uint32_t WaitReturnedLocked(bool driverThread, std::uint32_t result)
{
    if (driverThread)
        ++Sched().driverThreadWakeups;
    return result;
}

// An operating-system thread's wait: blocked until woken, or until its time
// is up by the real clock.
void BlockLocked(Waiter& waiter, std::unique_lock<std::mutex>& lock)
{
    Scheduler& s = Sched();
    while (!waiter.woken) {
        if (s.mode == ClockMode::Real && waiter.timed) {
            auto until = s.realStart + std::chrono::milliseconds(waiter.deadline);
            waiter.wake.wait_until(lock, until);
            if (!waiter.woken && NowLocked() >= waiter.deadline)
                WakeLocked(&waiter, platform::kWaitTimedOut);
        } else {
            waiter.wake.wait(lock);
        }
    }
}

// A task's wait: the resuming thread goes on, and the task comes back once
// woken and run again.
void SuspendLocked(Waiter& waiter, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    waiter.task->task->Suspend();
    lock.lock();
}

}  // namespace

// ---------------------------------------------------------------- for the platform's objects

std::uint64_t NowLocked()
{
    Scheduler& s = Sched();
    if (s.mode == ClockMode::Simulated)
        return s.simulatedNow;
    auto elapsed = Clock::now() - s.realStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ResetClockLocked()
{
    Scheduler& s = Sched();
    s.simulatedNow = 0;
    s.realStart = Clock::now();
    s.driverThreadWakeups = 0;
}

std::uint32_t& CallerLastErrorCode()
{
    return lastError;
}

ScheduledThread::ScheduledThread(platform::ThreadBody body, void* argument)
    : body(body), argument(argument)
{
}

ScheduledThread::~ScheduledThread() = default;

void StartLocked(ScheduledThread& thread)
{
    Scheduler& s = Sched();
    ++s.runnable;
    if (s.mode == ClockMode::Simulated && !s.systemThreads) {
        thread.task = std::make_unique<Fiber>([&thread] { RunTask(&thread); });
        s.ready.push_back(&thread);
    } else {
        s.systemThreadStarted = true;
        NoteThreadingLocked();
        std::thread(RunSystemThread, &thread).detach();
    }
}

ScheduledThread* CurrentScheduledThread()
{
    return runningTask ? runningTask : systemThread;
}

std::uint32_t EndAtOnceLocked(std::uint32_t result)
{
    return WaitReturnedLocked(CurrentScheduledThread() != nullptr, result);
}

std::uint32_t WaitLocked(WaitQueue& queue, std::uint32_t timeoutMs,
                         std::unique_lock<std::mutex>& lock)
{
    Scheduler& s = Sched();
    Waiter waiter;
    waiter.queue = &queue;
    waiter.timed = timeoutMs != platform::kWaitForever;
    waiter.deadline = NowLocked() + timeoutMs;
    waiter.driverThread = CurrentScheduledThread() != nullptr;
    waiter.task = runningTask;
    queue.push_back(&waiter);
    s.waiters.push_back(&waiter);
    if (waiter.driverThread) {
        --s.runnable;
        s.idle.notify_all();
    }
    if (waiter.task)
        SuspendLocked(waiter, lock);
    else
        BlockLocked(waiter, lock);
    return WaitReturnedLocked(waiter.driverThread, waiter.result);
}

void WakeFirstLocked(WaitQueue& queue, std::uint32_t result)
{
    WakeLocked(queue.front(), result);
}

// ---------------------------------------------------------------- controls

void SetClockMode(ClockMode mode)
{
    Guard lock;
    Sched().mode = mode;
    Sched().realStart = Clock::now();
    NoteThreadingLocked();
}

ClockMode CurrentClockMode()
{
    Guard lock;
    return Sched().mode;
}

std::uint64_t Now()
{
    Guard lock;
    return NowLocked();
}

void AdvanceTime(std::uint64_t ms)
{
    std::unique_lock<std::mutex> lock(EmulationLock());
    Scheduler& s = Sched();
    if (s.mode == ClockMode::Real) {
        auto until = s.realStart + std::chrono::milliseconds(NowLocked() + ms);
        lock.unlock();
        std::this_thread::sleep_until(until);
        lock.lock();
        WaitUntilIdleLocked(lock);
        return;
    }
    std::uint64_t target = s.simulatedNow + ms;
    for (;;) {
        WaitUntilIdleLocked(lock);
        std::uint64_t deadline = 0;
        if (!NextDeadline(target, &deadline))
            break;
        s.simulatedNow = std::max(s.simulatedNow, deadline);
        FireTimeOutsLocked(s.simulatedNow);
    }
    s.simulatedNow = target;
    WaitUntilIdleLocked(lock);
}

void WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(EmulationLock());
    WaitUntilIdleLocked(lock);
}

void UseSystemThreads(bool use)
{
    Guard lock;
    Sched().systemThreads = use;
    NoteThreadingLocked();
}

std::uint64_t DriverThreadWakeups()
{
    Guard lock;
    return Sched().driverThreadWakeups;
}

}  // namespace host
