// The scheduler: time, events, waits, threads and system interrupts.
//
// Simulated time moves only when AdvanceTime says so, and every thread
// started through the platform is accounted for: it is runnable until it
// blocks in a wait, and runnable again the moment something wakes it (the
// waker marks it, under the lock). "Idle" is therefore an exact condition,
// not a guess, and a run of the same scenario always takes the same steps.
//
// With the simulated clock each of those threads is a task: a stack of its
// own, run on the thread that waits for the emulation to be idle
// (WaitUntilIdle, AdvanceTime) from the moment it is woken until it waits
// again, when it switches back. Handing control is then a switch of stacks
// in user space instead of a round trip through the kernel's scheduler, and
// the order of a run follows from the order of wake-ups alone. With the real
// clock, and where concurrency itself is under test, they are the operating
// system's threads, blocked on condition variables. Both kinds share the
// events, the waits, the interrupts and the count of runnable threads that
// idleness is.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/emulation.h"
#include "host/fibers.h"
#include "host/host.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

struct Event;
struct Thread;

struct Waiter {
    Event* event = nullptr;
    bool timed = false;
    std::uint64_t deadline = 0;
    bool driverThread = false;  // a thread started through the platform: counts for idleness
    Thread* task = nullptr;     // that thread, when it is a task; its wake-up makes it ready
    bool woken = false;
    std::uint32_t result = 0;
    std::condition_variable wake;  // what an operating-system thread blocks on
};

struct Event {
    bool manualReset = false;
    bool signalled = false;
    std::string name;
    std::vector<Waiter*> waiters;  // in the order they began
};

struct Thread {
    platform::ThreadBody body = nullptr;
    void* argument = nullptr;
    std::int32_t priority = 251;  // the platform's default for new threads
    bool ended = false;
    std::unique_ptr<Fiber> task;  // null: an operating-system thread
    std::uint32_t lastError = 0;  // a task's last-error code while switched out
};

struct Interrupt {
    Event* event = nullptr;
    bool inService = false;  // fired and not yet acknowledged
    bool pending = false;    // raised again while in service
};

// Handles are never freed: the driver keeps its events and threads for the
// life of the process, and a stale handle must still be recognisable.
struct Scheduler {
    ClockMode mode = ClockMode::Simulated;
    std::uint64_t simulatedNow = 0;
    Clock::time_point realStart = Clock::now();
    int runnable = 0;  // platform threads neither waiting nor ended, tasks ready to run included
    std::condition_variable idle;
    bool systemThreads = false;    // start operating-system threads with the simulated clock too
    std::deque<Thread*> ready;     // tasks woken and not resumed yet, in the order woken
    bool resuming = false;         // some thread is running the ready tasks
    std::vector<Waiter*> waiters;  // every wait in progress, in the order they began
    std::set<Event*> events;
    std::map<std::string, Event*> namedEvents;
    std::set<Thread*> threads;
    std::map<std::uint32_t, Interrupt> interrupts;
    bool failNamedEvent = false;
    bool failThread = false;
    bool failPriority = false;
    std::uint64_t driverThreadWakeups = 0;
};

// Constructed once and never destroyed, so that the driver's thread, which
// never ends, can never see it go away at exit.
alignas(Scheduler) unsigned char schedulerStorage[sizeof(Scheduler)];

// Every platform call comes through here, several times: once constructed,
// the check is a single load of the static's guard (std::call_once would set
// thread-locals and call pthread_once each time).
void Construct()
{
    static const bool constructed = [] {
        new (schedulerStorage) Scheduler;
        return true;
    }();
    (void)constructed;
}

Scheduler& Sched()
{
    Construct();
    return *std::launder(reinterpret_cast<Scheduler*>(schedulerStorage));
}

// The platform thread this operating-system thread was started as, if any.
thread_local Thread* systemThread = nullptr;
// The task this operating-system thread is running, if any. Code on a task's
// stack reads it only before the task first switches away: a task may be
// resumed by another thread, whose copy the compiler could not know to use.
thread_local Thread* runningTask = nullptr;

// The platform thread the caller runs as, task or not; null for others.
Thread* CurrentPlatformThread()
{
    return runningTask ? runningTask : systemThread;
}

Event* FindEvent(platform::Handle handle)
{
    auto* event = static_cast<Event*>(handle);
    return Sched().events.count(event) ? event : nullptr;
}

Thread* FindThread(platform::Handle handle)
{
    auto* thread = static_cast<Thread*>(handle);
    return Sched().threads.count(thread) ? thread : nullptr;
}

// Waits are few at a time, so a vector keeps them: no allocation per wait.
void Forget(std::vector<Waiter*>& waiters, Waiter* waiter)
{
    waiters.erase(std::find(waiters.begin(), waiters.end(), waiter));
}

void WakeLocked(Waiter* waiter, std::uint32_t result)
{
    Scheduler& s = Sched();
    Forget(waiter->event->waiters, waiter);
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

void SetEventLocked(Event* event)
{
    if (event->manualReset) {
        event->signalled = true;
        while (!event->waiters.empty())
            WakeLocked(event->waiters.front(), platform::kWaitSignalled);
    } else if (!event->waiters.empty()) {
        WakeLocked(event->waiters.front(), platform::kWaitSignalled);
    } else {
        event->signalled = true;
    }
}

// ---------------------------------------------------------------- tasks

// Runs a ready task on the calling thread until it waits or ends. Called
// without the lock.
void ResumeTask(Thread* thread)
{
    runningTask = thread;
    std::uint32_t ownLastError = detail::ExchangeLastErrorCode(thread->lastError);
    thread->task->Resume();
    thread->lastError = detail::ExchangeLastErrorCode(ownLastError);
    runningTask = nullptr;
}

void RunTask(Thread* thread)
{
    thread->body(thread->argument);
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    thread->ended = true;
    --Sched().runnable;
}

void StartTaskLocked(Thread* thread)
{
    thread->task = std::make_unique<Fiber>([thread] { RunTask(thread); });
    Sched().ready.push_back(thread);
}

// Runs the ready tasks one after the other, in the order they were woken,
// each until it waits or ends, until none is left.
void RunReadyTasksLocked(std::unique_lock<std::mutex>& lock)
{
    Scheduler& s = Sched();
    s.resuming = true;
    while (!s.ready.empty()) {
        Thread* thread = s.ready.front();
        s.ready.pop_front();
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

void FireTimeOutsLocked(std::uint64_t now)
{
    std::vector<Waiter*> due;
    for (Waiter* waiter : Sched().waiters) {
        if (waiter->timed && waiter->deadline <= now)
            due.push_back(waiter);
    }
    for (Waiter* waiter : due)
        WakeLocked(waiter, platform::kWaitTimedOut);
}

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
            if (!waiter.woken && detail::NowLocked() >= waiter.deadline)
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

void RunThread(Thread* thread)
{
    systemThread = thread;
    thread->body(thread->argument);
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    thread->ended = true;
    --Sched().runnable;
    Sched().idle.notify_all();
}

}  // namespace

namespace detail {

std::uint64_t NowLocked()
{
    Scheduler& s = Sched();
    if (s.mode == ClockMode::Simulated)
        return s.simulatedNow;
    auto elapsed = Clock::now() - s.realStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void RaiseInterruptLocked(std::uint32_t sysIntr)
{
    Interrupt& irq = Sched().interrupts[sysIntr];
    if (!irq.event)
        return;
    if (irq.inService) {
        irq.pending = true;
        return;
    }
    irq.inService = true;
    SetEventLocked(irq.event);
}

void ResetClockLocked()
{
    Scheduler& s = Sched();
    s.simulatedNow = 0;
    s.realStart = Clock::now();
    s.failNamedEvent = false;
    s.failThread = false;
    s.failPriority = false;
    s.driverThreadWakeups = 0;
}

}  // namespace detail

// ---------------------------------------------------------------- controls

void SetClockMode(ClockMode mode)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Sched().mode = mode;
    Sched().realStart = Clock::now();
}

ClockMode CurrentClockMode()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    return Sched().mode;
}

std::uint64_t Now()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    return detail::NowLocked();
}

void AdvanceTime(std::uint64_t ms)
{
    std::unique_lock<std::mutex> lock(detail::EmulationLock());
    Scheduler& s = Sched();
    if (s.mode == ClockMode::Real) {
        auto until = s.realStart + std::chrono::milliseconds(detail::NowLocked() + ms);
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
    std::unique_lock<std::mutex> lock(detail::EmulationLock());
    WaitUntilIdleLocked(lock);
}

void RaiseInterrupt(std::uint32_t sysIntr)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    detail::RaiseInterruptLocked(sysIntr);
}

void UseSystemThreads(bool use)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Sched().systemThreads = use;
}

void FailNamedEventCreation(bool fail)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Sched().failNamedEvent = fail;
}

void FailThreadCreation(bool fail)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Sched().failThread = fail;
}

void FailThreadPriority(bool fail)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Sched().failPriority = fail;
}

std::int32_t ThreadPriority(platform::Handle handle)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Thread* thread = FindThread(handle);
    return thread ? thread->priority : -1;
}

platform::Handle CurrentThread()
{
    return CurrentPlatformThread();
}

std::uint64_t DriverThreadWakeups()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    return Sched().driverThreadWakeups;
}

}  // namespace host

// ---------------------------------------------------------------- platform services

namespace platform {

using host::detail::EmulationLock;

Handle CreateEventObject(bool manualReset, bool initiallySignalled, const char* name)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Scheduler& s = host::Sched();
    if (name) {
        if (s.failNamedEvent)
            return nullptr;
        auto found = s.namedEvents.find(name);
        if (found != s.namedEvents.end())
            return found->second;
    }
    auto* event = new host::Event;
    event->manualReset = manualReset;
    event->signalled = initiallySignalled;
    if (name) {
        event->name = name;
        s.namedEvents[name] = event;
    }
    s.events.insert(event);
    return event;
}

bool SetEventObject(Handle handle)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Event* event = host::FindEvent(handle);
    if (!event)
        return false;
    host::SetEventLocked(event);
    return true;
}

bool ResetEventObject(Handle handle)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Event* event = host::FindEvent(handle);
    if (!event)
        return false;
    event->signalled = false;
    return true;
}

bool PulseEventObject(Handle handle)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Event* event = host::FindEvent(handle);
    if (!event)
        return false;
    if (!event->name.empty())
        host::detail::TraceLocked(host::PulseLine{});
    if (event->manualReset) {
        while (!event->waiters.empty())
            host::WakeLocked(event->waiters.front(), kWaitSignalled);
    } else if (!event->waiters.empty()) {
        host::WakeLocked(event->waiters.front(), kWaitSignalled);
    }
    event->signalled = false;
    return true;
}

std::uint32_t WaitForEvent(Handle handle, std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(EmulationLock());
    host::Scheduler& s = host::Sched();
    host::Event* event = host::FindEvent(handle);
    if (!event)
        return kWaitFailed;
    bool driverThread = host::CurrentPlatformThread() != nullptr;
    if (event->signalled) {
        if (!event->manualReset)
            event->signalled = false;
        return host::WaitReturnedLocked(driverThread, kWaitSignalled);
    }
    if (timeoutMs == 0)
        return host::WaitReturnedLocked(driverThread, kWaitTimedOut);

    host::Waiter waiter;
    waiter.event = event;
    waiter.timed = timeoutMs != kWaitForever;
    waiter.deadline = host::detail::NowLocked() + timeoutMs;
    waiter.driverThread = driverThread;
    waiter.task = host::runningTask;
    event->waiters.push_back(&waiter);
    s.waiters.push_back(&waiter);
    if (waiter.driverThread) {
        --s.runnable;
        s.idle.notify_all();
    }
    if (waiter.task)
        host::SuspendLocked(waiter, lock);
    else
        host::BlockLocked(waiter, lock);
    return host::WaitReturnedLocked(waiter.driverThread, waiter.result);
}

std::uint32_t TickCount()
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    return static_cast<std::uint32_t>(host::detail::NowLocked());
}

Handle StartThread(ThreadBody body, void* argument)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Scheduler& s = host::Sched();
    if (s.failThread || !body)
        return nullptr;
    auto* thread = new host::Thread;
    thread->body = body;
    thread->argument = argument;
    s.threads.insert(thread);
    ++s.runnable;
    if (s.mode == host::ClockMode::Simulated && !s.systemThreads)
        host::StartTaskLocked(thread);
    else
        std::thread(host::RunThread, thread).detach();
    return thread;
}

bool SetThreadPriority(Handle handle, std::int32_t priority)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Thread* thread = host::FindThread(handle);
    bool ok = thread && !host::Sched().failPriority && priority >= 0 && priority <= 255;
    host::detail::TraceLocked(host::ThreadLine{priority, ok});
    if (ok)
        thread->priority = priority;
    return ok;
}

bool BindInterrupt(std::uint32_t sysIntr, Handle handle)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Event* event = host::FindEvent(handle);
    if (!event)
        return false;
    host::Interrupt& irq = host::Sched().interrupts[sysIntr];
    irq.event = event;
    irq.inService = false;
    irq.pending = false;
    return true;
}

void AcknowledgeInterrupt(std::uint32_t sysIntr)
{
    std::lock_guard<std::mutex> lock(EmulationLock());
    host::Interrupt& irq = host::Sched().interrupts[sysIntr];
    irq.inService = false;
    if (sysIntr == host::kKeyboardInterrupt) {
        host::detail::TraceLocked(host::AckLine{});
        if (host::detail::KeyboardAcknowledgedLocked())
            irq.pending = true;
    }
    if (irq.pending && irq.event) {
        irq.pending = false;
        irq.inService = true;
        host::SetEventLocked(irq.event);
    }
}

}  // namespace platform
