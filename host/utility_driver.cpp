// The utility driver.

#include "host/utility_driver.h"

#include <cstring>

#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {

// Keeps whether the driver can be opened, and checks control requests, tracing the valid ones as
// mode lines.
void UtilityDriver::SetPresent(bool present)
{
    Guard lock;
    present_ = present;
}

bool UtilityDriver::ControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize)
{
    if ((code != handheld::kModeOn && code != handheld::kModeOff) || !in || inSize < 4)
        return false;
    std::uint32_t id = 0;
    // Copied bytewise, as the buffer may be unaligned; bytes after the fourth are ignored.
    std::memcpy(&id, in, 4);
    TraceLocked(ModeLine{id, code == handheld::kModeOn});
    return true;
}

}  // namespace host
