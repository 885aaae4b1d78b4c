// The platform services that are not the kernel's, as the emulation provides
// them: devices, the registry, the display, windows, remote access and the
// one-character conversion. Each call takes the emulation's lock and goes to
// the simulated handheld's model that answers it.

#include <cstdint>

#include "host/lock.h"
#include "host/simulated_handheld.h"
#include "platform/platform.h"

namespace platform {

// ---------------------------------------------------------------- devices

Handle OpenDevice(const char* name, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    // Only the name chooses the device; the four unnamed arguments are ignored.
    host::Guard lock;
    return host::TheHandheld().OpenDeviceLocked(name);
}

bool DeviceControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                   void* out, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    // The lock is held for the whole request, so nothing that answers it may call back into a
    // platform function that takes a Guard: the mutex is not recursive.
    host::Guard lock;
    return host::TheHandheld().DeviceControlLocked(device, code, in, inSize, out, outSize,
                                                   bytesReturned);
}

bool CloseDevice(Handle device)
{
    host::Guard lock;
    return host::TheHandheld().CloseDeviceLocked(device);
}

// ---------------------------------------------------------------- registry

std::int32_t OpenRegistryKey(RegistryRoot root, const char* path, std::uint32_t, std::uint32_t,
                             Handle* key)
{
    // The outcome travels in the returned status alone; the last-error code is not set here. The
    // two unnamed arguments are ignored.
    host::Guard lock;
    return host::TheHandheld().registry.OpenLocked(root, path, key);
}

std::int32_t QueryRegistryValue(Handle key, const char* name, std::uint32_t* type, void* data,
                                std::uint32_t* size)
{
    host::Guard lock;
    return host::TheHandheld().registry.QueryLocked(key, name, type, data, size);
}

std::int32_t CloseRegistryKey(Handle key)
{
    host::Guard lock;
    return host::TheHandheld().registry.CloseLocked(key);
}

// ---------------------------------------------------------------- display

// A display context stands for the whole display; there is only one.
Handle GetDisplayContext()
{
    // The handle is the address of the display model itself, which DisplayEscape compares against.
    // Only an address is formed and no state is read, hence no lock.
    return &host::TheHandheld().display;
}

// Nothing to give back, since GetDisplayContext allocates nothing; the same context remains valid
// for later escapes.
void ReleaseDisplayContext(Handle) {}

std::int32_t DisplayEscape(Handle context, std::uint32_t escape, std::uint32_t inSize,
                           const void* in, std::uint32_t outSize, void* out)
{
    host::Display& display = host::TheHandheld().display;
    // Null or a handle of another kind ends here with -1, before the lock is taken and with out
    // untouched.
    if (context != &display)
        return -1;
    host::Guard lock;
    return display.EscapeLocked(escape, inSize, in, outSize, out);
}

// ---------------------------------------------------------------- windows

Handle FindWindowByName(const char* className, const char* windowName)
{
    host::Guard lock;
    std::uint32_t window = host::TheHandheld().windows.FindLocked(className, windowName);
    // The model numbers its windows in 32 bits. The number is widened to pointer size to travel as
    // a Handle, so it must not be dereferenced; 0, no window, becomes null.
    return window ? reinterpret_cast<Handle>(std::uintptr_t{window}) : nullptr;
}

bool PostWindowMessage(Handle window, std::uint32_t message, std::uintptr_t, std::intptr_t)
{
    host::Guard lock;
    // Undoes the widening in FindWindowByName: window 0x12 left as the pointer 0x12 and is 0x12
    // again here. A null handle reaches the model as 0.
    auto handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    host::Handheld& handheld = host::TheHandheld();
    return handheld.windows.PostLocked(handle, message, handheld.sharedPage);
}

// ---------------------------------------------------------------- remote access

std::uint32_t EnumerateRemoteAccessConnections(void* buffer, std::uint32_t* size,
                                               std::uint32_t* count)
{
    host::Guard lock;
    return host::TheHandheld().remoteAccess.EnumerateLocked(buffer, size, count);
}

// ---------------------------------------------------------------- characters

std::uint16_t ConvertCharacter(std::uint16_t character)
{
    // Only the 26 ASCII capitals change: 'Q', 0x51, plus 0x20 gives 'q', 0x71. Accented letters,
    // digits and the rest come back as they are. No state is touched, so no lock is needed.
    if (character >= 'A' && character <= 'Z')
        return static_cast<std::uint16_t>(character + ('a' - 'A'));
    return character;
}

}  // namespace platform
