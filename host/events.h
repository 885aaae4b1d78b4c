// The platform's events: set, reset, pulsed and waited for, named or not.
// Handles are never freed: the driver keeps its events for the life of the
// process, and a stale handle must still be recognisable.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "host/scheduler.h"
#include "platform/platform.h"

namespace host {

struct Event {
    bool manualReset = false;
    bool signalled = false;
    std::string name;  // empty: unnamed
    WaitQueue waiters;
};

// Every event created through the platform. Under the lock.
class Events {
public:
    // A new event, or for a name already given the event of that name. Null
    // when creation fails.
    Event* CreateLocked(bool manualReset, bool initiallySignalled, const char* name);
    // The event a handle stands for; null when it stands for none.
    Event* FindLocked(platform::Handle handle) const;

    // Releases one waiter, or for a manual-reset event all of them; an
    // event that released none stays signalled.
    static void SetLocked(Event& event);
    // Releases the waiters there are now and leaves the event reset.
    static void PulseLocked(Event& event);
    static std::uint32_t WaitLocked(Event& event, std::uint32_t timeoutMs,
                                    std::unique_lock<std::mutex>& lock);

private:
    std::set<Event*> events_;
    std::map<std::string, Event*> named_;
};

Events& TheEvents();

}  // namespace host
