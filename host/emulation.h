// Inside the host emulation: the one lock that guards every model, and the
// calls the models make on each other while holding it.
#pragma once

#include <cstdint>
#include <mutex>

#include "host/lock.h"
#include "host/scheduler.h"
#include "host/trace.h"

namespace host::detail {

using host::EmulationLock;

using host::NowLocked;
using host::TraceLocked;

// Register and window accesses, by kernel address.
std::uint32_t ReadKernelLocked(std::uint32_t address, unsigned width);
void WriteKernelLocked(std::uint32_t address, std::uint32_t value);

// Device requests, by the kind of device a handle was opened for.
enum class DeviceKind { Spi, Utility };
bool SpiControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize, std::uint32_t* bytesReturned);
bool UtilityControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize);
bool SpiPresentLocked();
// A device request on a handle that names no open device: a key-code read
// there found no SPI driver to read through.
void RequestWithoutDeviceLocked(std::uint32_t code, const void* in, std::uint32_t inSize);
// The keyboard interrupt was acknowledged: whether the controller raises it
// again.
bool KeyboardAcknowledgedLocked();
bool UtilityPresentLocked();

// The window model: whether a window exists and the name it has.
bool WindowExistsLocked(std::uint32_t handle);
const char* WindowNameLocked(std::uint32_t handle);
bool QzutilPresentLocked();

std::uint32_t ActiveConnectionsLocked();
std::int32_t DisplayEscapeLocked(std::uint32_t escape, std::uint32_t inSize, const void* in,
                                 std::uint32_t outSize, void* out);

void ResetDevicesLocked();
void ResetServicesLocked();
void ResetRegistersLocked();

}  // namespace host::detail
