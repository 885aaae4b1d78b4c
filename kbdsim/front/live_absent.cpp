// The WebAssembly build has no terminal and no line editing: a scenario
// runs from its file, and the playground's page is the live session there.

#include <cstdio>

#include "kbdsim/front/live.h"

namespace kbdsim {

// The session by value, as live.h declares it.
void RunLiveSession(LiveSession)  // NOLINT(performance-unnecessary-value-param)
{
    std::fputs("kbdsim: this build has no live session; give a scenario file\n", stderr);
}

}  // namespace kbdsim
