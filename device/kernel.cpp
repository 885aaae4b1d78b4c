// The kernel's share of the platform interface on the handheld: the
// last-error code, events and waits, the tick count, threads and system
// interrupts. Each function is one system call with its arguments and result
// converted; the system's own semantics apply unchanged.

#include <atomic>
#include <cstdint>

#include "device/system.h"
#include "device/wide_name.h"
#include "platform/platform.h"

// The interface's constants are the system's own values.
static_assert(platform::kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(platform::kErrorAlreadyInitialized == ERROR_ALREADY_INITIALIZED);
static_assert(platform::kWaitSignalled == WAIT_OBJECT_0);
static_assert(platform::kWaitTimedOut == WAIT_TIMEOUT);
static_assert(platform::kWaitFailed == WAIT_FAILED);
static_assert(platform::kWaitForever == INFINITE);

namespace device {
namespace {

// A ThreadBody is a plain function; the system starts a thread at a routine
// of its own calling convention, which on the x86 stand-in is a different
// one. Every thread therefore begins in RunThreadBody, which takes the body
// and its argument from a start record. There are a fixed few records, one
// per thread being started at the same moment: the driver starts one thread,
// once.
struct ThreadStart {
    // Nonzero from StartThread's claim until the new thread has taken body
    // and argument. The new thread's release store hands the record back;
    // the acquire in the next claim orders that claim's writes after the
    // reads. A whole word: the ARM core's compare-exchange is the core
    // library's, which takes 32-bit words only.
    std::atomic<std::uint32_t> claimed{0};
    platform::ThreadBody body = nullptr;
    void* argument = nullptr;
};

constinit ThreadStart threadStarts[4];

ThreadStart* ClaimThreadStart()
{
    for (ThreadStart& start : threadStarts) {
        std::uint32_t expected = 0;
        if (start.claimed.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            return &start;
    }
    return nullptr;
}

DWORD WINAPI RunThreadBody(LPVOID parameter)
{
    auto* start = static_cast<ThreadStart*>(parameter);
    platform::ThreadBody body = start->body;
    void* argument = start->argument;
    start->claimed.store(0, std::memory_order_release);
    return body(argument);
}

BOOL ModifyEvent(platform::Handle event, DWORD operation)
{
    return EventModify(static_cast<HANDLE>(event), operation);
}

}  // namespace
}  // namespace device

namespace platform {

// ---------------------------------------------------------------- errors

void SetLastErrorCode(std::uint32_t code)
{
    SetLastError(code);
}

std::uint32_t LastErrorCode()
{
    return static_cast<std::uint32_t>(GetLastError());
}

// ---------------------------------------------------------------- events

Handle CreateEventObject(bool manualReset, bool initiallySignalled, const char* name)
{
    device::WideName wideName(name);
    if (!wideName.valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEventW(nullptr, manualReset, initiallySignalled, wideName.text);
}

bool SetEventObject(Handle event)
{
    return device::ModifyEvent(event, EVENT_SET) != FALSE;
}

bool ResetEventObject(Handle event)
{
    return device::ModifyEvent(event, EVENT_RESET) != FALSE;
}

bool PulseEventObject(Handle event)
{
    return device::ModifyEvent(event, EVENT_PULSE) != FALSE;
}

std::uint32_t WaitForEvent(Handle event, std::uint32_t timeoutMs)
{
    return static_cast<std::uint32_t>(WaitForSingleObject(static_cast<HANDLE>(event), timeoutMs));
}

// ---------------------------------------------------------------- time

std::uint32_t TickCount()
{
    return static_cast<std::uint32_t>(GetTickCount());
}

// ---------------------------------------------------------------- threads

Handle StartThread(ThreadBody body, void* argument)
{
    if (body == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    device::ThreadStart* start = device::ClaimThreadStart();
    if (start == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start->body = body;
    start->argument = argument;
    HANDLE thread = CreateThread(nullptr, 0, device::RunThreadBody, start, 0, nullptr);
    if (thread == nullptr)
        start->claimed.store(0, std::memory_order_release);
    return thread;
}

bool SetThreadPriority(Handle thread, std::int32_t priority)
{
    return CeSetThreadPriority(static_cast<HANDLE>(thread), priority) != FALSE;
}

// ---------------------------------------------------------------- interrupts

bool BindInterrupt(std::uint32_t sysIntr, Handle event)
{
    return InterruptInitialize(sysIntr, static_cast<HANDLE>(event), nullptr, 0) != FALSE;
}

void AcknowledgeInterrupt(std::uint32_t sysIntr)
{
    InterruptDone(sysIntr);
}

}  // namespace platform
