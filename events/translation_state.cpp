// The translation record that key-down and key-up translation share, and the
// AltGr lock that both of them set and clear.
#include <atomic>

#include "events/events.h"

namespace kbd {

constinit TranslationState translation{};

void SetAltGrLock()
{
    translation.altGrLock.store(1, std::memory_order_relaxed);
    ReportMode(kModeAltGrLock, true);
}

// Reports off even when the lock is already off.
void ClearAltGrLock()
{
    translation.altGrLock.store(0, std::memory_order_relaxed);
    ReportMode(kModeAltGrLock, false);
}

}  // namespace kbd
