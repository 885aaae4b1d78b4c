// Refused calls.

#include "host/coredll/refusals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace coredll {
namespace {

// Ends the run on a refused call, through the handler if one is set.
std::atomic<RefusalHandler> handler{nullptr};

}  // namespace

void SetRefusalHandler(RefusalHandler refusal)
{
    handler.store(refusal);
}

void Refuse(const std::string& call, const std::string& why)
{
    std::string message = call + ": " + why;
    if (RefusalHandler refusal = handler.load())
        refusal(message);
    // Also reached if the handler returns, so Refuse still never does.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

std::string HexWord(std::uintptr_t value)
{
    // Room for "0x", two digits per byte and the NUL.
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace coredll
