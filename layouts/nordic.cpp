// The layout that kbdnordic is built with: the Nordic tables.
#include "layouts/nordic.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kNordicLayout;

static_assert(LayoutIsWellFormed(kLayout));
static_assert(HoldsTheWrittenKeys(kLayout, kNordicCharacterKeys, kVirtualKeyOnlyKeys));
static_assert(HoldsTheScanCodes(kLayout, kNordicScanCodeTable));
static_assert(HoldsTheLockRecords(kLayout, kNordicAltGrLockRecords));
static_assert(kLayout.altGrLockCount == 16);
static_assert(kLayout.letterSwitch);

}  // namespace kbd
