// The layout that kbdlatam is built with: the Latin American Spanish tables.
#include "layouts/latam.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kLatamLayout;

static_assert(KeyIndexMatchesTheKeyTable(kLayout));
static_assert(CapsAffectedIsZeroOrOne(kLayout));
static_assert(KeysWithoutVKeyAreEmpty(kLayout));
static_assert(NoVKeyTwice(kLayout));
static_assert(EmptyKeysAreTheListedOnes(kLayout));
static_assert(ShiftColumnsSelectCharacters());
static_assert(AltGrLockRecordsAreWellFormed(kLayout));
static_assert(kLayout.altGrLockCount == 13);
static_assert(DeadKeysAreInIndexOrder(kLayout));
static_assert(ComposeBaseKeysAreDistinct());
static_assert(NumPadOverlayLiesOnTheKeypadKeys(kLayout));
static_assert(DisplayAdjustKeysAreTheirKeys(kLayout));
static_assert(!kLayout.letterSwitch);

}  // namespace kbd
