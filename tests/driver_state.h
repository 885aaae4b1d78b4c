// The driver's module state put back as the library loads it, for the tests
// and fuzzers that run case after case in one process. The driver itself
// never resets anything: its records are zero, or their defaults, at load and
// live as long as the library.
#pragma once

#include <memory>

#include "chars/chars.h"
#include "core/core.h"
#include "events/events.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace kbd::test {

// What a reset does with what start-up acquired: the callback, the interrupt
// thread, the register windows, the display-standby event and the SPI device.
// A test that starts the driver or the hardware again forgets them; one whose
// driver, or whose mapped windows, serve every case keeps them.
enum class StartUp { Forget, Keep };

template <typename Record>
void Reload(Record& record)
{
    std::destroy_at(&record);
    std::construct_at(&record);
}

inline void ResetDriverState(StartUp startUp)
{
    const KeyEventCallback callback = core.callback;
    const std::uint32_t started = core.started.load();
    const platform::Handle interruptThread = core.interruptThread;
    void* const gpioWindow = link.gpioWindow;
    void* const sharedPage = link.sharedPage;
    void* const controlWindow = link.controlWindow;
    const platform::Handle displayStandbyEvent = link.displayStandbyEvent;
    const platform::Handle spiDevice = link.spiDevice;

    Reload(core);
    Reload(link);
    Reload(translation);
    Reload(deadKeys);
    Reload(autoRepeat);
    if (startUp == StartUp::Forget)
        return;

    core.callback = callback;
    core.started.store(started);
    core.interruptThread = interruptThread;
    link.gpioWindow = gpioWindow;
    link.sharedPage = sharedPage;
    link.controlWindow = controlWindow;
    link.displayStandbyEvent = displayStandbyEvent;
    link.spiDevice = spiDevice;
}

}  // namespace kbd::test
