// The emulation's one lock. Every piece of emulation state is guarded by it:
// the clock, the waits, the platform's objects, the device models, the faults
// and the trace. Functions named ...Locked expect it held; the controls that
// users call take it themselves.
//
// While one thread at a time drives the emulation (the simulated clock, its
// tasks run on the caller's thread, no system thread ever started), there is
// no one to keep out, and a Guard takes nothing: a fuzzer or a long script
// makes thousands of platform calls a second, each an uncontended lock
// otherwise. The scheduler says when that stops being so.
#pragma once

#include <atomic>
#include <mutex>

namespace host {

std::mutex& EmulationLock();

// Whether one thread at a time drives the emulation. Written by the
// scheduler under the lock whenever the clock or the kind of threads
// changes, read without it: a thread that calls in gets there after whatever
// set the mode it runs under (it was started, or joined, after), so a
// relaxed load sees that value.
extern std::atomic<bool> drivenByOneThread;

inline bool DrivenByOneThread()
{
    return drivenByOneThread.load(std::memory_order_relaxed);
}

// Holds the emulation's lock for its scope, when several threads may drive
// the emulation. It remembers whether it took the lock, so that a scope in
// which the mode changes lets go of exactly what it took.
class Guard {
public:
    Guard() : lock_(EmulationLock(), std::defer_lock)
    {
        if (!DrivenByOneThread())
            lock_.lock();
    }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace host
