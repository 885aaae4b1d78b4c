// The system's debug output, which a debug build of the driver's DLL writes
// a line to for every system call it makes: each line goes into the trace.

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/names.h"
#include "host/coredll/refusals.h"
#include "host/trace.h"

namespace coredll::system {
namespace {

// Longer than any line the driver writes.
constexpr std::uint32_t kLongestLine = 4096;

}  // namespace

// The line's own end (CR LF, as the device's debug port wants it) is not
// part of the trace line.
void CORE_SYSTEM_API OutputDebugStringW(const WideChar* text)
{
    if (text == nullptr)
        Refuse("OutputDebugStringW", "no text");
    std::uint32_t length = 0;
    while (length < kLongestLine && text[length] != 0)
        ++length;
    if (length == kLongestLine)
        Refuse("OutputDebugStringW",
               "the text has no end within " + std::to_string(kLongestLine) + " characters");
    std::string line = WideTextAsUtf8(text, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    host::Trace(host::DebugLine{std::move(line)});
}

}  // namespace coredll::system
