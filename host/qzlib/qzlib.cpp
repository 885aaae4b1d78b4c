// The device maker's support library, as the emulation provides it.

#include "platform/qzlib.h"

#include "host/kernel_windows.h"
#include "platform/platform.h"

extern "C" std::int32_t VACopy(void** window, std::uint32_t kernelAddress, std::uint32_t size,
                               std::uint32_t)
{
    std::uintptr_t mapped = 0;
    // A null window is refused before the mapping is attempted, so it uses up no slot. On either
    // failure the caller's pointer is left unwritten.
    if (!window || !host::MapKernelWindow(kernelAddress, size, &mapped))
        return 0;
    *window = reinterpret_cast<void*>(mapped);
    return 1;
}

extern "C" std::int32_t GetCedarThreadPriority(const char* keyPath, std::uint32_t* priority)
{
    if (!keyPath || !priority)
        return 0;
    platform::Handle key = nullptr;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine, keyPath, 0, 0, &key) !=
        platform::kRegistryOk)
        return 0;
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    std::int32_t status =
        platform::QueryRegistryValue(key, qzlib::kPriorityValueName, nullptr, &value, &size);
    // Closed before the status is judged, so that no return below leaves the key open.
    platform::CloseRegistryKey(key);
    // A shorter value is read successfully but leaves size below 4, so it is refused here. The
    // type is not asked for: four binary bytes pass too.
    if (status != platform::kRegistryOk || size != sizeof value)
        return 0;
    *priority = value;
    return 1;
}
