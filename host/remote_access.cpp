// Remote access.

#include "host/remote_access.h"

#include "host/lock.h"
#include "platform/platform.h"

namespace host {

void RemoteAccess::SetActiveConnections(std::uint32_t count)
{
    Guard lock;
    activeConnections_ = count;
}

std::uint32_t RemoteAccess::EnumerateLocked(const void* buffer, const std::uint32_t* size,
                                            std::uint32_t* count) const
{
    // The buffer and size must be present but are neither read nor written, so *size keeps the
    // caller's value; on failure *count does too.
    if (!buffer || !size || !count)
        return platform::kErrorInvalidParameter;
    *count = activeConnections_;
    return 0;
}

}  // namespace host
