// The utility driver "QZU1:": it takes the modes the hot keys switch on and
// off.
#pragma once

#include <cstdint>

namespace host {

class UtilityDriver {
public:
    // ---------------------------------------------------------------- controls
    // Whether "QZU1:" can be opened (by default it can).
    void SetPresent(bool present);

    // ---------------------------------------------------------------- requests, under the lock
    bool PresentLocked() const { return present_; }
    // One control request: a mode's identifier, switched on or off. Traced
    // when it is one.
    bool ControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize);

private:
    bool present_ = true;
};

}  // namespace host
