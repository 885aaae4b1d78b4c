// The windows.

#include "host/windows.h"

#include <cstring>

#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {

// Answers window lookups and posted messages from two presence flags. The setters take the lock
// themselves, while the Locked methods rely on the caller holding it. A post only checks the
// handle, traces the message and returns the outcome.
void Windows::SetQzutilPresent(bool present)
{
    Guard lock;
    qzutilPresent_ = present;
}

void Windows::SetSharedPresent(bool present)
{
    Guard lock;
    sharedWindowPresent_ = present;
}

std::uint32_t Windows::FindLocked(const char* className, const char* windowName) const
{
    bool isQzutil = className && windowName &&
                    std::strcmp(className, handheld::kQzutilWindowName) == 0 &&
                    std::strcmp(windowName, handheld::kQzutilWindowName) == 0;
    return isQzutil && qzutilPresent_ ? kQzutilWindowHandle : 0;
}

bool Windows::PostLocked(std::uint32_t handle, std::uint32_t message, const SharedPage& page) const
{
    bool delivered = ExistsLocked(handle, page);
    // A post to a missing window is traced too, with delivered false.
    if (TracingLocked())
        TraceLocked(MessageLine{handle, NameLocked(handle), message, delivered});
    return delivered;
}

bool Windows::ExistsLocked(std::uint32_t handle, const SharedPage& page) const
{
    // Without this, a shared page holding 0 would match handle 0 below.
    if (handle == 0)
        return false;
    if (handle == kQzutilWindowHandle && qzutilPresent_)
        return true;
    return sharedWindowPresent_ && handle == page.ReadLocked(handheld::kSharedChordWindow, 4);
}

const char* Windows::NameLocked(std::uint32_t handle) const
{
    return handle == kQzutilWindowHandle && qzutilPresent_ ? handheld::kQzutilWindowName : "";
}

}  // namespace host
