// The faults in force.

#include "host/faults.h"

namespace host {
namespace {

// Constant-initialised and with nothing to destroy: there from before the
// first call to after the last, at no cost per look.
constinit Faults faultsInForce;

}  // namespace

Faults& FaultsLocked()
{
    return faultsInForce;
}

}  // namespace host
