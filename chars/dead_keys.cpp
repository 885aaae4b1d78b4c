// Dead keys: an accent that delivers nothing itself and changes the
// character of the next key pressed.
//
// The state is one word for the whole driver, shared by every caller of
// KeybdDriverVKeyToUnicode on whatever thread it runs. Each change reads the
// whole word and writes the whole word back in one step, so callers that race
// may see each other's accent, but never a pending flag beside another
// accent's index, nor a composition started on an accent already ended.
#include "chars/chars.h"
#include "layouts/compose.h"
#include "layouts/tables.h"

namespace kbd {

constinit DeadKeyState deadKeys{};

namespace {

constexpr std::uint32_t kFirstDeadIndex = 1;
constexpr std::uint32_t kLastDeadIndex = 5;
constexpr std::uint32_t kDiaeresisIndex = 5;
constexpr std::uint32_t kVKeyY = 0x59;

const DeadKeyEntry* FindDeadKeyEntry(std::uint32_t character)
{
    for (const DeadKeyEntry& entry : kLayout.deadKeyList) {
        if (entry.deadChar == static_cast<std::uint16_t>(character))
            return &entry;
    }
    return nullptr;
}

const ComposeEntry* FindComposeEntry(std::uint32_t vkey)
{
    for (const ComposeEntry& entry : kDeadKeyComposeTable) {
        if (entry.baseVKey == vkey)
            return &entry;
    }
    return nullptr;
}

// Shift and Caps Lock cancel each other here, on every base key alike.
bool ComposesUpperCase(std::uint32_t shiftState)
{
    bool shift = (shiftState & KeyShiftAnyShiftFlag) != 0;
    bool capsLock = (shiftState & KeyShiftCapitalFlag) != 0;
    return shift != capsLock;
}

std::uint32_t LoadState()
{
    return deadKeys.word.load(std::memory_order_relaxed);
}

// Moves the state on as one step: when every bit of `when` is set in the
// word (always, for 0), clears the bits of `clear` and sets those of `set`.
void UpdateState(std::uint32_t when, std::uint32_t clear, std::uint32_t set)
{
    std::uint32_t state = LoadState();
    for (;;) {
        std::uint32_t next = (state & when) == when ? (state & ~clear) | set : state;
        if (deadKeys.word.compare_exchange_weak(state, next, std::memory_order_relaxed))
            return;
    }
}

}  // namespace

bool DeadKeyPending()
{
    return (LoadState() & kDeadKeyPending) != 0;
}

// A composition starts only on an accent that is still pending.
void StartComposition()
{
    UpdateState(kDeadKeyPending, 0, kCompositionStarted);
}

bool DetectDeadKey(std::uint32_t character)
{
    const DeadKeyEntry* entry = FindDeadKeyEntry(character);
    if (entry == nullptr)
        return false;

    // An entry with index 0 still sets the index, but is no accent.
    const std::uint32_t index = entry->deadIndex;
    const std::uint32_t pending = index != 0 ? kDeadKeyPending : 0;
    UpdateState(0, kDeadKeyIndexMask, index | pending);
    return pending != 0;
}

std::uint32_t ComposeWithDeadKey(std::uint32_t vkey, std::uint32_t shiftState)
{
    const ComposeEntry* entry = FindComposeEntry(vkey);
    if (entry == nullptr)
        return kNoCharacter;

    // An index that selects no column composes nothing rather than reading
    // past the record.
    std::uint32_t index = LoadState() & kDeadKeyIndexMask;
    if (index < kFirstDeadIndex || index > kLastDeadIndex)
        return kNoCharacter;

    bool upper = ComposesUpperCase(shiftState);
    std::uint32_t character = upper ? entry->upper[index - 1] : entry->lower[index - 1];

    // The table marks pairs that do not compose with 0x00FF, which is also
    // the code of ÿ, the one real result of y with the diaeresis. That cell
    // alone is a character; it travels in its own form so that the export
    // can tell it from the no-character value.
    if (entry->baseVKey == kVKeyY && !upper && index == kDiaeresisIndex)
        return kComposedSmallYDiaeresis;
    return character;
}

// The index stays: it is read only while an accent is pending.
void EndComposition()
{
    UpdateState(kCompositionStarted, kDeadKeyPending | kCompositionStarted, 0);
}

}  // namespace kbd
