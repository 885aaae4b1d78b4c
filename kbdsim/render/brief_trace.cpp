/*
 * Turns trace records into the brief form's lines. Key events come through KeyEvent together with
 * their character request, and other records through Other, which prints some and only remembers
 * others. What it remembers (the codes last read, the modes told to the utility driver, the
 * start-up steps seen) shapes later key and start lines, so records must be given in the order
 * they happened.
 */
#include "kbdsim/render/brief_trace.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/windowing.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {

namespace {

// The column of what a press gives, before the modifiers held: room for the
// longest ("numeric overlay on") and a blank.
constexpr std::size_t kWhatWidth = 19;

using host::handheld::kModeAltGrLock;
using host::handheld::kModeCapsLock;
using host::handheld::kModeNumericOverlay;

// Only the three modes named here get words of their own; for another id the text is ModeText's.
std::string BriefModeText(const host::ModeLine& m)
{
    const char* name = m.id == kModeCapsLock         ? "Caps Lock"
                       : m.id == kModeAltGrLock      ? "AltGr lock"
                       : m.id == kModeNumericOverlay ? "numeric overlay"
                                                     : nullptr;
    if (name == nullptr)
        return ModeText(m);
    return std::string(name) + (m.on ? " on" : " off") + " (told to the utility driver)";
}

// The layer a press typed on, from its shift-state word and the lock.
Layer LayerOf(std::uint32_t shift, bool altGrLock)
{
    bool ctrl = (shift & KeyShiftAnyCtrlFlag) != 0;
    bool alt = (shift & KeyShiftAnyAltFlag) != 0;
    bool shifted = (shift & KeyShiftAnyShiftFlag) != 0;
    // Ctrl and Alt together count as AltGr and are tested first, so they win over the lock. The
    // lock in turn wins over Ctrl alone: with it on, Ctrl + Shift gives AltGrLockShift, not
    // CtrlShift.
    if (ctrl && alt)
        return shifted ? Layer::AltGrShift : Layer::AltGr;
    if (altGrLock)
        return shifted ? Layer::AltGrLockShift : Layer::AltGrLock;
    if (ctrl)
        return shifted ? Layer::CtrlShift : Layer::Ctrl;
    return shifted ? Layer::Shift : Layer::Base;
}

}  // namespace

// The key of an event: by its scan code and virtual key in the layout, or
// the one key of the read that brought it.
std::optional<std::uint8_t> BriefTrace::KeyNumber(const host::KeyLine& key)
{
    if (!askedLayout_ && layout_) {
        // Set before the call, so the layout is asked once even when the answer is null; from then
        // on keys are named without a probe.
        askedLayout_ = true;
        probe_ = layout_();
    }
    if (probe_ != nullptr && key.scan != 0) {
        std::optional<std::uint8_t> byScan;
        for (std::size_t number = 1; number < probe_->keys.size(); ++number) {
            const ProbedKey& entry = probe_->keys[number];
            if (!entry.delivers || entry.scan != key.scan)
                continue;
            // A scan code can belong to more than one key, so a match of scan code and virtual key
            // returns at once, while the first key that matches by scan code alone is kept in case
            // no better one follows. Only the low byte of the event's virtual key is compared.
            if (entry.vk == (key.vk & 0xFF))
                return static_cast<std::uint8_t>(number);
            if (!byScan)
                byScan = static_cast<std::uint8_t>(number);
        }
        if (byScan)
            return byScan;
    }
    // Without a match in the layout, the last SPI read decides, but only if it brought a single
    // code; with several there is no telling which one made the event. The mask leaves the key
    // number of the code.
    if (readCodes_.size() == 1)
        return static_cast<std::uint8_t>(readCodes_[0] & host::handheld::kKeyNumberMask);
    return std::nullopt;
}

// Builds the line in columns: the key, the action, what it gave, then the modifiers held. It reads
// altGrLock_ and overlay_ as Other last set them.
std::string BriefTrace::KeyText(const host::KeyLine& key, const host::CharLine& c, bool autoRepeat)
{
    std::optional<std::uint8_t> number = KeyNumber(key);
    std::string who = VirtualKeyWord(key.vk);
    if (number) {
        std::string name = NameOfKey(*number);
        // An event the driver makes on a key's behalf (Win for a chord key)
        // is named as well.
        // A role (numeric overlay on) names such an event itself.
        bool own = probe_ == nullptr || probe_->keys[*number].vk == (key.vk & 0xFF) ||
                   !EventRole(key.vk, key.flags).empty();
        who = "key " + std::to_string(*number) + " " +
              (name.empty() ? who
               : own        ? name
                            : name + " " + VirtualKeyName(key.vk & 0xFF));
    }
    bool press = (key.flags & KeyStateDownFlag) != 0;
    std::string text =
        PadToWidth(who, 21) + " " + PadToWidth(EventAction(key.flags, c.event, autoRepeat), 9);
    // A rejected request has no character to show, so the line ends with the result, without role
    // or modifiers.
    if (c.result != 0)
        return text +
               words_.Paint(kRed, "character request rejected: result " + std::to_string(c.result));

    // A request without a shift state counts as no modifiers, which puts the press on the base
    // layer unless the AltGr lock is on.
    std::uint32_t shift = c.shift.value_or(0);
    std::string role = EventRole(key.vk, key.flags);
    std::string what;
    std::string_view colour = kDim;
    // The first case that fits wins: a delivered character, Alt+number entry, the event's role,
    // and for a press alone "no character" or a dead key. A release that fits none leaves the text
    // empty.
    if (c.character && c.shift && (shift & KeyShiftNoCharacterFlag) == 0) {
        what = QuotedText({*c.character});
        colour = kGreen;
    } else if ((shift & kShiftAltNumberEntry) != 0) {
        what = "Alt+number entry";
    } else if (!role.empty()) {
        what = role;
    } else if (press) {
        what = "no character";
        if (number && probe_ != nullptr) {
            const std::optional<Legend>& legend =
                LegendOn(probe_->keys[*number], LayerOf(shift, altGrLock_));
            // The legend is looked up on the layer that the modifiers and the lock select, so a
            // key that is dead only with Shift is called dead only then.
            if (legend && legend->dead) {
                // Takes off the first and last characters of the quoted text, its quotation marks,
                // so that the accent stands bare after "dead".
                what = "dead " + QuotedText({legend->character}).substr(1);
                what.pop_back();
                colour = kRed;
            }
        }
    }
    // A release never lists modifiers. With nothing to say after the action, the blanks that pad
    // its column are cut from the end.
    if (!press) {
        if (what.empty())
            text.erase(text.find_last_not_of(' ') + 1);
        return text + words_.Paint(colour, what);
    }
    struct Held {
        bool on;
        const char* name;
    };
    // The first four come from the request's shift state; the AltGr lock and the overlay come from
    // the mode records.
    const Held held[] = {
        {(shift & KeyShiftAnyShiftFlag) != 0, "Shift"},
        {(shift & KeyShiftAnyCtrlFlag) != 0, "Ctrl"},
        {(shift & KeyShiftAnyAltFlag) != 0, "Alt"},
        {(shift & KeyShiftCapitalFlag) != 0, "Caps Lock"},
        {altGrLock_, "AltGr lock"},
        {overlay_, "overlay"},
    };
    std::string names;
    for (const Held& modifier : held)
        if (modifier.on)
            names += (names.empty() ? "with " : ", ") + std::string(modifier.name);
    // The padding is added only when modifiers follow, so a line without them does not end in
    // blanks.
    return text + words_.Paint(colour, names.empty() ? what : PadToWidth(what + " ", kWhatWidth)) +
           words_.Paint(kDim, names);
}

std::string BriefTrace::KeyEvent(std::uint64_t t, const host::KeyLine& key,
                                 const host::CharLine* character, bool autoRepeat)
{
    // A key event without its character request is shown as one that asked
    // for nothing.
    host::CharLine none{key.vk, key.flags, 0, 0, std::nullopt, std::nullopt, std::nullopt};
    return words_.Time(t) + KeyText(key, character ? *character : none, autoRepeat) + "\n";
}

// Judges a start by the steps Other noted in start_ since the previous one, and lists those that
// are missing.
std::string BriefTrace::StartText(const host::CallLine& call)
{
    std::vector<std::string> missing;
    if (!start_.startUpCall)
        missing.emplace_back("no start-up call");
    if (!start_.setting)
        missing.emplace_back("no keyboard setting through \"SPI1:\"");
    // A missing thread hides the missing priority, since the second follows from the first.
    if (!start_.thread)
        missing.emplace_back("no interrupt thread, so no key is served");
    else if (!start_.priority)
        missing.emplace_back("the thread's priority not set");
    // Only a result of 1 is success; a call with no result counts as failed too.
    bool failed = call.result != std::optional<std::uint32_t>(1);
    std::string text = words_.Describe(call);
    if (!missing.empty() || failed) {
        // A failed result decides the wording even when steps are missing as well. With result 1
        // and no thread, the line says the start stopped short, then gives the reason.
        text += failed ? " — the start failed" : " — the start stopped short";
        for (std::size_t i = 0; i < missing.size(); ++i)
            text += (i == 0 ? ": " : ", ") + missing[i];
    }
    // Cleared so that a second start is not credited with the steps of the first.
    start_ = {};
    return words_.Paint(!missing.empty() || failed ? kRed : kCyan, text);
}

std::string BriefTrace::Other(const host::TraceRecord& record)
{
    const host::TraceBody& body = record.body;
    // Replaced at each read of key codes, so KeyNumber sees only the latest read.
    if (const auto* spi = std::get_if<host::SpiLine>(&body);
        spi && !spi->in.empty() && spi->in[0] == host::handheld::kReadKeyCodes)
        readCodes_ = spi->out;
    // Only a successful transfer of three bytes that begins with the setting command counts as the
    // keyboard setting.
    if (const auto* spi = std::get_if<host::SpiLine>(&body);
        spi && spi->in.size() == 3 && spi->in[0] == host::handheld::kKeyboardSetting && spi->ok)
        start_.setting = true;
    if (const auto* key = std::get_if<host::KeyLine>(&body);
        key && key->vk == host::kStartUpVirtualKey)
        start_.startUpCall = true;
    if (const auto* thread = std::get_if<host::ThreadLine>(&body)) {
        start_.thread = true;
        start_.priority = thread->ok;
    }
    // Returns here so that the call is printed once, with the verdict on the start, and not again
    // as an ordinary call below.
    if (const auto* call = std::get_if<host::CallLine>(&body);
        call && call->fn == "KeybdDriverInitializeEx")
        return words_.Time(record.t) + StartText(*call) + "\n";
    if (const auto* mode = std::get_if<host::ModeLine>(&body)) {
        // Kept for the key lines that follow: the lock changes the layer looked up for dead keys,
        // and both modes are listed among the modifiers.
        if (mode->id == kModeAltGrLock)
            altGrLock_ = mode->on;
        if (mode->id == kModeNumericOverlay)
            overlay_ = mode->on;
        return words_.Time(record.t) + words_.Paint(kMagenta, BriefModeText(*mode)) + "\n";
    }
    // Records of other kinds, such as SPI reads, appear only when they failed, and then in red.
    bool shown = std::holds_alternative<host::EscapeLine>(body) ||
                 std::holds_alternative<host::MessageLine>(body) ||
                 std::holds_alternative<host::CallLine>(body) ||
                 std::holds_alternative<host::CharLine>(body) || IsFailure(body);
    if (!shown)
        return "";
    std::string_view colour = IsFailure(body) ? kRed : ColourOf(body);
    return words_.Time(record.t) + words_.Paint(colour, words_.Describe(body)) + "\n";
}

}  // namespace kbdsim
