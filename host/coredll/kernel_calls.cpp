// The kernel's calls: the thread's last-error code, events and waits, the
// tick count, threads and system interrupts, over the platform functions of
// the emulation (host/platform_kernel.cpp).

#include <map>
#include <mutex>
#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/handles.h"
#include "host/coredll/names.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {
namespace {

// A thread's start routine and its parameter, until the thread runs: the
// emulation starts a thread at a body of the platform's, which calls the
// routine in the system's convention. Kept for the life of the process, as
// the emulation keeps its threads.
struct ThreadStart {
    ThreadStartRoutine routine;
    void* parameter;
};

std::uint32_t RunStartRoutine(void* argument)
{
    const auto* start = static_cast<const ThreadStart*>(argument);
    return start->routine(start->parameter);
}

// The system interrupts bound, and the event of each: the system refuses to
// bind an interrupt, or an event, twice.
struct BoundInterrupts {
    std::mutex mutex;
    std::map<Word, Handle> events;
};

BoundInterrupts& Bound()
{
    static BoundInterrupts* const bound = new BoundInterrupts;
    return *bound;
}

bool AlreadyBound(Word sysIntr, Handle event)
{
    BoundInterrupts& bound = Bound();
    std::lock_guard lock(bound.mutex);
    for (const auto& [interrupt, boundEvent] : bound.events) {
        if (interrupt == sysIntr || boundEvent == event)
            return true;
    }
    return false;
}

void NoteBound(Word sysIntr, Handle event)
{
    BoundInterrupts& bound = Bound();
    std::lock_guard lock(bound.mutex);
    bound.events[sysIntr] = event;
}

bool IsBound(Word sysIntr)
{
    BoundInterrupts& bound = Bound();
    std::lock_guard lock(bound.mutex);
    return bound.events.count(sysIntr) != 0;
}

void RefuseAttributes(const char* call, const void* attributes)
{
    if (attributes != nullptr)
        Refuse(call, "security attributes " +
                         HexWord(reinterpret_cast<std::uintptr_t>(attributes)) +
                         ": the system takes none, the pointer must be NULL");
}

}  // namespace

// ---------------------------------------------------------------- errors

Word CORE_SYSTEM_API GetLastError()
{
    return platform::LastErrorCode();
}

void CORE_SYSTEM_API SetLastError(Word code)
{
    platform::SetLastErrorCode(code);
}

// ---------------------------------------------------------------- events and waits

// A named event that exists already is opened, and the last error says so;
// a new one says ERROR_SUCCESS.
Handle CORE_SYSTEM_API CreateEventW(void* attributes, Bool manualReset, Bool initialState,
                                    const WideChar* name)
{
    RefuseAttributes("CreateEventW", attributes);
    std::optional<std::string> narrow = ReadWideName("CreateEventW", "the event's name", name);
    Handle event = platform::CreateEventObject(manualReset != kFalse, initialState != kFalse,
                                               narrow ? narrow->c_str() : nullptr);
    if (event == nullptr)
        return nullptr;
    if (narrow)
        platform::SetLastErrorCode(HandleIs(event, HandleKind::Event) ? kErrorAlreadyExists
                                                                      : kErrorSuccess);
    IssueHandle(event, HandleKind::Event);
    return event;
}

Bool CORE_SYSTEM_API EventModify(Handle event, Word operation)
{
    CheckHandle("EventModify", event, HandleKind::Event);
    switch (operation) {
        case kEventPulse:
            return platform::PulseEventObject(event) ? kTrue : kFalse;
        case kEventReset:
            return platform::ResetEventObject(event) ? kTrue : kFalse;
        case kEventSet:
            return platform::SetEventObject(event) ? kTrue : kFalse;
    }
    Refuse("EventModify", "operation " + std::to_string(operation) +
                              " is none of EVENT_PULSE (1), EVENT_RESET (2) and EVENT_SET (3)");
}

// The time-out runs on the emulation's clock, simulated or not.
Word CORE_SYSTEM_API WaitForSingleObject(Handle object, Word milliseconds)
{
    CheckHandle("WaitForSingleObject", object, HandleKind::Event);
    return platform::WaitForEvent(object, milliseconds);
}

// ---------------------------------------------------------------- time

Word CORE_SYSTEM_API GetTickCount()
{
    return platform::TickCount();
}

// ---------------------------------------------------------------- threads

// The new thread is a thread of the emulation: a scheduled task with the
// simulated clock. The system ignores the stack size it is asked for.
Handle CORE_SYSTEM_API CreateThread(void* attributes, Word, ThreadStartRoutine start,
                                    void* parameter, Word flags, Word* threadId)
{
    RefuseAttributes("CreateThread", attributes);
    if (start == nullptr)
        Refuse("CreateThread", "no start routine");
    if (flags != 0)
        Refuse("CreateThread",
               "creation flags " + HexWord(flags) + ": only 0 (run at once) is emulated");
    auto* record = new ThreadStart{start, parameter};
    Handle thread = platform::StartThread(RunStartRoutine, record);
    if (thread == nullptr) {
        delete record;
        return nullptr;
    }
    IssueHandle(thread, HandleKind::Thread);
    // The system's thread ids are words of their own; the handle's will do.
    if (threadId != nullptr)
        *threadId = static_cast<Word>(reinterpret_cast<std::uintptr_t>(thread));
    return thread;
}

Bool CORE_SYSTEM_API CeSetThreadPriority(Handle thread, std::int32_t priority)
{
    CheckHandle("CeSetThreadPriority", thread, HandleKind::Thread);
    return platform::SetThreadPriority(thread, priority) ? kTrue : kFalse;
}

// ---------------------------------------------------------------- interrupts

// The data for the board's interrupt-enable routine has no board here to go
// to, so none is taken.
Bool CORE_SYSTEM_API InterruptInitialize(Word sysIntr, Handle event, void* data, Word size)
{
    CheckHandle("InterruptInitialize", event, HandleKind::Event);
    if (data != nullptr || size != 0)
        Refuse("InterruptInitialize",
               "data for the board's interrupt-enable routine (" +
                   HexWord(reinterpret_cast<std::uintptr_t>(data)) + ", " + std::to_string(size) +
                   " bytes): the emulation has no board to pass it to; NULL and 0 are emulated");
    if (AlreadyBound(sysIntr, event))
        return kFalse;
    if (!platform::BindInterrupt(sysIntr, event))
        return kFalse;
    NoteBound(sysIntr, event);
    return kTrue;
}

void CORE_SYSTEM_API InterruptDone(Word sysIntr)
{
    if (!IsBound(sysIntr))
        Refuse("InterruptDone", "system interrupt " + std::to_string(sysIntr) +
                                    " was never bound with InterruptInitialize");
    platform::AcknowledgeInterrupt(sysIntr);
}

}  // namespace coredll::system
