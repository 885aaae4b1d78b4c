// The emulation's one lock.

#include "host/lock.h"

namespace host {

constinit std::atomic<bool> drivenByOneThread{true};

std::mutex& EmulationLock()
{
    // Constructed once and never destroyed, so that the driver's thread,
    // which never ends, can never see it go away at exit. Every platform call
    // comes through here: once constructed, the check is a single load of the
    // static's guard.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

}  // namespace host
