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

    // ------------------------------------------------ the controller link
    // The controller's busy line stays high, so that it clocks nothing. The
    // next fault sets it when it strikes.
    bool busyStuck = false;
    // The busy line sticks high in the middle of a frame, once this many
    // bytes of it have been exchanged (negative: never).
    int busyStuckAfterBytes = -1;
    // The direct path announces this count whatever the controller holds
    // (negative: what it holds).
    int announcedCount = -1;
    // The SSP's clock stopped: a byte written to the port is never shifted
    // out, so that the controller never sees it and nothing arrives in the
    // receive FIFO.
    bool clockStopped = false;
    // The n-th byte written to the port from the moment this is set is lost
    // to a glitch of the clock, as if it had stopped for that byte alone
    // (1, 2, 3 ...; 0: none). Each byte written counts it down.
    std::uint32_t bytesUntilLost = 0;
    // The transmit FIFO shows full for good: the port takes no byte.
    bool transmitFull = false;
    // Noise on the receive line: the receive FIFO never empties, a byte of
    // noise taking the place of each one read out.
    bool receiveNoise = false;
    // This many SPI transactions to come fail. Each failure counts it down.
    std::uint32_t spiFailures = 0;

    // ------------------------------------------------ the display
    // Every display escape fails.
    bool displayFails = false;
};

// The faults in force. Under the lock. Inline and constant-initialised:
// the controller's model looks at them on every register read the driver
// polls.
extern Faults faultsInForce;
inline Faults& FaultsLocked()
{
    return faultsInForce;
}

// Sets one fault: SetFault(&Faults::threadCreationFails, true).
template <typename Field>
void SetFault(Field Faults::*field, std::type_identity_t<Field> value)
{
    Guard lock;
    FaultsLocked().*field = value;
}

// Every fault back to its default, the handheld working again; what the
// device models hold stays as it is.
void ClearFaults();

}  // namespace host
