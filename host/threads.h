// The platform's threads: started, given a priority, and looked up. Handles
// are never freed: the driver keeps its thread for the life of the process,
// and a stale handle must still be recognisable.
#pragma once

#include <cstdint>
#include <set>

#include "host/scheduler.h"
#include "platform/platform.h"

namespace host {

struct Thread : ScheduledThread {
    using ScheduledThread::ScheduledThread;
    std::int32_t priority = 251;  // the platform's default for new threads
};

// Every thread started through the platform. Under the lock.
class Threads {
public:
    // A new thread, runnable at once; null when starting it fails.
    Thread* StartLocked(platform::ThreadBody body, void* argument);
    // Priorities are on the 0..255 scale; every attempt is traced.
    bool SetPriorityLocked(platform::Handle handle, std::int32_t priority);
    // The thread a handle stands for; null when it stands for none.
    Thread* FindLocked(platform::Handle handle) const;

private:
    std::set<Thread*> threads_;
};

Threads& TheThreads();

// ---------------------------------------------------------------- controls
// A thread's priority; -1 for a handle that is no thread.
std::int32_t ThreadPriority(platform::Handle thread);
// The thread started through the platform that the caller runs as, task or
// not; null for any other thread.
platform::Handle CurrentThread();

}  // namespace host
