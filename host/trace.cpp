// The trace: one ordered stream of what the driver did, with the time of each.

#include "host/trace.h"

#include "host/lock.h"
#include "host/scheduler.h"

namespace host {
namespace {

// One store serves the whole process and is guarded by the emulation's lock: the Locked functions
// expect the caller to hold it, the others take it themselves.
struct TraceStore {
    bool on = true;
    std::vector<TraceRecord> records;
    std::function<void(const TraceRecord&)> listener;
};

TraceStore& Store()
{
    // Never destroyed: the driver's thread may still trace at exit.
    static TraceStore* store = new TraceStore;
    return *store;
}

}  // namespace

const char* TraceKindName(const TraceBody& body)
{
    // Ordered as TraceBody's alternatives: an AckLine has index 4 and gives "ack". The assertion
    // below compares only the counts, so a swapped pair would still compile.
    static constexpr const char* kNames[] = {"key",    "char",    "call",  "thread",   "ack",
                                             "pulse",  "spi",     "frame", "register", "mode",
                                             "escape", "message", "stall", "debug"};
    static_assert(std::variant_size_v<TraceBody> == std::size(kNames));
    return kNames[body.index()];
}

bool TracingLocked()
{
    return Store().on;
}

void TraceLocked(TraceBody body)
{
    TraceStore& store = Store();
    if (!store.on)
        return;
    TraceRecord record{NowLocked(), std::move(body)};
    // The listener gets a reference to a local, so it must copy what it wants to keep.
    if (store.listener)
        store.listener(record);
    else
        store.records.push_back(std::move(record));
}

void DiscardTraceLocked()
{
    Store().records.clear();
}

void Trace(TraceBody body)
{
    Guard lock;
    TraceLocked(std::move(body));
}

std::vector<TraceRecord> TakeTrace()
{
    Guard lock;
    std::vector<TraceRecord> taken;
    // Swapping empties the store without copying records.
    taken.swap(Store().records);
    return taken;
}

void SetTraceListener(std::function<void(const TraceRecord&)> listener)
{
    Guard lock;
    // Records kept earlier are not replayed; they wait for TakeTrace. An empty function resumes
    // keeping.
    Store().listener = std::move(listener);
}

void SetTracing(bool on)
{
    Guard lock;
    // Switching off leaves kept records and the listener in place.
    Store().on = on;
}

}  // namespace host
