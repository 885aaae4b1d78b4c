// The driver library of the WebAssembly build, which loads nothing at run
// time: each module links one layout's library in (KBD_LINKED_LAYOUT names
// it), and loading it does what the loader does with the file, its six
// exports taken and its entry point called.

#include <optional>
#include <string>

#include "kbdsim/handheld/driver_library.h"
#include "platform/keyboard_driver.h"

#ifndef KBD_LINKED_LAYOUT
#error "KBD_LINKED_LAYOUT names the layout whose library the module links"
#endif

namespace kbdsim {

namespace {

// The file the library is built as elsewhere, which names it here.
constexpr const char* kLinkedFile = "libkbd" KBD_LINKED_LAYOUT ".so";

}  // namespace

std::optional<DriverLibrary> LoadDriverLibrary(const std::string& path, std::string& error)
{
    if (path != kLinkedFile) {
        error = "cannot load the driver library " + path + ": this module has " + kLinkedFile +
                " linked in, and no other";
        return std::nullopt;
    }
    DriverLibrary library;
    library.path = path;
    library.getInfo = &KeybdDriverGetInfo;
    library.setMode = &KeybdDriverSetMode;
    library.initializeEx = &KeybdDriverInitializeEx;
    library.powerHandler = &KeybdDriverPowerHandler;
    library.initStates = &KeybdDriverInitStates;
    library.vkeyToUnicode = &KeybdDriverVKeyToUnicode;
    if (KeybdDriverEntry(nullptr, 1, nullptr) == 0) {
        error = "the driver library " + path + " refused to load: " + kKeybdDriverEntryName +
                " returned 0";
        return std::nullopt;
    }
    return library;
}

std::string FindLayoutLibrary(const std::string& layout, std::string& error)
{
    if (layout == KBD_LINKED_LAYOUT)
        return kLinkedFile;
    error = "cannot find the " + layout + " driver library: this module has " + kLinkedFile +
            " linked in, and no other";
    return "";
}

}  // namespace kbdsim
