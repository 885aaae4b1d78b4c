// The SPI bus driver "SPI1:" in front of the keyboard controller: each
// transaction passes a command on to the controller and hands back its
// answer, at most a few key codes at a time.
#pragma once

#include <cstdint>

#include "host/controller.h"

namespace host {

class SpiDriver {
public:
    // ---------------------------------------------------------------- controls
    // Whether "SPI1:" can be opened (by default it can).
    void SetPresent(bool present);

    // ---------------------------------------------------------------- requests, under the lock
    bool PresentLocked() const { return present_; }
    // One control request; every request is traced, failed or not.
    bool TransactionLocked(Controller& controller, std::uint32_t code, const void* in,
                           std::uint32_t inSize, void* out, std::uint32_t outSize,
                           std::uint32_t* bytesReturned);

private:
    bool present_ = true;
};

}  // namespace host
