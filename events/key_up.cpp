// Key-up translation: one release into zero to three key events.
//
// A release undoes what the press delivered: it releases the word recorded in
// the key's sent field, clears the modifier fields, and presses again the
// Shift or Alt keys that the press released for a substitution while they are
// still held. It also decides the end of a tapped AltGr lock, and performs the
// utility key's action.
//
// TranslateKeyUp lets the keys that finish on their own go their way (the
// AltGr-lock key, the overlay-toggling left Ctrl, the chord keys, the utility
// key); every other key goes through its key rule, which fills a ReleasePlan
// emitted by EmitRelease.
#include <cstdint>

#include "events/events.h"
#include "events/translate.h"
#include "layouts/tables.h"
#include "link/link.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace kbd {

namespace {

constexpr std::uint32_t kUtilityKeyWord = kMadeUpMark | VK_F20;
constexpr const char* kUtilityWindow = "QZUTIL";
constexpr std::uint32_t kUtilityWindowMessage = 0x400;  // WM_USER

// What a key rule decided about a release.
struct ReleasePlan {
    std::uint32_t releaseWord;  // what is released
    std::uint32_t rePress;      // VK_MENU or a Shift key to press again after; 0: none
    bool release;               // false: the windowing subsystem has the key up already
};

// ---------------------------------------------------------------- keys that finish on their own

// Released right after its own press, the key leaves the lock on for the next
// key (a tap); released after another key's release, it ends the lock.
void ReleaseAltGrLockKey()
{
    if (translation.lockSetByPress == 1) {
        translation.lockOneShot = 1;
    } else {
        ClearAltGrLock();
        translation.lockOneShot = 0;
    }
    translation.lockKeyHeld = 0;
}

void ReleaseChordKey(std::uint32_t v, EventWriter& out)
{
    ChordKeyHeld(v) = 0;
    Release(out, VK_LWIN, 0);
    Release(out, v, 0);
}

void NotifyUtilityWindow()
{
    platform::Handle window = platform::FindWindowByName(kUtilityWindow, kUtilityWindow);
    if (window != nullptr)
        platform::PostWindowMessage(window, kUtilityWindowMessage, 0, 0);
}

// The utility key acts here. A press that found the display off only woke it.
// Otherwise, with no remote-access connection active, the key goes out as key
// events and the AltGr lock is left where other components can read it; with
// one active, the "QZUTIL" window is told instead.
void ReleaseUtilityKey(EventWriter& out)
{
    if (translation.utilityKeyWoke == 1) {
        translation.utilityKeyWoke = 0;
        Press(out, kNoKeyWord, 0);
        return;
    }

    if (CountRemoteAccessConnections() == 0) {
        WriteSharedWord(kSharedAltGrLock, translation.altGrLock.load(std::memory_order_relaxed));
        Press(out, kUtilityKeyWord, 0);
        Press(out, kUtilityVKey, 0);
    } else {
        NotifyUtilityWindow();
        Press(out, kNoKeyWord, 0);
    }
}

// ---------------------------------------------------------------- key rules

// Releasing one Shift key of a Caps Lock pair presses the other again, now as
// a plain Shift key, since the windowing subsystem had it released.
void ReleaseShift(Side side, ReleasePlan& plan)
{
    plan.releaseWord = translation.shiftSent[side];
    translation.shiftSent[side] = 0;
    translation.shiftHeld[side] = 0;
    const Side other = OtherSide(side);
    if (translation.shiftHeld[other] == 1) {
        translation.shiftSent[other] = ShiftKey(other);
        plan.rePress = ShiftKey(other);
    }
}

// An Alt key that a substitution released stays released for the windowing
// subsystem; its own release then delivers nothing.
void ReleaseAlt(Side side, ReleasePlan& plan)
{
    translation.altHeld[side] = 0;
    if (translation.altReported[side] == 1)
        translation.altReported[side] = 0;
    else
        plan.release = false;
}

// A Shift key still held is pressed again, whatever Backspace was delivered as.
void ReleaseBackspace(ReleasePlan& plan)
{
    plan.releaseWord = translation.backSent;
    translation.backSent = 0;
    plan.rePress = HeldShiftKey();
}

// The Alt keys still held are pressed again, whatever the arrow was delivered
// as.
void ReleaseArrow(std::uint32_t v, ReleasePlan& plan)
{
    std::uint32_t& sent = ArrowSent(v);
    plan.releaseWord = sent;
    sent = 0;
    if (AltHeld())
        plan.rePress = VK_MENU;
}

ReleasePlan PlanRelease(KeyClass keyClass, std::uint32_t v)
{
    ReleasePlan plan = {v, 0, true};
    switch (keyClass) {
        case KeyClass::Shift:
            ReleaseShift(SideOfKey(v), plan);
            break;
        case KeyClass::Ctrl:
            translation.ctrlHeld[SideOfKey(v)] = 0;
            break;
        case KeyClass::Alt:
            ReleaseAlt(SideOfKey(v), plan);
            break;
        case KeyClass::Backspace:
            ReleaseBackspace(plan);
            break;
        case KeyClass::Arrow:
            ReleaseArrow(v, plan);
            break;
        default:  // released as they are: Delete, the Windows keys, Other
            break;
    }
    return plan;
}

// A display-adjust key taken as a hot key has a sent field of 0, and releases
// virtual key 0. The Alt keys still held are pressed again.
void ReleaseDisplayAdjustKey(std::uint32_t adjustKey, ReleasePlan& plan)
{
    std::uint32_t& sent = translation.adjustKeySent[adjustKey - 1];
    plan.releaseWord = sent;
    sent = 0;
    if (AltHeld())
        plan.rePress = VK_MENU;
}

// ---------------------------------------------------------------- emission

void PressHeldAltKeysAgain(EventWriter& out)
{
    for (std::uint32_t i = 0; i < kSideCount; ++i) {
        const Side side = static_cast<Side>(i);
        if (translation.altHeld[side] == 1) {
            Press(out, kMadeUpMark | AltKey(side), ScanCodeOf(AltKey(side)));
            translation.altReported[side] = 1;
        }
    }
    translation.altRestored = 1;
}

void EmitRelease(std::uint32_t v, const ReleasePlan& plan, EventWriter& out)
{
    std::uint32_t word = ApplyNumOverlay(v, plan.releaseWord);

    if (plan.release) {
        // An Alt key pressed again by the driver is released after a dummy
        // stroke, as the substitution released it.
        if (translation.altRestored == 1 && (word == VK_LMENU || word == VK_RMENU))
            DummyStroke(out);
        Release(out, word, ScanCodeOf(word));
    }

    if (plan.rePress == VK_MENU) {
        PressHeldAltKeysAgain(out);
    } else if (plan.rePress != 0) {
        Press(out, kMadeUpMark | plan.rePress, ScanCodeOf(plan.rePress));
        translation.altRestored = 0;
    }
}

// A key that goes through its key rule; a display-adjust key releases what
// its press delivered.
void ReleaseRuledKey(KeyClass keyClass, std::uint32_t v, EventWriter& out)
{
    ReleasePlan plan = PlanRelease(keyClass, v);
    std::uint32_t adjustKey = DisplayAdjustKeyNumber(kLayout, v);
    if (adjustKey != 0)
        ReleaseDisplayAdjustKey(adjustKey, plan);
    EmitRelease(v, plan, out);
}

// A tapped AltGr lock ends once the next key's release has been decided.
void EndOneShotLock()
{
    if (translation.lockOneShot == 1) {
        translation.lockOneShot = 0;
        ClearAltGrLock();
    }
}

}  // namespace

std::int32_t TranslateKeyUp(std::uint32_t vkey, std::uint32_t /*scanCode*/,
                            std::uint32_t /*keyStateFlags*/, std::uint32_t* vkeys,
                            std::uint32_t* scanCodes, std::uint32_t* stateFlags)
{
    const std::uint32_t v = vkey & 0xFF;

    // Once another key has been released, the AltGr-lock key's own release
    // ends the lock instead of leaving it for one more key.
    const KeyClass keyClass = ClassOfKey(v);
    if (translation.lockSetByPress == 1 && keyClass != KeyClass::AltGrLockKey)
        translation.lockSetByPress = 0;

    if (keyClass == KeyClass::AltGrLockKey) {
        ReleaseAltGrLockKey();
        return 0;
    }

    EventWriter out = {vkeys, scanCodes, stateFlags, 0};

    switch (keyClass) {
        case KeyClass::OverlayToggle:
            translation.overlayKeyHeld = 0;
            break;
        case KeyClass::ChordKey:
            ReleaseChordKey(v, out);
            break;
        case KeyClass::UtilityKey:
            ReleaseUtilityKey(out);
            break;
        default:
            ReleaseRuledKey(keyClass, v, out);
            break;
    }

    EndOneShotLock();
    return out.count;
}

}  // namespace kbd
