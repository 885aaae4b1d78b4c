// QZlib.dll: the register windows and the interrupt thread's configured
// priority, over the Linux build's own QZlib (host/qzlib/), whose windows are
// addresses of the emulation's register bus. The window the DLL gets is
// mapped without access (register_pages.h): its loads and stores there trap
// and reach the bus.

#include <string>

#include "host/coredll/calls.h"
#include "host/coredll/names.h"
#include "host/coredll/refusals.h"
#include "host/coredll/register_pages.h"
#include "platform/qzlib.h"

namespace coredll::system {

// The handheld's windows are mapped read-write, cached or not.
std::int32_t VACopy(void** window, Word kernelAddress, Word size, Word protection)
{
    if (window == nullptr)
        Refuse("VACopy", "no place for the window's address");
    if ((protection & ~kPageNoCache) != kPageReadWrite)
        Refuse("VACopy", "protection " + HexWord(protection) +
                             ": PAGE_READWRITE, with PAGE_NOCACHE or not, is emulated");
    void* busWindow = nullptr;
    if (::VACopy(&busWindow, kernelAddress, size, protection) == 0)
        return 0;
    std::uintptr_t mapped =
        MapRegisterWindow(reinterpret_cast<std::uintptr_t>(busWindow), kernelAddress, size);
    if (mapped == 0)
        Refuse("VACopy", "no room for a window of " + std::to_string(size) + " bytes");
    *window = reinterpret_cast<void*>(mapped);
    return 1;
}

std::int32_t GetCedarThreadPriority(const char* keyPath, Word* priority)
{
    std::optional<std::string> path =
        ReadNarrowName("GetCedarThreadPriority", "the key's path", keyPath);
    if (!path)
        Refuse("GetCedarThreadPriority", "no key path");
    if (priority == nullptr)
        Refuse("GetCedarThreadPriority", "no place for the priority");
    return ::GetCedarThreadPriority(path->c_str(), priority);
}

}  // namespace coredll::system
