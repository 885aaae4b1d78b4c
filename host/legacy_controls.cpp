// The controls as free functions, while their callers move to the models.

#include "host/faults.h"
#include "host/host.h"

namespace host {

void FailNamedEventCreation(bool fail)
{
    SetFault(&Faults::namedEventCreationFails, fail);
}

void FailThreadCreation(bool fail)
{
    SetFault(&Faults::threadCreationFails, fail);
}

void FailThreadPriority(bool fail)
{
    SetFault(&Faults::threadPriorityFails, fail);
}

}  // namespace host
