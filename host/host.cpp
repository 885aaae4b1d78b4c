// The emulation as a whole: its reset.

#include "host/host.h"

#include "host/faults.h"
#include "host/lock.h"
#include "host/scheduler.h"
#include "host/simulated_handheld.h"
#include "host/trace.h"

namespace host {

void ResetEmulation()
{
    Guard lock;
    TheHandheld().ResetLocked();
    FaultsLocked() = Faults{};
    ResetClockLocked();
    DiscardTraceLocked();
}

}  // namespace host
