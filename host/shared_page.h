// The shared page: a window of memory that the driver and other components
// of the device both read and write.
#pragma once

#include <array>
#include <cstdint>

#include "host/handheld.h"

namespace host {

class SharedPage {
public:
    // ---------------------------------------------------------------- controls
    // The page as other components of the device see it (no trace).
    void Write16(std::uint32_t offset, std::uint16_t value);
    void Write32(std::uint32_t offset, std::uint32_t value);
    std::uint32_t Read32(std::uint32_t offset);

    // ---------------------------------------------------------------- requests, under the lock
    // A word of `width` bytes at an offset; outside the page, reads give 0
    // and writes do nothing.
    std::uint32_t ReadLocked(std::uint32_t offset, unsigned width) const;
    void WriteLocked(std::uint32_t offset, std::uint32_t value, unsigned width);

private:
    std::array<std::uint8_t, handheld::kSharedPageSize> bytes_{};
};

}  // namespace host
