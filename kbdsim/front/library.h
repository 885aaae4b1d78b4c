// Which driver library a command works on: a layout built with kbdsim, or a
// library given by its path.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/handheld/driver_library.h"

namespace kbdsim {

// The layouts built with kbdsim, as --layout names them. nordic-dk is the
// Nordic library with its letter switch on ("NRDkbswitch" 1 before the
// driver starts): the Danish and Norwegian letters æ and ø in place of the
// Swedish and Finnish ä and ö.
inline const std::vector<std::string> kLayouts = {"nordic", "nordic-dk", "brazil", "latam"};

struct LibraryChoice {
    std::string layout = "nordic";  // one of kLayouts
    std::string driver;             // a library's path, which wins over the layout
    // --layout was given. Beside a driver it names the layout the driver was
    // built for: kbdsim then sets the handheld up, names keys and titles
    // charts as for that layout, and refuses a driver that answers otherwise.
    bool layoutNamed = false;
};

// The layouts as a sentence names them: "nordic, nordic-dk, brazil or latam".
std::string LayoutChoices();

// Sets up the simulated handheld as the layout needs it before the driver
// starts: the registry's letter switch for nordic-dk. Call it before the
// layout is probed or a scenario runs.
void PrepareHandheldFor(const LibraryChoice& choice);

// The library's path; ends kbdsim (exit 1) when the layout's is not found.
std::string LibraryPath(const LibraryChoice& choice);

// The library loaded; ends kbdsim (exit 1) when it cannot be.
DriverLibrary Load(const std::string& path);
// The same, and ends kbdsim (exit 1) when a layout named beside a driver is
// not the one the driver answers as.
DriverLibrary Load(const LibraryChoice& choice, const std::string& path);

// The layout as messages name it: "nordic", or the library's file when a
// driver is given without a layout.
std::string LayoutName(const LibraryChoice& choice, const std::string& path);

// The layout as a chart's title names it: "kbdnordic: the Nordic layout", or
// the library's file.
std::string LayoutTitle(const LibraryChoice& choice, const std::string& path);

}  // namespace kbdsim
