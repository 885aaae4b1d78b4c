// The platform's system interrupts: each bound to an event, which is set
// when the interrupt fires. An interrupt in service fires again only once it
// is acknowledged: a raise in the meantime is kept pending, and so is the
// line of a device that still asks for service when acknowledged.
#pragma once

#include <cstdint>
#include <map>

#include "host/events.h"

namespace host {

// Every system interrupt bound or raised. Under the lock.
class Interrupts {
public:
    void BindLocked(std::uint32_t sysIntr, Event& event);
    void RaiseLocked(std::uint32_t sysIntr);
    // lineStillRaised: the interrupt's device still asks for service, so
    // the interrupt fires again at once.
    void AcknowledgeLocked(std::uint32_t sysIntr, bool lineStillRaised);

private:
    struct Interrupt {
        Event* event = nullptr;  // null: not bound
        bool inService = false;  // fired and not yet acknowledged
        bool pending = false;    // raised again while in service
    };
    std::map<std::uint32_t, Interrupt> interrupts_;
};

Interrupts& TheInterrupts();

// ---------------------------------------------------------------- controls
// Fires a system interrupt: sets its bound event, or keeps it pending until
// the interrupt is acknowledged when it is still being serviced.
void RaiseInterrupt(std::uint32_t sysIntr);

}  // namespace host
