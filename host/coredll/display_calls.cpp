// The display: the device context of the whole display, released again, and
// the display driver's escapes, over the platform functions of the emulation
// (host/platform_services.cpp).

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/handles.h"
#include "host/coredll/refusals.h"
#include "platform/platform.h"

namespace coredll::system {
namespace {

// The emulation has the display and no windows on it.
void RefuseWindow(const char* call, Handle window)
{
    if (window != nullptr)
        Refuse(call, "window " + HexWord(reinterpret_cast<std::uintptr_t>(window)) +
                         ": only the whole display's context (NULL) is emulated");
}

void CheckBuffer(const char* what, const void* buffer, std::int32_t size)
{
    if (size < 0)
        Refuse("ExtEscape", std::string(what) + "'s size " + std::to_string(size) + " is negative");
    if (buffer == nullptr && size != 0)
        Refuse("ExtEscape",
               std::string(what) + " is NULL with a size of " + std::to_string(size) + " bytes");
}

}  // namespace

Handle CORE_SYSTEM_API GetDC(Handle window)
{
    RefuseWindow("GetDC", window);
    Handle context = platform::GetDisplayContext();
    if (context != nullptr)
        IssueHandle(context, HandleKind::DisplayContext);
    return context;
}

std::int32_t CORE_SYSTEM_API ReleaseDC(Handle window, Handle context)
{
    RefuseWindow("ReleaseDC", window);
    CheckHandle("ReleaseDC", context, HandleKind::DisplayContext);
    if (context == nullptr)
        return 0;
    platform::ReleaseDisplayContext(context);
    return 1;
}

// A null context reaches the emulation too, which fails the escape.
std::int32_t CORE_SYSTEM_API ExtEscape(Handle context, std::int32_t escape, std::int32_t inSize,
                                       const char* in, std::int32_t outSize, char* out)
{
    CheckHandle("ExtEscape", context, HandleKind::DisplayContext);
    CheckBuffer("the input", in, inSize);
    CheckBuffer("the output", out, outSize);
    return platform::DisplayEscape(context, static_cast<std::uint32_t>(escape),
                                   static_cast<std::uint32_t>(inSize), in,
                                   static_cast<std::uint32_t>(outSize), out);
}

}  // namespace coredll::system
