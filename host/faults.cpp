// The faults in force.

#include "host/faults.h"

#include "host/lock.h"

namespace host {

// Constant-initialised and with nothing to destroy: there from before the
// first call to after the last.
constinit Faults faultsInForce;

void ClearFaults()
{
    Guard lock;
    faultsInForce = Faults{};
}

}  // namespace host
