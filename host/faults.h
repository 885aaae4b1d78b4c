// The faults: every way the emulation can make the handheld misbehave, in
// one record. A field's default is the handheld working; ResetEmulation puts
// every field back. A new fault is a new field here, read by the model that
// shows it; SetFault sets any of them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/lock.h"

namespace host {

struct Faults {
    // ------------------------------------------------ start-up
    // The n-th register window mapping from the moment this is set fails
    // (1, 2, 3 ...; 0: none). Each mapping counts it down.
    std::uint32_t mappingsUntilFailure = 0;
    // Creating a named event fails.
    bool namedEventCreationFails = false;
    // Starting a thread fails.
    bool threadCreationFails = false;
    // Setting a thread's priority fails.
    bool threadPriorityFails = false;
};

// The faults in force. Under the lock.
Faults& FaultsLocked();

// A copy of the faults in force.
Faults CurrentFaults();

// Sets one fault: SetFault(&Faults::threadCreationFails, true).
template <typename Field>
void SetFault(Field Faults::*field, std::type_identity_t<Field> value)
{
    Guard lock;
    FaultsLocked().*field = value;
}

}  // namespace host
