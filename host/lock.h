// The emulation's one lock. Every piece of emulation state is guarded by it:
// the clock, the waits, the platform's objects, the device models, the faults
// and the trace. Functions named ...Locked expect it held; the controls that
// users call take it themselves.
#pragma once

#include <mutex>

namespace host {

std::mutex& EmulationLock();

// Holds the emulation's lock for its scope.
class Guard {
public:
    Guard() : lock_(EmulationLock()) {}

private:
    std::lock_guard<std::mutex> lock_;
};

}  // namespace host
