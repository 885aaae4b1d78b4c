// Key-down translation: one press, or one auto-repeat of the held key, into
// zero to five key events.
//
// TranslateKeyDown first lets the keys that finish on their own go their way
// (the overlay toggle, the AltGr-lock key, the chord keys, the utility key).
// Every other key goes through its key rule, which fills a PressPlan; a
// display-adjust key may then be taken as a display hot key; what is left is
// emitted by EmitPress.
//
// A sent field that is not 0 marks its key as held: an auto-repeat delivers
// the recorded word again without deciding anew, and the release undoes what
// the press delivered. Left and right modifier keys share their rules, with
// the side as argument.
#include <cstdint>

#include "events/events.h"
#include "events/translate.h"
#include "layouts/tables.h"
#include "link/link.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace kbd {

namespace {

constexpr std::uint32_t kCapsLockWord = kSpecialKeyMark | VK_CAPITAL;
constexpr std::uint32_t kNumLockWord = kMadeUpMark | kSpecialKeyMark | VK_NUMLOCK;
constexpr std::uint32_t kHotKeyWord = 0xFF;
constexpr std::uint32_t kChordWindowMessage = 0x201;  // WM_LBUTTONDOWN

// What a key rule decided about a press that goes on to emission.
struct PressPlan {
    std::uint32_t overlayKey;  // the key looked up in the numeric overlay
    std::uint32_t mainWord;    // delivered last, as a press
    std::uint32_t preRelease;  // VK_MENU or a Shift key to release first; 0: none
    bool dummyStroke;          // a dummy stroke goes before everything
};

// The setting each display-adjust key steps, in the order of the keys.
struct DisplayHotKey {
    std::uint32_t escape;
    std::uint8_t readCode;
    std::uint8_t writeCode;
    bool up;
};

// clang-format off
constexpr DisplayHotKey kDisplayHotKeys[kDisplayAdjustKeyCount] = {
//    escape                readCode  writeCode  up
    { kEscapeFirstSetting,   0,        1,        false },  // key 1
    { kEscapeFirstSetting,   0,        1,        true  },  // key 2
    { kEscapeSecondSetting, 10,       11,        false },  // key 3
    { kEscapeSecondSetting, 10,       11,        true  },  // key 4
};
// clang-format on

// Wakes every thread waiting for keyboard activity, auto-repeats included.
void PulseDisplayStandby()
{
    platform::PulseEventObject(link.displayStandbyEvent);
}

void ToggleCapsLock()
{
    bool on = translation.capsLockOn != 1;
    translation.capsLockOn = on ? 1 : 0;
    ReportMode(kModeCapsLock, on);
}

// ---------------------------------------------------------------- keys that finish on their own

// Left Ctrl under the AltGr lock: one press of the left Ctrl key toggles the
// overlay once, however long it is held.
void ToggleNumOverlay(EventWriter& out)
{
    if (translation.overlayKeyHeld == 1)
        return;
    translation.overlayKeyHeld = 1;

    bool on = !NumOverlayOn();
    translation.numOverlay.store(on ? 1 : 0, std::memory_order_relaxed);
    ReportMode(kModeNumOverlay, on);
    AddEvent(out, kNumLockWord, ScanCodeOf(VK_NUMLOCK), on ? KeyStateDownFlag : 0);
}

// The AltGr-lock key is never delivered. A press that finds the lock already
// on (a tapped lock) marks that the next release of this key ends it.
void PressAltGrLockKey()
{
    if (translation.lockKeyHeld == 1)
        return;
    translation.lockKeyHeld = 1;

    if (AltGrLockOn()) {
        translation.lockSetByPress = 0;
    } else {
        SetAltGrLock();
        translation.lockSetByPress = 1;
    }
}

void NotifyChordWindow()
{
    std::uint32_t window = ReadSharedWord(kSharedChordWindow);
    if (window != 0)
        platform::PostWindowMessage(reinterpret_cast<platform::Handle>(std::uintptr_t{window}),
                                    kChordWindowMessage, 0, 0);
}

// A chord key is delivered as a Windows-key chord; the window is told only at
// the first press.
void PressChordKey(std::uint32_t v, EventWriter& out)
{
    std::uint32_t& held = ChordKeyHeld(v);
    if (held == 1) {
        Press(out, kNoKeyWord, 0);
        return;
    }
    held = 1;

    NotifyChordWindow();
    Press(out, kMadeUpMark | VK_LWIN, 0);
    Press(out, kSpecialKeyMark | v, 0);
}

// The utility key acts at its release; here it only notes whether the display
// was off, which makes the release do nothing but wake it.
void PressUtilityKey(EventWriter& out)
{
    if (translation.utilityKeyWoke == 0 && IsDisplayOff())
        translation.utilityKeyWoke = 1;
    Press(out, kNoKeyWord, 0);
}

// ---------------------------------------------------------------- key rules

// Both Shift keys together make Caps Lock, the second key's press releasing
// the first; so does left Shift alone under the AltGr lock. Right Shift alone
// does not look at the lock.
void PressShift(Side side, PressPlan& plan)
{
    std::uint32_t& sent = translation.shiftSent[side];
    const Side other = OtherSide(side);
    if (sent != 0) {
        plan.mainWord = sent;
    } else if (translation.shiftHeld[other] == 1) {
        translation.shiftSent[Side::Left] = kCapsLockWord;
        translation.shiftSent[Side::Right] = kCapsLockWord;
        ToggleCapsLock();
        plan.mainWord = kCapsLockWord;
        plan.preRelease = ShiftKey(other);
    } else if (side == Side::Left && AltGrLockOn()) {
        sent = kCapsLockWord;
        ToggleCapsLock();
        plan.mainWord = kCapsLockWord;
    } else {
        sent = kSpecialKeyMark | ShiftKey(side);
        plan.mainWord = sent;
    }
    translation.shiftHeld[side] = 1;
}

// Ctrl and Alt have no sent field: each auto-repeat delivers their press
// again, and an Alt key's repeat reports it pressed again.
void PressCtrl(Side side, std::uint32_t v, PressPlan& plan)
{
    translation.ctrlHeld[side] = 1;
    plan.mainWord = kSpecialKeyMark | v;
}

void PressAlt(Side side, std::uint32_t v, PressPlan& plan)
{
    translation.altHeld[side] = 1;
    translation.altReported[side] = 1;
    plan.mainWord = kSpecialKeyMark | v;
}

// Shift+Backspace is Delete, delivered with the Shift key up.
void PressBackspace(PressPlan& plan)
{
    if (translation.backSent == 0) {
        std::uint32_t shift = HeldShiftKey();
        translation.backSent = shift != 0 ? VK_DELETE : VK_BACK;
        plan.preRelease = shift;
    }
    plan.mainWord = translation.backSent;
}

// Ctrl+Alt+Delete is Backspace. Decided at every press and repeat.
void PressDelete(PressPlan& plan)
{
    if (AltHeld() && CtrlHeld()) {
        plan.overlayKey = VK_BACK;
        plan.mainWord = VK_BACK;
    } else {
        plan.mainWord = VK_DELETE;
    }
}

// What Alt turns each arrow into, in the order of the arrow keys.
constexpr std::uint8_t kArrowSubstitutes[kArrowKeyCount] = {
    VK_HOME,   // Left
    VK_PRIOR,  // Up
    VK_END,    // Right
    VK_NEXT,   // Down
};

// Alt+arrow is Home, Page Up, End or Page Down, delivered with the Alt keys
// up; the release presses them again.
void PressArrow(std::uint32_t v, PressPlan& plan)
{
    std::uint32_t& sent = ArrowSent(v);
    if (sent == 0) {
        if (AltHeld()) {
            sent = kArrowSubstitutes[v - kFirstArrowKey];
            plan.preRelease = VK_MENU;
            plan.dummyStroke = true;
        } else {
            sent = v;
        }
    }
    plan.mainWord = sent;
}

PressPlan PlanPress(KeyClass keyClass, std::uint32_t v)
{
    PressPlan plan = {v, v, 0, false};
    switch (keyClass) {
        case KeyClass::Shift:
            PressShift(SideOfKey(v), plan);
            break;
        case KeyClass::Ctrl:
            PressCtrl(SideOfKey(v), v, plan);
            break;
        case KeyClass::Alt:
            PressAlt(SideOfKey(v), v, plan);
            break;
        case KeyClass::WindowsKey:
            plan.mainWord = kSpecialKeyMark | v;
            break;
        case KeyClass::Backspace:
            PressBackspace(plan);
            break;
        case KeyClass::Delete:
            PressDelete(plan);
            break;
        case KeyClass::Arrow:
            PressArrow(v, plan);
            break;
        default:  // Other; the keys that finish on their own have no plan
            break;
    }
    return plan;
}

// Alt with a display-adjust key, and neither Ctrl nor Shift, steps a display
// setting instead of delivering the key. Its sent field stays 0, so every
// auto-repeat of the combination tests the modifiers again and steps once
// more. Returns whether the press was taken as a hot key.
bool TakeDisplayHotKey(std::uint32_t adjustKey, std::uint32_t v, PressPlan& plan)
{
    std::uint32_t& sent = translation.adjustKeySent[adjustKey - 1];
    if (sent != 0) {
        plan.mainWord = sent;
        return false;
    }
    if (AltHeld() && !CtrlHeld() && !ShiftHeld()) {
        sent = 0;
        const DisplayHotKey& hotKey = kDisplayHotKeys[adjustKey - 1];
        StepDisplaySetting(hotKey.escape, hotKey.readCode, hotKey.writeCode, hotKey.up);
        return true;
    }
    sent = v;
    return false;
}

// ---------------------------------------------------------------- emission

void ReleaseHeldAltKeys(EventWriter& out)
{
    for (std::uint32_t i = 0; i < kSideCount; ++i) {
        const Side side = static_cast<Side>(i);
        if (translation.altHeld[side] == 1) {
            Release(out, AltKey(side), ScanCodeOf(AltKey(side)));
            translation.altReported[side] = 0;
        }
    }
}

void EmitPress(const PressPlan& plan, EventWriter& out)
{
    if (plan.dummyStroke)
        DummyStroke(out);
    if (plan.preRelease == VK_MENU)
        ReleaseHeldAltKeys(out);
    else if (plan.preRelease != 0)
        Release(out, plan.preRelease, ScanCodeOf(plan.preRelease));

    translation.altRestored = 0;

    std::uint32_t word = ApplyNumOverlay(plan.overlayKey, plan.mainWord);
    Press(out, word, ScanCodeOf(word));
}

// A key that goes through its key rule: delivered, or taken as a display hot
// key.
void PressRuledKey(KeyClass keyClass, std::uint32_t v, EventWriter& out)
{
    PressPlan plan = PlanPress(keyClass, v);

    std::uint32_t adjustKey = DisplayAdjustKeyNumber(kLayout, v);
    if (adjustKey != 0 && TakeDisplayHotKey(adjustKey, v, plan)) {
        Press(out, kHotKeyWord, 0);
        return;
    }
    EmitPress(plan, out);
}

}  // namespace

std::int32_t TranslateKeyDown(std::uint32_t vkey, std::uint32_t /*scanCode*/,
                              std::uint32_t /*keyStateFlags*/, std::uint32_t* vkeys,
                              std::uint32_t* scanCodes, std::uint32_t* stateFlags)
{
    PulseDisplayStandby();

    const std::uint32_t v = vkey & 0xFF;
    EventWriter out = {vkeys, scanCodes, stateFlags, 0};

    const KeyClass keyClass = ClassOfKey(v);
    switch (keyClass) {
        case KeyClass::OverlayToggle:
            ToggleNumOverlay(out);
            break;
        case KeyClass::AltGrLockKey:
            PressAltGrLockKey();
            break;
        case KeyClass::ChordKey:
            PressChordKey(v, out);
            break;
        case KeyClass::UtilityKey:
            PressUtilityKey(out);
            break;
        default:
            PressRuledKey(keyClass, v, out);
            break;
    }
    return out.count;
}

}  // namespace kbd
