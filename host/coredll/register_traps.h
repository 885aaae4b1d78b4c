// The DLLs' own loads and stores of the handheld's registers, carried out on
// the emulation's register bus: the register pages (register_pages.h) have
// no access, so each such instruction faults; the fault's handler decodes it
// (arm_access.h), performs it through the platform's register functions of
// the emulation, which the Linux build's driver calls for the same access,
// and resumes the DLL after it. The DLL's bytes stay as they are.
//
// The handler runs the emulation's code where the DLL's instruction stood,
// as if the DLL had called a register function there: the DLL holds no lock
// of the C library's, so that is as safe as the call would be.
#pragma once

#include <cstdint>
#include <string>

namespace coredll {

// Whether this process can trap the DLLs' register accesses: an ARM Linux
// process can.
bool RegisterTrapsAvailable();

// Maps the kernel's register pages and installs the handler, once, for the
// DLL whose image lies at [base, base + size) and whose file is `name` (for
// messages). False, with why, when it cannot.
bool TrapRegisterAccesses(const std::string& name, std::uintptr_t base, std::uint32_t size,
                          std::string& error);

}  // namespace coredll
