// The faults in force.

#include "host/faults.h"

namespace host {

Faults& FaultsLocked()
{
    // Never destroyed: the driver's thread may still look at a fault at exit.
    static Faults* const faults = new Faults;
    return *faults;
}

Faults CurrentFaults()
{
    Guard lock;
    return FaultsLocked();
}

}  // namespace host
