// The host emulation's controls: what kbdsim and the tests use to run the
// simulated handheld around a driver. The driver itself sees only the
// platform interface (platform/).
//
// The clock and idleness come from the scheduler; a thread's priority from
// the platform's threads; a raised interrupt from its interrupts; the faults
// from their one record; everything else is a control of a device model of
// the simulated handheld, TheHandheld().
#pragma once

#include "host/faults.h"
#include "host/interrupts.h"
#include "host/kernel_windows.h"
#include "host/scheduler.h"
#include "host/simulated_handheld.h"
#include "host/threads.h"
#include "host/trace.h"
#include "platform/platform.h"

namespace host {

// Puts every device model, fault, registry value, window, the shared page,
// the clock and the trace back to their defaults. Threads and events the
// driver created, and devices, registry keys and register windows it holds,
// are kept. For tests.
void ResetEmulation();

}  // namespace host
