// The trace: one ordered stream of what the driver did, with the time of each.

#include "host/trace.h"

#include <mutex>

#include "host/emulation.h"

namespace host {
namespace {

struct TraceStore {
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
    static constexpr const char* kNames[] = {"key",      "char",  "call",   "thread",
                                             "ack",      "pulse", "spi",    "frame",
                                             "register", "mode",  "escape", "message"};
    static_assert(std::variant_size_v<TraceBody> == std::size(kNames));
    return kNames[body.index()];
}

namespace detail {

void TraceLocked(TraceBody body)
{
    TraceRecord record{NowLocked(), std::move(body)};
    TraceStore& store = Store();
    if (store.listener)
        store.listener(record);
    else
        store.records.push_back(std::move(record));
}

void DiscardTraceLocked()
{
    Store().records.clear();
}

}  // namespace detail

void Trace(TraceBody body)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    detail::TraceLocked(std::move(body));
}

std::vector<TraceRecord> TakeTrace()
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    std::vector<TraceRecord> taken;
    taken.swap(Store().records);
    return taken;
}

void SetTraceListener(std::function<void(const TraceRecord&)> listener)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    Store().listener = std::move(listener);
}

}  // namespace host
