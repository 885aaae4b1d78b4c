// The platform's system interrupts.

#include "host/interrupts.h"

#include "host/lock.h"

namespace host {

void Interrupts::BindLocked(std::uint32_t sysIntr, Event& event)
{
    // Binding again replaces the whole record, dropping any service or pending state.
    interrupts_[sysIntr] = Interrupt{&event, false, false};
}

void Interrupts::RaiseLocked(std::uint32_t sysIntr)
{
    Interrupt& irq = interrupts_[sysIntr];
    // A raise before binding is dropped, not kept pending.
    if (!irq.event)
        return;
    if (irq.inService) {
        // A flag, not a count: three raises during service lead to one more firing.
        irq.pending = true;
        return;
    }
    irq.inService = true;
    Events::SetLocked(*irq.event);
}

void Interrupts::AcknowledgeLocked(std::uint32_t sysIntr, bool lineStillRaised)
{
    Interrupt& irq = interrupts_[sysIntr];
    irq.inService = false;
    if (lineStillRaised)
        irq.pending = true;
    // The interrupt goes straight back into service, so this firing needs an acknowledgement of
    // its own.
    if (irq.pending && irq.event) {
        irq.pending = false;
        irq.inService = true;
        Events::SetLocked(*irq.event);
    }
}

Interrupts& TheInterrupts()
{
    static Interrupts* const interrupts = new Interrupts;
    return *interrupts;
}

void RaiseInterrupt(std::uint32_t sysIntr)
{
    Guard lock;
    TheInterrupts().RaiseLocked(sysIntr);
}

}  // namespace host
