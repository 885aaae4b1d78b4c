// Loading a keyboard driver library the way the windowing subsystem does: by
// file, with its exports looked up by name.
#pragma once

#include <optional>
#include <string>

#include "kbdsim/handheld/driver_exports.h"

namespace kbdsim {

// Loads the library at `path`, finds the six exports and calls the entry
// point as the loader does; a device build's DLL is loaded as driver_dll.h
// says. On failure returns nullopt and says why in `error` (naming every
// missing export).
std::optional<DriverLibrary> LoadDriverLibrary(const std::string& path, std::string& error);

// The library of a layout ("nordic") built or installed with this executable:
// in its own directory, then in ../lib, then in the installed tree's library
// directory. Empty, with the places looked at in `error`, when
// there is none.
std::string FindLayoutLibrary(const std::string& layout, std::string& error);

}  // namespace kbdsim
