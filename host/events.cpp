// The platform's events.

#include "host/events.h"

#include "host/faults.h"
#include "host/trace.h"

namespace host {
namespace {

// Releases the first waiter, or for a manual-reset event every one; whether
// there was any.
bool ReleaseLocked(Event& event)
{
    if (event.waiters.empty())
        return false;
    // The queue has a waiter here, so the body can run before the test; an auto-reset event stops
    // after that one.
    do {
        WakeFirstLocked(event.waiters, platform::kWaitSignalled);
    } while (event.manualReset && !event.waiters.empty());
    return true;
}

}  // namespace

Event* Events::CreateLocked(bool manualReset, bool initiallySignalled, const char* name)
{
    if (name) {
        // Checked before the lookup, so the fault also fails a request for a name that already
        // exists.
        if (FaultsLocked().namedEventCreationFails)
            return nullptr;
        auto found = named_.find(name);
        // An event found by name keeps its own reset mode and state; both arguments are ignored.
        if (found != named_.end())
            return found->second;
    }
    auto* event = new Event;
    event->manualReset = manualReset;
    event->signalled = initiallySignalled;
    if (name) {
        event->name = name;
        named_[name] = event;
    }
    events_.insert(event);
    return event;
}

Event* Events::FindLocked(platform::Handle handle) const
{
    auto* event = static_cast<Event*>(handle);
    // The handle is only compared with known pointers, so a stale one is not dereferenced here.
    return events_.count(event) ? event : nullptr;
}

void Events::SetLocked(Event& event)
{
    bool released = ReleaseLocked(event);
    // The waiter released from an auto-reset event uses up its signal; a manual-reset event stays
    // signalled for later waits.
    if (event.manualReset || !released)
        event.signalled = true;
}

void Events::PulseLocked(Event& event)
{
    if (!event.name.empty())
        TraceLocked(PulseLine{});
    ReleaseLocked(event);
    // Cleared even when nobody waited, so such a pulse is lost to later waits.
    event.signalled = false;
}

std::uint32_t Events::WaitLocked(Event& event, std::uint32_t timeoutMs,
                                 std::unique_lock<std::mutex>& lock)
{
    if (event.signalled) {
        // This wait uses up an auto-reset event's signal.
        if (!event.manualReset)
            event.signalled = false;
        return EndAtOnceLocked(platform::kWaitSignalled);
    }
    if (timeoutMs == 0)
        return EndAtOnceLocked(platform::kWaitTimedOut);
    return host::WaitLocked(event.waiters, timeoutMs, lock);
}

Events& TheEvents()
{
    // Never destroyed: the driver's thread may still wait at exit.
    static Events* const events = new Events;
    return *events;
}

}  // namespace host
