// A driver DLL of the device builds, loaded as the handheld's system loads
// it: mapped at a base of its own, relocated, its imports bound to the
// emulated core library and QZlib (host/coredll/), its entry point called.
// Its register accesses are trapped and carried out on the emulation's
// register bus, so the DLL runs as it ships, on the same emulation as the
// Linux libraries.
#pragma once

#include <optional>
#include <string>

#include "kbdsim/handheld/driver_exports.h"

namespace kbdsim {

// The exit status with which kbdsim ends when a DLL it loaded makes a system
// call, or a register access, that the emulation refuses: what the trace
// holds goes out, then the message, naming the call.
inline constexpr int kDriverDllRefused = 3;

// Whether the file begins as a PE image does ("MZ"), which no Linux library
// does.
bool IsPeImage(const std::string& path);

// On failure returns nullopt with why in `error`, naming the file: not a DLL
// for the processor kbdsim runs on, an import the emulation does not
// provide, a missing export, an entry point that refused.
std::optional<DriverLibrary> LoadDriverDll(const std::string& path, std::string& error);

}  // namespace kbdsim
