// Which driver library a command works on: a layout built with kbdsim, or a
// library given by its path.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/handheld/driver_library.h"

namespace kbdsim {

// The layouts built with kbdsim, as --layout names them.
inline const std::vector<std::string> kLayouts = {"nordic", "brazil", "latam"};

struct LibraryChoice {
    std::string layout = "nordic";  // one of kLayouts
    std::string driver;             // a library's path, which wins over the layout
};

// The library's path; ends kbdsim (exit 1) when the layout's is not found.
std::string LibraryPath(const LibraryChoice& choice);

// The library loaded; ends kbdsim (exit 1) when it cannot be.
DriverLibrary Load(const std::string& path);

// The layout as messages name it: "nordic", or the library's file.
std::string LayoutName(const LibraryChoice& choice, const std::string& path);

// The layout as a chart's title names it: "kbdnordic: the Nordic layout", or
// the library's file.
std::string LayoutTitle(const LibraryChoice& choice, const std::string& path);

}  // namespace kbdsim
