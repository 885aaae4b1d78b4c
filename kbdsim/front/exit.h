// How kbdsim ends: its exit statuses, and the message that goes with a
// failure.
#pragma once

#include <string>

#include "kbdsim/handheld/driver_dll.h"

namespace kbdsim {

inline constexpr int kExitRanToEnd = 0;   // and every check held
inline constexpr int kExitNoLibrary = 1;  // the library cannot be loaded or lacks an export
// The scenario ran to its end, and a check failed: an expect line, a trace
// block, or a type line whose text did not come out.
inline constexpr int kExitCheckFailed = 1;
// A bad option, a bad script line (nothing after it runs) or a file that
// cannot be read.
inline constexpr int kExitBadInput = 2;
// A driver DLL made a system call, or a register access, that the emulation
// does not take (host/coredll/refusals.h).
inline constexpr int kExitDriverFault = kDriverDllRefused;

// The driver's interrupt thread never ends, so the process does not wait for
// it: whatever is buffered goes out and the process ends at once.
[[noreturn]] void Exit(int status);

// "kbdsim: MESSAGE" on standard error, after what standard output holds, and
// the end. The message is written whole, a NUL byte in it included, and a
// control byte that came from the command line is shown escaped: it must not
// act on the terminal.
[[noreturn]] void Fail(int status, const std::string& message);

}  // namespace kbdsim
