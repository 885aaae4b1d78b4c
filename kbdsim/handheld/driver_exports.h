// A loaded keyboard driver as the windowing subsystem holds it: the six
// exports it looked up, whatever kind of file they came from.
#pragma once

#include <iterator>
#include <string>
#include <type_traits>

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

// Fills the library's six exports from `find`, which gives an export's
// address by its name, or null; returns the names of those it did not find,
// "A, B", or nothing when all six are there.
template <typename Find>
std::string FindDriverExports(Find find, DriverLibrary& library)
{
    // The exports' names, in the order the interface lists them.
    static_assert(std::size(kKeybdDriverExportNames) == 6);
    std::string missing;
    auto take = [&find, &missing](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(find(name));
        if (slot == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    take(kKeybdDriverExportNames[0], library.getInfo);
    take(kKeybdDriverExportNames[1], library.setMode);
    take(kKeybdDriverExportNames[2], library.initializeEx);
    take(kKeybdDriverExportNames[3], library.powerHandler);
    take(kKeybdDriverExportNames[4], library.initStates);
    take(kKeybdDriverExportNames[5], library.vkeyToUnicode);
    return missing;
}

// What a message says of the exports FindDriverExports did not find:
// "the export A", "the exports A, B".
inline std::string MissingExports(const std::string& missing)
{
    return (missing.find(',') != std::string::npos ? "the exports " : "the export ") + missing;
}

}  // namespace kbdsim
