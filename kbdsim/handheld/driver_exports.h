// A loaded keyboard driver as the windowing subsystem holds it: the six
// exports it looked up, whatever kind of file they came from.
#pragma once

#include <string>

#include "platform/keyboard_driver.h"

namespace kbdsim {

struct DriverLibrary {
    std::string path;  // the file they came from
    KeybdDriverGetInfoFn getInfo = nullptr;
    KeybdDriverSetModeFn setMode = nullptr;
    KeybdDriverInitializeExFn initializeEx = nullptr;
    KeybdDriverPowerHandlerFn powerHandler = nullptr;
    KeybdDriverInitStatesFn initStates = nullptr;
    KeybdDriverVKeyToUnicodeFn vkeyToUnicode = nullptr;
};

}  // namespace kbdsim
