// The layout that kbdlatam is built with: the Latin American Spanish tables.
#include "layouts/latam.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kLatamLayout;

static_assert(LayoutIsWellFormed(kLayout));
static_assert(HoldsTheWrittenKeys(kLayout, kLatamCharacterKeys, kVirtualKeyOnlyKeys));
static_assert(HoldsTheScanCodes(kLayout, kLatamScanCodeTable));
static_assert(HoldsTheLockRecords(kLayout, kLatamAltGrLockRecords));
static_assert(kLayout.altGrLockCount == 13);
static_assert(!kLayout.letterSwitch);

}  // namespace kbd
