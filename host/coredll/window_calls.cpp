// Windows: found by class and name, and sent messages, over the platform
// functions of the emulation (host/platform_services.cpp). A window handle
// may come from elsewhere than FindWindowW (another component leaves one in
// the shared page), so any value is passed on, and the emulation says
// whether a window has it.

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/names.h"
#include "platform/platform.h"

namespace coredll::system {

Handle CORE_SYSTEM_API FindWindowW(const WideChar* className, const WideChar* windowName)
{
    std::optional<std::string> wantedClass =
        ReadWideName("FindWindowW", "the window's class", className);
    std::optional<std::string> wantedName =
        ReadWideName("FindWindowW", "the window's name", windowName);
    return platform::FindWindowByName(wantedClass ? wantedClass->c_str() : nullptr,
                                      wantedName ? wantedName->c_str() : nullptr);
}

Bool CORE_SYSTEM_API PostMessageW(Handle window, Word message, Word wParam, std::int32_t lParam)
{
    return platform::PostWindowMessage(window, message, wParam, lParam) ? kTrue : kFalse;
}

}  // namespace coredll::system
