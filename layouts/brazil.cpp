// The layout that kbdbrazil is built with: the Brazilian Portuguese tables.
#include "layouts/brazil.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kBrazilLayout;

static_assert(LayoutIsWellFormed(kLayout));
static_assert(HoldsTheWrittenKeys(kLayout, kBrazilCharacterKeys, kVirtualKeyOnlyKeys));
static_assert(HoldsTheScanCodes(kLayout, kBrazilScanCodeTable));
static_assert(HoldsTheLockRecords(kLayout, kBrazilAltGrLockRecords));
static_assert(kLayout.altGrLockCount == 18);
static_assert(!kLayout.letterSwitch);

}  // namespace kbd
