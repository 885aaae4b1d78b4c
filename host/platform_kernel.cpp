// The kernel's share of the platform interface, as the emulation provides
// it: the last-error code, events and waits, the tick count, threads and
// system interrupts. Each call takes the emulation's lock and goes to the
// object that answers it; an acknowledged interrupt asks the simulated
// handheld whether its device still raises it.

#include <cstdint>
#include <mutex>

#include "host/events.h"
#include "host/interrupts.h"
#include "host/lock.h"
#include "host/scheduler.h"
#include "host/simulated_handheld.h"
#include "host/threads.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Under the lock, does what f says to the event a handle stands for; false
// when the handle stands for none.
template <typename F>
bool WithEvent(Handle handle, F f)
{
    host::Guard lock;
    host::Event* event = host::TheEvents().FindLocked(handle);
    if (event)
        f(*event);
    return event != nullptr;
}

}  // namespace

void SetLastErrorCode(std::uint32_t code)
{
    host::CallerLastErrorCode() = code;
}

std::uint32_t LastErrorCode()
{
    return host::CallerLastErrorCode();
}

// ---------------------------------------------------------------- events

Handle CreateEventObject(bool manualReset, bool initiallySignalled, const char* name)
{
    host::Guard lock;
    return host::TheEvents().CreateLocked(manualReset, initiallySignalled, name);
}

bool SetEventObject(Handle handle)
{
    return WithEvent(handle, host::Events::SetLocked);
}

bool ResetEventObject(Handle handle)
{
    return WithEvent(handle, [](host::Event& event) { event.signalled = false; });
}

bool PulseEventObject(Handle handle)
{
    return WithEvent(handle, host::Events::PulseLocked);
}

std::uint32_t WaitForEvent(Handle handle, std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(host::EmulationLock());
    host::Event* event = host::TheEvents().FindLocked(handle);
    if (!event)
        return kWaitFailed;
    return host::Events::WaitLocked(*event, timeoutMs, lock);
}

// ---------------------------------------------------------------- time

std::uint32_t TickCount()
{
    host::Guard lock;
    return static_cast<std::uint32_t>(host::NowLocked());
}

// ---------------------------------------------------------------- threads

Handle StartThread(ThreadBody body, void* argument)
{
    host::Guard lock;
    return host::TheThreads().StartLocked(body, argument);
}

bool SetThreadPriority(Handle handle, std::int32_t priority)
{
    host::Guard lock;
    return host::TheThreads().SetPriorityLocked(handle, priority);
}

// ---------------------------------------------------------------- interrupts

bool BindInterrupt(std::uint32_t sysIntr, Handle handle)
{
    return WithEvent(handle, [sysIntr](host::Event& event) {
        host::TheInterrupts().BindLocked(sysIntr, event);
    });
}

void AcknowledgeInterrupt(std::uint32_t sysIntr)
{
    host::Guard lock;
    bool stillRaised = host::TheHandheld().InterruptAcknowledgedLocked(sysIntr);
    host::TheInterrupts().AcknowledgeLocked(sysIntr, stillRaised);
}

}  // namespace platform
