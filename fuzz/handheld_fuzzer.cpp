// The handheld around a running driver, driven by the input: raw codes 0-255
// in batches of any size, codes left waiting without an interrupt, empty
// interrupts, time passing, power off and on, settings changes, every fault
// of the controller link (SPI failures; a busy line stuck from the start or
// from a byte of a frame on; a controller that announces more codes than it
// holds or than fit; the SSP's clock stopped, or losing one byte; its
// transmit FIFO stuck full; noise or stale bytes in its receive FIFO), the
// registry, the display, the remote-access count, and the devices that
// translation reaches coming and going.
//
// The driver is started once and runs across inputs, as on the handheld; all
// its state but what start-up acquired is put back to its load values before
// each input, and the emulation to its defaults, so that an input replays
// alone. Every step runs until the interrupt thread is idle
// again, so the run is deterministic, and time is simulated, so no input
// waits on the clock.
//
// The linker routes the interrupt thread's calls of FetchKeyCodes,
// TranslateKeyDown, TranslateKeyUp and the platform's AcknowledgeInterrupt
// through the wrappers below. Together with the callback they give one log
// of what the thread did, in order, which is checked after every step:
// - a fetch hands out at most 16 keys, each a code that was queued, in the
//   order queued (codes may be dropped, never made up, repeated or swapped);
// - each fetched key is translated once, in order, press or release as
//   fetched; a key-down gives at most 5 events, a key-up at most 3, and
//   writes nothing past them; the callback receives exactly those events;
// - exactly one acknowledgement follows each fetch, after its last event,
//   and none comes otherwise; every raised interrupt is fetched;
// - a translation outside a fetch is an auto-repeat: of the latest press,
//   with no release and no power notification since.
// Once an input asks for it, every event delivered is also turned into
// characters, as the windowing subsystem does, and each call must be
// answered without a refusal or a character past the buffer. After each
// step the link is at rest: the chip select released, and no byte ever
// written to the port out of turn.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

#include "core/core.h"
#include "events/events.h"
#include "fuzz/check.h"
#include "host/handheld.h"
#include "host/host.h"
#include "host/trace.h"
#include "host/windowing.h"
#include "layouts/tables.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"
#include "tests/driver_state.h"

extern "C" {
// The real functions, and the wrappers the interrupt thread calls instead.
void __real__ZN8platform20AcknowledgeInterruptEj(std::uint32_t sysIntr);
std::uint32_t __real__ZN3kbd13FetchKeyCodesERNS_8KeyBatchE(kbd::KeyBatch& batch);
std::int32_t __real__ZN3kbd16TranslateKeyDownEjjjPjS0_S0_(std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t*,
                                                          std::uint32_t*, std::uint32_t*);
std::int32_t __real__ZN3kbd14TranslateKeyUpEjjjPjS0_S0_(std::uint32_t, std::uint32_t, std::uint32_t,
                                                        std::uint32_t*, std::uint32_t*,
                                                        std::uint32_t*);
}

namespace {

using fuzz::Check;

// A fetched key, or an event, as three words.
struct Key {
    std::uint32_t vkey, scanCode, flags;
    bool operator==(const Key&) const = default;
};

Key KeyOfCode(std::uint8_t code)
{
    return {kbd::KeyNumberToVKey(kbd::kLayout, code), kbd::KeyNumberToScanCode(kbd::kLayout, code),
            (code & 0x80) ? 0u : KeyStateDownFlag};
}

// ---------------------------------------------------------------- the log
//
// An entry is a few words: the keys a fetch handed out and the events a
// translation gave are kept in one list beside the entries, and an entry
// names its stretch of it. Storage is kept from one input to the next:
// allocations and copies under AddressSanitizer cost more than the steps
// they record. The interrupt thread is a task of the simulated clock, run
// on the fuzzer's own thread while a step waits for it, so the log needs no
// lock.

// Where an entry's keys lie in the log's key list.
struct KeyRange {
    std::uint32_t first;
    std::uint32_t size;
};

struct Fetched {
    KeyRange keys;
    std::uint32_t count;  // as returned, which may be more than the keys kept
};
struct Translated {
    Key key;  // as passed
    bool down;
    KeyRange events;
};
struct Delivered {
    Key event;
};
struct Acknowledged {};
struct PowerNotified {};

using Entry = std::variant<Fetched, Translated, Delivered, Acknowledged, PowerNotified>;

struct Log {
    std::vector<Entry> entries;
    std::vector<Key> keys;

    void clear()
    {
        entries.clear();
        keys.clear();
    }
    void swap(Log& other)
    {
        entries.swap(other.entries);
        keys.swap(other.keys);
    }
    const Key* begin(KeyRange range) const { return keys.data() + range.first; }
    const Key* end(KeyRange range) const { return keys.data() + range.first + range.size; }
};

Log& TheLog()
{
    static Log* log = new Log;
    return *log;
}

void Record(const Entry& entry)
{
    TheLog().entries.push_back(entry);
}

// Keeps `count` keys, of which `at(i)` gives the i-th, and records the entry
// `make` builds around them.
template <typename At, typename Make>
void RecordWithKeys(std::uint32_t count, At at, Make make)
{
    Log& log = TheLog();
    KeyRange range{static_cast<std::uint32_t>(log.keys.size()), count};
    for (std::uint32_t i = 0; i < count; ++i)
        log.keys.push_back(at(i));
    log.entries.push_back(make(range));
}

// The entries so far, valid until the next call.
const Log& TakeLog()
{
    static Log* taken = new Log;
    taken->clear();
    taken->swap(TheLog());
    return *taken;
}

// The windowing subsystem's part: the characters of each event, asked for
// on the interrupt thread as the callback runs.
host::Windowing& TheWindowing()
{
    static host::Windowing* windowing = new host::Windowing{KeybdDriverVKeyToUnicode};
    return *windowing;
}

void CheckCharacters(const host::CharacterAnswer& answer)
{
    Check(answer.result == 0, "a well-formed character request refused");
    Check(answer.count <= answer.request.bufferSize, "more characters than the buffer holds");
    for (std::size_t i = answer.request.bufferSize; i < host::kOutputSlots; ++i)
        Check(answer.characters[i] == host::kUnwritten && answer.shiftStates[i] == host::kUnwritten,
              "a character written past the buffer");
}

// Whether the windowing subsystem asks for the characters of events: an
// input turns it on (see ChangeDevices), so that the inputs that do not pay
// nothing for it.
bool askForCharacters = false;

void Callback(std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags)
{
    Record(Delivered{{vkey, scanCode, flags}});
    if (!askForCharacters)
        return;
    if (std::optional<host::CharacterAnswer> answer =
            host::TakeKeyEvent(TheWindowing(), vkey, flags))
        CheckCharacters(*answer);
}

// ---------------------------------------------------------------- wrappers

// Every slot of a translation's arrays before the call: a value no event
// word, scan code or flag takes.
constexpr std::uint32_t kSentinel = 0x5EC7E7ED;
constexpr std::uint32_t kSlots = kbd::kKeyEventListSize;
constexpr std::array<std::uint32_t, kSlots> kSentinels = [] {
    std::array<std::uint32_t, kSlots> slots{};
    slots.fill(kSentinel);
    return slots;
}();

// Whether the slots from `first` on still hold the sentinel.
bool UnwrittenFrom(const std::uint32_t* slots, std::uint32_t first)
{
    return std::memcmp(slots + first, kSentinels.data() + first,
                       (kSlots - first) * sizeof(std::uint32_t)) == 0;
}

// One translation into arrays of exactly the caller's 16 slots, every slot
// holding a sentinel: a slot written at or past the count shows, and a write
// past the arrays stops AddressSanitizer. The arrays are made once.
std::int32_t TranslateGuarded(bool down, std::uint32_t vkey, std::uint32_t scanCode,
                              std::uint32_t flags, std::uint32_t* vkeys, std::uint32_t* scanCodes,
                              std::uint32_t* stateFlags)
{
    static std::uint32_t* v = new std::uint32_t[kSlots];
    static std::uint32_t* s = new std::uint32_t[kSlots];
    static std::uint32_t* f = new std::uint32_t[kSlots];
    for (std::uint32_t* slots : {v, s, f})
        std::memcpy(slots, kSentinels.data(), sizeof kSentinels);

    std::int32_t count =
        down ? __real__ZN3kbd16TranslateKeyDownEjjjPjS0_S0_(vkey, scanCode, flags, v, s, f)
             : __real__ZN3kbd14TranslateKeyUpEjjjPjS0_S0_(vkey, scanCode, flags, v, s, f);
    std::int32_t limit =
        static_cast<std::int32_t>(down ? kbd::kMaxKeyDownEvents : kbd::kMaxKeyUpEvents);
    Check(count >= 0 && count <= limit,
          down ? "a key-down gave more than 5 events" : "a key-up gave more than 3 events");
    const auto unwritten = static_cast<std::uint32_t>(count);
    Check(UnwrittenFrom(v, unwritten) && UnwrittenFrom(s, unwritten) && UnwrittenFrom(f, unwritten),
          "a translation wrote past its events");

    for (std::int32_t i = 0; i < count; ++i) {
        vkeys[i] = v[i];
        scanCodes[i] = s[i];
        stateFlags[i] = f[i];
    }
    RecordWithKeys(
        static_cast<std::uint32_t>(count),
        [](std::uint32_t i) {
            return Key{v[i], s[i], f[i]};
        },
        [&](KeyRange events) {
            return Translated{{vkey, scanCode, flags}, down, events};
        });
    return count;
}

}  // namespace

extern "C" std::uint32_t __wrap__ZN3kbd13FetchKeyCodesERNS_8KeyBatchE(kbd::KeyBatch& batch)
{
    std::uint32_t count = __real__ZN3kbd13FetchKeyCodesERNS_8KeyBatchE(batch);
    // Keys past the batch's end are counted but not kept, so that the check
    // on the count still sees them.
    RecordWithKeys(
        std::min(count, kbd::kKeyBatchSize),
        [&batch](std::uint32_t i) {
            return Key{batch.vkeys[i], batch.scanCodes[i], batch.stateFlags[i]};
        },
        [count](KeyRange keys) {
            return Fetched{keys, count};
        });
    return count;
}

extern "C" void __wrap__ZN8platform20AcknowledgeInterruptEj(std::uint32_t sysIntr)
{
    Record(Acknowledged{});
    __real__ZN8platform20AcknowledgeInterruptEj(sysIntr);
}

extern "C" std::int32_t __wrap__ZN3kbd16TranslateKeyDownEjjjPjS0_S0_(
    std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags, std::uint32_t* vkeys,
    std::uint32_t* scanCodes, std::uint32_t* stateFlags)
{
    return TranslateGuarded(true, vkey, scanCode, flags, vkeys, scanCodes, stateFlags);
}

extern "C" std::int32_t __wrap__ZN3kbd14TranslateKeyUpEjjjPjS0_S0_(
    std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags, std::uint32_t* vkeys,
    std::uint32_t* scanCodes, std::uint32_t* stateFlags)
{
    return TranslateGuarded(false, vkey, scanCode, flags, vkeys, scanCodes, stateFlags);
}

namespace {

// ---------------------------------------------------------------- checking

// Keys in order, taken from the front; the storage stays for the next input.
class KeyQueue {
public:
    void clear()
    {
        keys_.clear();
        head_ = 0;
    }
    void push_back(const Key& key) { keys_.push_back(key); }
    void assign(const Key* begin, const Key* end)
    {
        clear();
        keys_.insert(keys_.end(), begin, end);
    }
    bool empty() const { return head_ == keys_.size(); }
    const Key& front() const { return keys_[head_]; }
    void pop_front()
    {
        if (++head_ == keys_.size())
            clear();
    }

private:
    std::vector<Key> keys_;
    std::size_t head_ = 0;  // keys before it are taken
};

// What the log must look like, read entry by entry.
class Checker {
public:
    // A fresh input: nothing queued, nothing due.
    void Reset()
    {
        queued_.clear();
        batch_.clear();
        eventsDue_.clear();
        inBatch_ = false;
        repeating_ = false;
        repeatKey_ = {};
        fetches_ = 0;
    }

    void Queued(const std::vector<std::uint8_t>& codes)
    {
        for (std::uint8_t code : codes)
            queued_.push_back(KeyOfCode(code));
    }

    void Read(const Log& log)
    {
        log_ = &log;
        for (const Entry& entry : log.entries)
            std::visit([this](const auto& e) { On(e); }, entry);
        log_ = nullptr;
    }

    std::uint32_t fetches() const { return fetches_; }

    // Between steps the thread is idle: every fetch acknowledged, every
    // event delivered.
    void CheckIdle() const
    {
        Check(!inBatch_, "a fetch was not acknowledged");
        Check(eventsDue_.empty(), "events of a translation did not reach the callback");
    }

private:
    void On(const Fetched& fetched)
    {
        CheckIdle();
        Check(fetched.count <= kbd::kKeyBatchSize, "a fetch handed out more than 16 keys");
        for (const Key* key = log_->begin(fetched.keys); key != log_->end(fetched.keys); ++key) {
            // Codes may have been dropped on the way, never made up or
            // reordered.
            while (!queued_.empty() && !(queued_.front() == *key))
                queued_.pop_front();
            Check(!queued_.empty(), "a fetched key was never queued, or came twice");
            queued_.pop_front();
        }
        batch_.assign(log_->begin(fetched.keys), log_->end(fetched.keys));
        inBatch_ = true;
        ++fetches_;
    }

    void On(const Translated& translated)
    {
        Check(eventsDue_.empty(), "a translation began before the last one's events were out");
        if (inBatch_) {
            Check(!batch_.empty(), "more translations than fetched keys");
            Check(batch_.front() == translated.key, "a key translated other than fetched");
            Check(translated.down == ((batch_.front().flags & KeyStateDownFlag) != 0),
                  "a press translated as a release, or the reverse");
            batch_.pop_front();
            repeating_ = translated.down;
            if (translated.down)
                repeatKey_ = translated.key;
        } else {
            Check(translated.down, "a release translated outside a fetch");
            Check(repeating_, "a repeat after a release or a power notification");
            Check(translated.key == repeatKey_, "a repeat of another key than the last pressed");
        }
        eventsDue_.assign(log_->begin(translated.events), log_->end(translated.events));
    }

    void On(const Delivered& delivered)
    {
        const Key& event = delivered.event;
        Check((event.vkey & ~(kMadeUpMark | kSpecialKeyMark | 0xFF)) == 0,
              "an event word with bits beside the virtual key and the marks");
        Check(event.flags == KeyStateDownFlag || event.flags == 0,
              "an event with flags beside the down flag");
        Check(
            event.scanCode == 0 || event.scanCode == kbd::VKeyToScanCode(kbd::kLayout, event.vkey),
            "an event with a scan code other than its virtual key's");
        Check(!eventsDue_.empty(), "an event that no translation gave");
        Check(eventsDue_.front() == delivered.event, "an event other than translated");
        eventsDue_.pop_front();
    }

    void On(const Acknowledged&)
    {
        Check(inBatch_, "an acknowledgement without a fetch");
        Check(batch_.empty(), "acknowledged before every fetched key was translated");
        Check(eventsDue_.empty(), "acknowledged before the last event was delivered");
        inBatch_ = false;
    }

    void On(const PowerNotified&)
    {
        CheckIdle();
        repeating_ = false;
    }

    const Log* log_ = nullptr;  // the log being read: its keys
    KeyQueue queued_;
    KeyQueue batch_;
    KeyQueue eventsDue_;
    bool inBatch_ = false;
    bool repeating_ = false;
    Key repeatKey_{};
    std::uint32_t fetches_ = 0;
};

// Every field of the translation record holds one of the values it can take.
void CheckTranslationState()
{
    const kbd::TranslationState& t = kbd::translation;
    auto flag = [](std::uint32_t value) { return value == 0 || value == 1; };
    auto oneOf = [](std::uint32_t value, std::initializer_list<std::uint32_t> values) {
        for (std::uint32_t v : values) {
            if (value == v)
                return true;
        }
        return false;
    };
    const std::uint32_t caps = kSpecialKeyMark | VK_CAPITAL;
    auto bothFlags = [&flag](const kbd::SidePair& pair) {
        return flag(pair[kbd::Side::Left]) && flag(pair[kbd::Side::Right]);
    };
    bool flags = bothFlags(t.shiftHeld) && bothFlags(t.ctrlHeld) && bothFlags(t.altHeld) &&
                 bothFlags(t.altReported) && flag(t.altRestored) && flag(t.altGrLock.load()) &&
                 flag(t.lockSetByPress) && flag(t.lockOneShot) && flag(t.lockKeyHeld) &&
                 flag(t.numOverlay.load()) && flag(t.overlayKeyHeld) && flag(t.capsLockOn) &&
                 flag(t.utilityKeyWoke);
    for (std::uint32_t held : t.chordKeyHeld)
        flags = flags && flag(held);
    Check(flags, "a translation flag other than 0 or 1");
    Check(oneOf(t.shiftSent[kbd::Side::Left], {0, kSpecialKeyMark | VK_LSHIFT, caps, VK_LSHIFT}) &&
              oneOf(t.shiftSent[kbd::Side::Right],
                    {0, kSpecialKeyMark | VK_RSHIFT, caps, VK_RSHIFT}) &&
              oneOf(t.backSent, {0, VK_BACK, VK_DELETE}) &&
              oneOf(t.arrowSent[0], {0, VK_LEFT, VK_HOME}) &&
              oneOf(t.arrowSent[1], {0, VK_UP, VK_PRIOR}) &&
              oneOf(t.arrowSent[2], {0, VK_RIGHT, VK_END}) &&
              oneOf(t.arrowSent[3], {0, VK_DOWN, VK_NEXT}),
          "a sent field holding what no press delivers");
    for (std::uint32_t i = 0; i < kbd::kDisplayAdjustKeyCount; ++i)
        Check(oneOf(t.adjustKeySent[i], {0, kbd::kLayout.displayAdjustVKeys[i]}),
              "a display-adjust key recorded as another key");
    kbd::PowerOnCodes pending = kbd::UnpackPowerOnCodes(kbd::link.powerOnCodes.load());
    Check(pending.count <= kbd::kKeyBatchSize, "more codes pending than fit");
    Check(!pending.copying, "a fetch left the power-on codes claimed");
}

// Between steps no frame is in progress, and the driver never wrote to the
// port while it had no room or the controller was busy.
void CheckLinkAtRest()
{
    Check(!host::TheHandheld().controller.Selected(), "the chip select left low");
    Check(host::TheHandheld().controller.WritesOutOfTurn() == 0, "a byte written out of turn");
    Check(host::TheHandheld().StrayAccesses() == 0, "a register access where there is none");
}

// ---------------------------------------------------------------- steps

constexpr std::size_t kLargestBatch = 40;  // more than one fetch holds
constexpr std::uint64_t kLongestPause = 2000;

// Where a step's codes are kept: made once, as allocations under
// AddressSanitizer cost more than the steps.
std::vector<std::uint8_t>& StepCodes()
{
    static auto* codes = new std::vector<std::uint8_t>(kLargestBatch);
    return *codes;
}

class Handheld {
public:
    Handheld(FuzzedDataProvider& input, Checker& checker) : input_(input), checker_(checker)
    {
        checker_.Reset();
    }

    void Step()
    {
        switch (input_.ConsumeIntegralInRange(0, 11)) {
            case 0:
                Interrupt(Codes(0));
                break;
            case 1:
                Queue(Codes(1));
                break;
            case 2:
                Interrupt(CodesOf({}));
                break;
            case 3: {
                std::uint8_t key = input_.ConsumeIntegralInRange<std::uint8_t>(0, 127);
                Interrupt(CodesOf({key}));
                Interrupt(CodesOf({static_cast<std::uint8_t>(key | 0x80)}));
                break;
            }
            case 4:
                host::AdvanceTime(input_.ConsumeIntegralInRange<std::uint64_t>(0, kLongestPause));
                break;
            case 5:
            case 6:
                PowerHandler(input_.ConsumeBool() ? 1 : 0);
                break;
            case 7:
                host::SetFault(&host::Faults::spiFailures,
                               input_.ConsumeIntegralInRange<std::uint32_t>(0, 3));
                break;
            case 8:
                LinkFault();
                break;
            case 9:
                host::SetFault(&host::Faults::announcedCount,
                               input_.ConsumeIntegralInRange(-1, 255));
                break;
            case 10:
                SetMode();
                break;
            default:
                ChangeDevices();
                break;
        }
        checker_.Read(TakeLog());
        checker_.CheckIdle();
        CheckTranslationState();
        CheckLinkAtRest();
    }

private:
    // A step's codes, read from the input into storage kept from step to
    // step and input to input, valid until the next step's.
    const std::vector<std::uint8_t>& Codes(std::size_t least)
    {
        std::size_t n = input_.ConsumeIntegralInRange(least, kLargestBatch);
        codes_.resize(n);
        codes_.resize(input_.ConsumeData(codes_.data(), n));
        return codes_;
    }

    const std::vector<std::uint8_t>& CodesOf(std::initializer_list<std::uint8_t> codes)
    {
        codes_.assign(codes);
        return codes_;
    }

    // The settings are passed in a block of their own, made once: this file
    // is not instrumented, so an array on its stack would have no red zone
    // to stop the driver reading past it.
    void SetMode()
    {
        static auto* settings = new std::int32_t[2];
        settings[0] = input_.ConsumeIntegral<std::int32_t>();
        settings[1] = input_.ConsumeIntegralInRange(-2, 40);
        KeybdDriverSetMode(0, 1, settings);
    }

    void Queue(const std::vector<std::uint8_t>& codes)
    {
        host::TheHandheld().controller.Queue(codes);
        checker_.Queued(codes);
    }

    // The interrupt is raised with the thread idle, so it is fetched at once.
    void Interrupt(const std::vector<std::uint8_t>& codes)
    {
        Queue(codes);
        checker_.Read(TakeLog());
        std::uint32_t before = checker_.fetches();
        host::RaiseInterrupt(host::kKeyboardInterrupt);
        host::WaitUntilIdle();
        checker_.Read(TakeLog());
        Check(checker_.fetches() > before, "a raised interrupt was never fetched");
    }

    // A fault that stalls the link: mostly not set, or cleared again, as
    // each stall costs a power-on a full poll of the port (see PowerHandler).
    bool Stall()
    {
        bool on = input_.ConsumeIntegralInRange(0, 7) == 0;
        stalled_ = stalled_ || on;
        return on;
    }

    void LinkFault()
    {
        switch (input_.ConsumeIntegralInRange(0, 6)) {
            case 0:
                host::SetFault(&host::Faults::busyStuck, Stall());
                break;
            case 1:
                host::SetFault(&host::Faults::busyStuckAfterBytes,
                               Stall() ? input_.ConsumeIntegralInRange(0, 20) : -1);
                break;
            case 2:
                host::SetFault(&host::Faults::clockStopped, Stall());
                break;
            case 3:
                host::SetFault(&host::Faults::bytesUntilLost,
                               Stall() ? input_.ConsumeIntegralInRange<std::uint32_t>(1, 20) : 0);
                break;
            case 4:
                host::SetFault(&host::Faults::transmitFull, Stall());
                break;
            case 5:
                host::SetFault(&host::Faults::receiveNoise, Stall());
                break;
            default:
                host::TheHandheld().controller.LeaveInReceiveFifo(Codes(0));
                break;
        }
    }

    // A power-on that meets the link stalled polls the port a hundred
    // thousand times before it gives up. The first in an input takes that
    // path; later ones would take it again at the same cost and find nothing
    // new, so the stalling faults are cleared before them. (A lost byte may
    // not strike in the first power-on after it is set; it is cleared all
    // the same.)
    void PowerHandler(std::uint32_t off)
    {
        if (stalled_ && off == 0 && stalledPowerOnRan_)
            ClearStalls();
        if (stalled_ && off == 0)
            stalledPowerOnRan_ = true;
        Record(PowerNotified{});
        KeybdDriverPowerHandler(off);
    }

    void ClearStalls()
    {
        stalled_ = false;
        host::SetFault(&host::Faults::busyStuck, false);
        host::SetFault(&host::Faults::busyStuckAfterBytes, -1);
        host::SetFault(&host::Faults::clockStopped, false);
        host::SetFault(&host::Faults::bytesUntilLost, 0u);
        host::SetFault(&host::Faults::transmitFull, false);
        host::SetFault(&host::Faults::receiveNoise, false);
    }

    void ChangeDevices()
    {
        switch (input_.ConsumeIntegralInRange(0, 10)) {
            case 0:
                host::TheHandheld().utility.SetPresent(input_.ConsumeBool());
                break;
            case 1:
                host::TheHandheld().display.SetPowerState(
                    input_.ConsumeIntegralInRange<std::uint32_t>(0, 5));
                break;
            case 2:
                host::SetFault(&host::Faults::displayFails, input_.ConsumeBool());
                break;
            case 3:
                host::TheHandheld().remoteAccess.SetActiveConnections(
                    input_.ConsumeIntegralInRange<std::uint32_t>(0, 2));
                break;
            case 4:
                host::TheHandheld().windows.SetQzutilPresent(input_.ConsumeBool());
                break;
            case 5:
                host::TheHandheld().sharedPage.Write32(
                    kbd::kSharedChordWindow,
                    input_.ConsumeBool() ? 0 : input_.ConsumeIntegral<std::uint32_t>());
                break;
            case 6:
                host::TheHandheld().sharedPage.Write16(kbd::kSharedKeyboardSetting,
                                                       input_.ConsumeIntegral<std::uint16_t>());
                break;
            case 7:
                host::TheHandheld().display.SetSetting(input_.ConsumeIntegralInRange(1, 2),
                                                       input_.ConsumeIntegral<std::int32_t>());
                break;
            case 8:
                host::TheHandheld().registry.SetDword(
                    platform::RegistryRoot::CurrentUser, host::handheld::kLetterSwitchKey,
                    host::handheld::kLetterSwitchValue, input_.ConsumeIntegralInRange(0, 2));
                break;
            case 9:
                host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::CurrentUser,
                                                         host::handheld::kLetterSwitchKey,
                                                         host::handheld::kLetterSwitchValue);
                break;
            default:
                askForCharacters = input_.ConsumeBool();
                break;
        }
    }

    FuzzedDataProvider& input_;
    Checker& checker_;
    std::vector<std::uint8_t>& codes_ = StepCodes();
    bool stalled_ = false;            // a fault that stalls the link for good may be set
    bool stalledPowerOnRan_ = false;  // a power-on has met such a fault in this input
};

// The driver as at load, but running; the handheld at its defaults.
void ResetDriver()
{
    host::ResetEmulation();
    kbd::test::ResetDriverState(kbd::test::StartUp::Keep);
    TheWindowing() = host::Windowing{KeybdDriverVKeyToUnicode};
    askForCharacters = false;
    TakeLog();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host::ResetEmulation();
    host::SetTracing(false);  // the log above is all this fuzzer reads
    Check(KeybdDriverInitializeEx(Callback) == 1, "the driver did not start");
    host::WaitUntilIdle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResetDriver();
    FuzzedDataProvider input(data, size);
    static Checker* checker = new Checker;
    Handheld handheld(input, *checker);
    while (input.remaining_bytes() > 0)
        handheld.Step();
    // What the input made is freed within it: libFuzzer takes an input that
    // leaves more allocated than it freed for a possible leak, and runs it
    // again to find out.
    ResetDriver();
    return 0;
}
