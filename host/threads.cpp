// The platform's threads.

#include "host/threads.h"

#include "host/faults.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {

Thread* Threads::StartLocked(platform::ThreadBody body, void* argument)
{
    if (FaultsLocked().threadCreationFails || !body)
        return nullptr;
    auto* thread = new Thread(body, argument);
    // Registered before it is made runnable, so FindLocked already knows the handle when the
    // thread's body first runs.
    threads_.insert(thread);
    host::StartLocked(*thread);
    return thread;
}

bool Threads::SetPriorityLocked(platform::Handle handle, std::int32_t priority)
{
    Thread* thread = FindLocked(handle);
    bool ok = thread && !FaultsLocked().threadPriorityFails && priority >= 0 && priority <= 255;
    // Traced before the outcome is applied, so refused attempts show as well; a refusal leaves the
    // old priority in place.
    TraceLocked(ThreadLine{priority, ok});
    if (ok)
        thread->priority = priority;
    return ok;
}

Thread* Threads::FindLocked(platform::Handle handle) const
{
    auto* thread = static_cast<Thread*>(handle);
    // Only the pointer's value is compared, so any handle may be passed, null included.
    return threads_.count(thread) ? thread : nullptr;
}

Threads& TheThreads()
{
    // Never destroyed: the driver's thread never ends.
    static Threads* const threads = new Threads;
    return *threads;
}

std::int32_t ThreadPriority(platform::Handle handle)
{
    Guard lock;
    Thread* thread = TheThreads().FindLocked(handle);
    return thread ? thread->priority : -1;
}

platform::Handle CurrentThread()
{
    // The downcast relies on scheduled threads being created as Thread, as Threads::StartLocked
    // does; null stays null.
    return static_cast<Thread*>(CurrentScheduledThread());
}

}  // namespace host
