// The layout that kbdnordic is built with: the Nordic tables.
#include "layouts/nordic.h"

#include "layouts/invariants.h"
#include "layouts/tables.h"

namespace kbd {

constexpr Layout kLayout = kNordicLayout;

static_assert(KeyIndexMatchesTheKeyTable(kLayout));
static_assert(CapsAffectedIsZeroOrOne(kLayout));
static_assert(KeysWithoutVKeyAreEmpty(kLayout));
static_assert(NoVKeyTwice(kLayout));
static_assert(EmptyKeysAreTheListedOnes(kLayout));
static_assert(ShiftColumnsSelectCharacters());
static_assert(AltGrLockRecordsAreWellFormed(kLayout));
static_assert(kLayout.altGrLockCount == 16);
static_assert(DeadKeysAreInIndexOrder(kLayout));
static_assert(ComposeBaseKeysAreDistinct());
static_assert(NumPadOverlayLiesOnTheKeypadKeys(kLayout));
static_assert(DisplayAdjustKeysAreTheirKeys(kLayout));
static_assert(kLayout.letterSwitch);

}  // namespace kbd
