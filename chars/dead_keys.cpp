// Dead keys: an accent that delivers nothing itself and changes the
// character of the next key pressed.
//
// The state is one record for the whole driver, shared by every caller of
// KeybdDriverVKeyToUnicode on whatever thread it runs. Its words are relaxed
// atomics: callers that race may see each other's accent, but never a torn
// word.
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

}  // namespace

bool DetectDeadKey(std::uint32_t character)
{
    const DeadKeyEntry* entry = FindDeadKeyEntry(character);
    if (entry == nullptr)
        return false;

    deadKeys.deadKeyIndex.store(entry->deadIndex, std::memory_order_relaxed);
    if (entry->deadIndex == 0)
        return false;
    deadKeys.deadKeyPending.store(1, std::memory_order_relaxed);
    return true;
}

std::uint32_t ComposeWithDeadKey(std::uint32_t vkey, std::uint32_t shiftState)
{
    const ComposeEntry* entry = FindComposeEntry(vkey);
    if (entry == nullptr)
        return kNoCharacter;

    // The index is read apart from the pending flag, so it is checked: one
    // that selects no column composes nothing rather than reading past the
    // record.
    std::uint32_t index = deadKeys.deadKeyIndex.load(std::memory_order_relaxed);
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

void EndComposition()
{
    if (deadKeys.compositionStarted.load(std::memory_order_relaxed) == 0)
        return;
    deadKeys.deadKeyPending.store(0, std::memory_order_relaxed);
    deadKeys.compositionStarted.store(0, std::memory_order_relaxed);
}

}  // namespace kbd
