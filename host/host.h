// The host emulation's controls: what kbdsim and the tests use to run the
// simulated handheld around a driver. The driver itself sees only the
// platform interface (platform/).
//
// The clock and idleness come from the scheduler; a thread's priority from
// the platform's threads; a raised interrupt from its interrupts; the faults
// from their one record; everything else is a control of a device model of
// the simulated handheld, TheHandheld().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/faults.h"
#include "host/interrupts.h"
#include "host/kernel_windows.h"
#include "host/scheduler.h"
#include "host/simulated_handheld.h"
#include "host/threads.h"
#include "host/trace.h"
#include "platform/platform.h"

namespace host {

// Puts every device model, fault, registry value, window, the shared page,
// the clock and the trace back to their defaults. Threads and events the
// driver created, and devices, registry keys and register windows it holds,
// are kept. For tests.
void ResetEmulation();

// ---------------------------------------------------------------- until the callers move
void ControllerQueue(const std::vector<std::uint8_t>& codes);
std::vector<std::uint8_t> ControllerHeldCodes();
void ControllerSetBusyStuck(bool stuck);
void ControllerSetAnnouncedCount(int count);
void ControllerStickBusyAfter(int bytes);
void ControllerLeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes);
std::uint32_t ControllerKeyboardSetting();
void SpiSetPresent(bool present);
void SpiFailNext(std::uint32_t transactions);
void UtilitySetPresent(bool present);
void DisplaySetPowerState(std::uint32_t state);
void DisplaySetFail(bool fail);
void DisplaySetSetting(int which, std::int32_t value);
std::int32_t DisplaySetting(int which);
void WindowQzutilSetPresent(bool present);
void WindowSharedSetPresent(bool present);
void SharedPageWrite16(std::uint32_t offset, std::uint16_t value);
void SharedPageWrite32(std::uint32_t offset, std::uint32_t value);
std::uint32_t SharedPageRead32(std::uint32_t offset);
void RasSetActiveConnections(std::uint32_t count);
void RegistrySetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                      std::uint32_t value);
void RegistrySetBinary(platform::RegistryRoot root, const std::string& path,
                       const std::string& name, const std::vector<std::uint8_t>& data);
void RegistryDeleteValue(platform::RegistryRoot root, const std::string& path,
                         const std::string& name);
void RegistryDeleteKey(platform::RegistryRoot root, const std::string& path);
std::uint32_t RegistryOpenCount();
void FailMapping(std::uint32_t n);
void FailNamedEventCreation(bool fail);
void FailThreadCreation(bool fail);
void FailThreadPriority(bool fail);

}  // namespace host
