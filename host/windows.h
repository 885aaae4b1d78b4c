// The windows the hot keys send messages to: the window "QZUTIL", and the
// one whose handle another component leaves in the shared page.
#pragma once

#include <cstdint>

#include "host/shared_page.h"

namespace host {

// The handle the window "QZUTIL" has while it exists.
inline constexpr std::uint32_t kQzutilWindowHandle = 0x0000A110;

class Windows {
public:
    // ---------------------------------------------------------------- controls
    // Whether the window "QZUTIL" exists (by default it does not).
    void SetQzutilPresent(bool present);
    // Whether the window whose handle is at shared page offset 0x1600 exists
    // (by default it does): a window that went away leaves its handle behind.
    void SetSharedPresent(bool present);

    // ---------------------------------------------------------------- requests, under the lock
    // The handle of the window with this class and name; 0 when there is none.
    std::uint32_t FindLocked(const char* className, const char* windowName) const;
    // Posts a message, traced; whether the window exists to take it.
    bool PostLocked(std::uint32_t handle, std::uint32_t message, const SharedPage& page) const;

private:
    bool ExistsLocked(std::uint32_t handle, const SharedPage& page) const;
    const char* NameLocked(std::uint32_t handle) const;

    bool qzutilPresent_ = false;
    bool sharedWindowPresent_ = true;
};

}  // namespace host
