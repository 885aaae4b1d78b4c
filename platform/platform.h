// The services of the handheld's operating system that the keyboard driver
// calls: events and waits, threads, system interrupts, the tick count, the
// thread's last-error code, devices, the registry, the display, windows and
// the remote-access enumeration.
//
// On the handheld these come from the core library. Here they are declared in
// this project's own words; the host emulation (host/) provides them on Linux.
#pragma once

#include <cstdint>

namespace platform {

// An opaque handle to an event, thread, device, registry key, display
// context or window. Null means "none"; devices also use kInvalidHandle.
using Handle = void*;
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(~std::uintptr_t{0});

// ---------------------------------------------------------------- errors
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorAlreadyInitialized = 1247;

void SetLastErrorCode(std::uint32_t code);
std::uint32_t LastErrorCode();

// ---------------------------------------------------------------- events
// Results of WaitForEvent.
inline constexpr std::uint32_t kWaitSignalled = 0;
inline constexpr std::uint32_t kWaitTimedOut = 258;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

// Creates an event; with a name, a second creation opens the same event.
// Returns null on failure.
Handle CreateEventObject(bool manualReset, bool initiallySignalled, const char* name);
bool SetEventObject(Handle event);
bool ResetEventObject(Handle event);
// Releases every thread waiting at this moment and leaves the event reset.
bool PulseEventObject(Handle event);
// Waits until the event is signalled or timeoutMs milliseconds have passed
// (kWaitForever: no time-out).
std::uint32_t WaitForEvent(Handle event, std::uint32_t timeoutMs);

// ---------------------------------------------------------------- time
// Milliseconds since the system started; wraps around at 2^32.
std::uint32_t TickCount();

// ---------------------------------------------------------------- threads
using ThreadBody = std::uint32_t (*)(void* argument);

// Starts a thread running body(argument) at once; null on failure.
Handle StartThread(ThreadBody body, void* argument);
// Priority on the 0..255 scale (0 highest).
bool SetThreadPriority(Handle thread, std::int32_t priority);

// ---------------------------------------------------------------- interrupts
// Binds a system interrupt to an event, which is set when the interrupt
// fires. The interrupt stays masked until it is acknowledged.
bool BindInterrupt(std::uint32_t sysIntr, Handle event);
void AcknowledgeInterrupt(std::uint32_t sysIntr);

// ---------------------------------------------------------------- devices
inline constexpr std::uint32_t kAccessReadWrite = 0xC0000000;
inline constexpr std::uint32_t kShareReadWrite = 3;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kDeviceFlags = 0x80000000;

// Opens a device by name ("SPI1:"); kInvalidHandle on failure.
Handle OpenDevice(const char* name, std::uint32_t access, std::uint32_t shareMode,
                  std::uint32_t disposition, std::uint32_t flags);
bool DeviceControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                   void* out, std::uint32_t outSize, std::uint32_t* bytesReturned);
bool CloseDevice(Handle device);

// ---------------------------------------------------------------- registry
enum class RegistryRoot : std::uint32_t { CurrentUser, LocalMachine };
inline constexpr std::int32_t kRegistryOk = 0;

std::int32_t OpenRegistryKey(RegistryRoot root, const char* path, std::uint32_t options,
                             std::uint32_t access, Handle* key);
// Copies at most *size bytes of the value's data; *size receives its length.
std::int32_t QueryRegistryValue(Handle key, const char* name, std::uint32_t* type, void* data,
                                std::uint32_t* size);
std::int32_t CloseRegistryKey(Handle key);

// ---------------------------------------------------------------- display
// A device context of the whole display; null on failure.
Handle GetDisplayContext();
void ReleaseDisplayContext(Handle context);
// Returns a negative value on failure.
std::int32_t DisplayEscape(Handle context, std::uint32_t escape, std::uint32_t inSize,
                           const void* in, std::uint32_t outSize, void* out);

// ---------------------------------------------------------------- windows
Handle FindWindowByName(const char* className, const char* windowName);
// Queues a message to a window; false when there is no such window.
bool PostWindowMessage(Handle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);

// ---------------------------------------------------------------- remote access
// Fills records of the active dial-up connections into buffer and their
// number into *count.
std::uint32_t EnumerateRemoteAccessConnections(void* buffer, std::uint32_t* size,
                                               std::uint32_t* count);

// ---------------------------------------------------------------- characters
// The system's one-character conversion, used when no key-state array is at
// hand.
std::uint16_t ConvertCharacter(std::uint16_t character);

}  // namespace platform
