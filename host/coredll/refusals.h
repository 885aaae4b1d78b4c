// A call or an argument that the emulated core library does not take ends
// the run with a message naming the call: the emulation never answers what
// it cannot answer as the system would.
#pragma once

#include <cstdint>
#include <string>

namespace coredll {

// Takes the message ("CreateFileW: ...") and does not return. kbdsim sets
// one that writes out what it holds and exits; without one the message goes
// to standard error and the process aborts.
using RefusalHandler = void (*)(const std::string& message);
void SetRefusalHandler(RefusalHandler handler);

[[noreturn]] void Refuse(const std::string& call, const std::string& why);

// A word as messages show it: 0x1234ABCD.
std::string HexWord(std::uintptr_t value);

}  // namespace coredll
