// Remote access: how many dial-up connections are active.
#pragma once

#include <cstdint>

namespace host {

class RemoteAccess {
public:
    // ---------------------------------------------------------------- controls
    void SetActiveConnections(std::uint32_t count);

    // ---------------------------------------------------------------- requests, under the lock
    // The enumeration: 0 with the count written, 87 for a missing argument.
    std::uint32_t EnumerateLocked(const void* buffer, const std::uint32_t* size,
                                  std::uint32_t* count) const;

private:
    std::uint32_t activeConnections_ = 0;
};

}  // namespace host
