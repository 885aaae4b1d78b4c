// A driver library that offers only two of the six exports: kbdsim must name
// the four it lacks and refuse to run.

#include <cstdint>

#include "platform/keyboard_driver.h"

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverGetInfo(std::uint32_t, std::int32_t, void*)
{
    return 0;
}

KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverSetMode(std::uint32_t, std::int32_t,
                                                    const std::int32_t*)
{
    return 0;
}
