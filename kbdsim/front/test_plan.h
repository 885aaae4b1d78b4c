// kbdsim plan: scenarios written out as test plans for a person at the
// handheld, each run on the simulated handheld to learn what must appear.
#pragma once

#include <string>
#include <vector>

#include "kbdsim/front/library.h"

namespace kbdsim {

// Each script's plan in Markdown, in the order given; each runs in a
// process of its own, on a driver that starts afresh. A bad script line
// ends kbdsim there, naming it.
[[noreturn]] void WriteTestPlans(const LibraryChoice& library,
                                 const std::vector<std::string>& scripts);

}  // namespace kbdsim
