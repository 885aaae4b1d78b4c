// The layout that kbdbrazil is built with: the Brazilian Portuguese tables.
#include "layouts/brazil.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kBrazilLayout;

static_assert(KeyIndexMatchesTheKeyTable(kLayout));
static_assert(CapsAffectedIsZeroOrOne(kLayout));
static_assert(KeysWithoutVKeyAreEmpty(kLayout));
static_assert(NoVKeyTwice(kLayout));
static_assert(EmptyKeysAreTheListedOnes(kLayout));
static_assert(ShiftColumnsSelectCharacters());
static_assert(AltGrLockRecordsAreWellFormed(kLayout));
static_assert(kLayout.altGrLockCount == 18);
static_assert(DeadKeysAreInIndexOrder(kLayout));
static_assert(ComposeBaseKeysAreDistinct());
static_assert(NumPadOverlayLiesOnTheKeypadKeys(kLayout));
static_assert(DisplayAdjustKeysAreTheirKeys(kLayout));
static_assert(!kLayout.letterSwitch);

}  // namespace kbd
