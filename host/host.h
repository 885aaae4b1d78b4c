// The host emulation's controls: what kbdsim and the tests use to run the
// simulated handheld around a driver. The driver itself sees only the
// platform interface (platform/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/trace.h"
#include "platform/platform.h"

namespace host {

// ---------------------------------------------------------------- time
// Simulated time (the default) passes only through AdvanceTime; a wait with a
// time-out ends exactly when simulated time reaches it. Real time follows the
// machine's clock.
enum class ClockMode { Simulated, Real };
void SetClockMode(ClockMode mode);
ClockMode CurrentClockMode();

// Milliseconds since the emulation started (or was last reset).
std::uint64_t Now();

// Lets ms milliseconds pass. Simulated: every time-out that falls due in that
// span fires at its own instant, one at the very end included, and the call
// returns when the driver's threads are idle again. Real: sleeps.
void AdvanceTime(std::uint64_t ms);

// Returns when every thread started through the platform is blocked in a wait
// or has ended.
void WaitUntilIdle();

// Puts every device model, fault, registry value, window, the shared page,
// the clock and the trace back to their defaults. Threads and events the
// driver created are kept. For tests.
void ResetEmulation();

// ---------------------------------------------------------------- threads
// With the simulated clock, the threads the driver starts run as tasks: one
// at a time, on the thread that calls WaitUntilIdle or AdvanceTime, each from
// its wake-up until it waits again. With the real clock they are the
// operating system's threads, and so they are with the simulated clock once
// this asks for them, for tests about concurrency. Either applies to threads
// started afterwards; choose the clock before the driver starts, too.
void UseSystemThreads(bool use);

// ---------------------------------------------------------------- interrupts
// Fires a system interrupt: sets its bound event, or keeps it pending until
// the interrupt is acknowledged when it is still being serviced.
void RaiseInterrupt(std::uint32_t sysIntr);
inline constexpr std::uint32_t kKeyboardInterrupt = 29;

// ---------------------------------------------------------------- keyboard controller
// Codes the controller holds for the driver, oldest first.
void ControllerQueue(const std::vector<std::uint8_t>& codes);
std::vector<std::uint8_t> ControllerHeldCodes();
void ControllerSetBusyStuck(bool stuck);
// Makes the direct path announce this count whatever the controller holds;
// a negative count announces what it holds.
void ControllerSetAnnouncedCount(int count);
// The busy line sticks high in the middle of a frame, once this many bytes of
// it have been exchanged; negative: never.
void ControllerStickBusyAfter(int bytes);
// Bytes left waiting in the SSP's receive FIFO, as the port holds them (in
// its own bit order), as if an earlier exchange had not been read out.
void ControllerLeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes);
// The last keyboard setting the controller received (after its command,
// handheld::kKeyboardSetting, two bytes).
std::uint32_t ControllerKeyboardSetting();

// ---------------------------------------------------------------- SPI driver "SPI1:"
void SpiSetPresent(bool present);
void SpiFailNext(std::uint32_t transactions);

// ---------------------------------------------------------------- utility driver "QZU1:"
void UtilitySetPresent(bool present);

// ---------------------------------------------------------------- display
void DisplaySetPowerState(std::uint32_t state);
void DisplaySetFail(bool fail);
void DisplaySetSetting(int which, std::int32_t value);  // which: 1 or 2
std::int32_t DisplaySetting(int which);

// ---------------------------------------------------------------- windows
inline constexpr std::uint32_t kQzutilWindowHandle = 0x0000A110;
void WindowQzutilSetPresent(bool present);
// Whether the window whose handle is at shared page offset 0x1600 exists
// (by default it does): a window that went away leaves its handle behind.
void WindowSharedSetPresent(bool present);

// ---------------------------------------------------------------- shared page
// The shared page as other components of the device see it (no trace).
void SharedPageWrite16(std::uint32_t offset, std::uint16_t value);
void SharedPageWrite32(std::uint32_t offset, std::uint32_t value);
std::uint32_t SharedPageRead32(std::uint32_t offset);

// ---------------------------------------------------------------- remote access
void RasSetActiveConnections(std::uint32_t count);

// ---------------------------------------------------------------- registry
void RegistrySetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                      std::uint32_t value);
void RegistrySetBinary(platform::RegistryRoot root, const std::string& path,
                       const std::string& name, const std::vector<std::uint8_t>& data);
void RegistryDeleteValue(platform::RegistryRoot root, const std::string& path,
                         const std::string& name);
void RegistryDeleteKey(platform::RegistryRoot root, const std::string& path);
// How many registry keys have been opened since the last reset.
std::uint32_t RegistryOpenCount();

// ---------------------------------------------------------------- start-up faults
// The n-th window mapping fails (1, 2, 3 ...; 0: none).
void FailMapping(std::uint32_t n);
void FailNamedEventCreation(bool fail);
void FailThreadCreation(bool fail);
void FailThreadPriority(bool fail);

// ---------------------------------------------------------------- for QZlib
// Maps a window onto kernel address space; false when the mapping fails.
bool MapKernelWindow(std::uint32_t kernelAddress, std::uint32_t size, std::uintptr_t* window);

// ---------------------------------------------------------------- observations
std::int32_t ThreadPriority(platform::Handle thread);
// The thread started through the platform that the caller runs as, task or
// not; null for any other thread.
platform::Handle CurrentThread();
// How many waits of threads started through the platform have returned,
// for whatever reason, since the emulation started (or was last reset).
std::uint64_t DriverThreadWakeups();

}  // namespace host
