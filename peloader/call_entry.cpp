// The entry point, called as the system's loader calls it: (instance,
// reason, reserved), in the system's calling convention.

#include "peloader/steps.h"

namespace pe {

std::int32_t CallEntry(const Image& image, std::uint32_t reason)
{
    using Entry =
        std::int32_t(PE_SYSTEM_API*)(void* instance, std::uint32_t reason, void* reserved);
    if (image.entryRva == 0)
        return 1;
    auto entry = reinterpret_cast<Entry>(image.base + image.entryRva);
    return entry(image.base, reason, nullptr);
}

}  // namespace pe
