// kbdsim check: scenario files read as kbdsim would read them, each on its
// own layout, none of them run; and with --update each run, its expect
// trace blocks written from what the run traced.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/front/library.h"

namespace kbdsim {

// The library a scenario file is checked on: the one given (`given` says
// whether --layout or --driver was), else the layout of its name,
// NAME.LAYOUT.kbd, else of its folder, LAYOUT/NAME.kbd, else nordic.
LibraryChoice LibraryForFile(const LibraryChoice& library, bool given, const std::string& file);

// Reads every line of the files, runs none, and reports each bad line with
// its file and number, and a warning for a key number 0..9 where the digit
// is likely meant: exit 0 when there is no bad line, else 2.
[[noreturn]] void CheckScenarios(const LibraryChoice& library, bool given,
                                 const std::vector<std::string>& files);

// Runs each file, in a process of its own, and writes its expect trace
// blocks from what the run traced: exit 0 when every file ran to its end
// and its other checks held, 1 when one of those failed, 2 for a bad line or
// a file that cannot be read or written (that file is left as it was).
[[noreturn]] void UpdateScenarios(const LibraryChoice& library, bool given,
                                  const std::vector<std::string>& files);

}  // namespace kbdsim
