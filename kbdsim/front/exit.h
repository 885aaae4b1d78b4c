// How kbdsim ends: its exit statuses, and the message that goes with a
// failure.
#pragma once

#include <string>

namespace kbdsim {

inline constexpr int kExitRanToEnd = 0;
inline constexpr int kExitNoLibrary = 1;          // the library cannot be loaded or lacks an export
inline constexpr int kExitBadInput = 2;           // a bad option or a bad script line
inline constexpr int kExitExpectationFailed = 1;  // the scenario ran, and an expect line failed
// A driver DLL made a system call, or a register access, that the emulation
// does not take (host/coredll/refusals.h).
inline constexpr int kExitDriverFault = 3;

// The driver's interrupt thread never ends, so the process does not wait for
// it: whatever is buffered goes out and the process ends at once.
[[noreturn]] void Exit(int status);

// "kbdsim: MESSAGE" on standard error, after what standard output holds, and
// the end. The message is written whole, a NUL byte in it included, and a
// control byte that came from the command line is shown escaped: it must not
// act on the terminal.
[[noreturn]] void Fail(int status, const std::string& message);

}  // namespace kbdsim
