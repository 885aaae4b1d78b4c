/*
 * Plays the windowing subsystem and the user's hands for one loaded driver. Run takes a command,
 * starts the driver first if the command needs it, dispatches to the matching Do and waits until
 * the host is idle. Key codes go to the emulated controller with an interrupt; the driver answers
 * through OnKeyEvent, and DeliverKeyEvent turns its events into trace lines and typed characters.
 * The windowing state and the typed text are shared with that callback under windowingLock_, while
 * the modes the driver reports are kept in atomics by Observe.
 */
#include "kbdsim/handheld/simulator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "host/handheld.h"
#include "host/host.h"
#include "host/trace.h"
#include "host/windowing.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace kbdsim {

namespace {

using host::handheld::kKeyNumberMask;
using host::handheld::kReleaseBit;

// The driver's event callback is a plain function with no context argument, so OnKeyEvent finds
// its simulator here. There is room for one Simulator at a time.
Simulator* activeSimulator = nullptr;

// Room beyond what the driver may write, in case a buggy one trusts a wrong
// block id.
constexpr std::size_t kInfoBlockWords = 8;
constexpr std::int32_t kUnwrittenWord = static_cast<std::int32_t>(host::kUnwritten);

// A wait that can be cut short passes in steps this long.
constexpr std::uint32_t kWaitStepMs = 20;

// Pass an empty `result` for an export that returns nothing. `error` has to be read by the caller
// right after the export returns, before anything else can change the last error code.
void TraceCall(const char* fn, std::optional<std::uint32_t> result, std::uint32_t error,
               std::optional<std::vector<std::int32_t>> words = std::nullopt,
               std::string asked = "")
{
    host::Trace(host::CallLine{fn, result, error, std::move(words), std::move(asked)});
}

// One batch: the controller takes the codes and raises its interrupt.
void DeliverBatch(const std::vector<std::uint8_t>& codes)
{
    // The codes are queued before the interrupt so that the driver finds them when it wakes.
    // Waiting for idle keeps batches apart: the next one is queued only once this one has been
    // dealt with.
    host::TheHandheld().controller.Queue(codes);
    host::RaiseInterrupt(host::kKeyboardInterrupt);
    host::WaitUntilIdle();
}

std::vector<std::uint8_t> ReleaseCodes(const std::vector<std::uint8_t>& keys)
{
    std::vector<std::uint8_t> codes;
    codes.reserve(keys.size());
    for (std::uint8_t key : keys)
        codes.push_back(static_cast<std::uint8_t>(key | kReleaseBit));
    return codes;
}

}  // namespace

Simulator::Simulator(const DriverLibrary& driver, TypedTextKept kept) : driver_(driver), kept_(kept)
{
    // Characters are asked of the driver under test, so this has to be set before the first key
    // event arrives.
    windowing_.toUnicode = driver_.vkeyToUnicode;
    activeSimulator = this;
}

Simulator::~Simulator()
{
    // A key event that comes after this is dropped by OnKeyEvent instead of reaching a destroyed
    // object.
    activeSimulator = nullptr;
}

std::vector<std::uint32_t> Simulator::TypedText() const
{
    std::lock_guard lock(windowingLock_);
    return typed_;
}

// Lists the keys in ascending order, whatever order they were pressed in. Keys and type commands
// keep held_ up to date; raw codes sent by CodesCommand do not change it.
std::vector<std::uint8_t> Simulator::HeldKeys() const
{
    std::vector<std::uint8_t> keys;
    for (std::size_t key = 0; key < held_.size(); ++key)
        if (held_[key])
            keys.push_back(static_cast<std::uint8_t>(key));
    return keys;
}

// Takes no lock, so it can run while windowingLock_ is held, as it is around the traces in
// DeliverKeyEvent. Relaxed order is enough because each mode is read on its own and guards no
// other data.
void Simulator::Observe(const host::TraceRecord& record)
{
    const auto* mode = std::get_if<host::ModeLine>(&record.body);
    if (mode == nullptr)
        return;
    switch (mode->id) {
        case host::handheld::kModeCapsLock:
            capsLock_.store(mode->on ? 1 : 0, std::memory_order_relaxed);
            break;
        case host::handheld::kModeAltGrLock:
            altGrLock_.store(mode->on ? 1 : 0, std::memory_order_relaxed);
            break;
        case host::handheld::kModeNumericOverlay:
            numericOverlay_.store(mode->on ? 1 : 0, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

namespace {

// Tells a mode that was reported off from one never reported: `never` gives nothing, 0 gives
// false, 1 gives true.
std::optional<bool> ReportedMode(const std::atomic<int>& mode, int never)
{
    int value = mode.load(std::memory_order_relaxed);
    return value == never ? std::nullopt : std::optional<bool>(value != 0);
}

}  // namespace

ReportedModes Simulator::Reported() const
{
    return {ReportedMode(capsLock_, kNeverReported), ReportedMode(altGrLock_, kNeverReported),
            ReportedMode(numericOverlay_, kNeverReported)};
}

std::uint32_t LetterSwitchNow()
{
    std::optional<std::vector<std::uint8_t>> data = host::TheHandheld().registry.Data(
        platform::RegistryRoot::CurrentUser, host::handheld::kLetterSwitchKey,
        host::handheld::kLetterSwitchValue);
    // As the driver reads it: at most four bytes, the first the lowest.
    std::uint32_t value = 0;
    constexpr std::size_t kWordBytes = 4;
    // Data of 0x01, 0x02 gives 0x0201; a fifth byte is ignored, and a missing value leaves 0.
    for (std::size_t i = 0; data && i < data->size() && i < kWordBytes; ++i)
        value |= static_cast<std::uint32_t>((*data)[i]) << (8 * i);
    return value;
}

// Caps lock is taken from the windowing model's toggle flag, not from the mode the driver
// reported. The other two modes come from the reports, and one never reported counts as off.
KeyboardState Simulator::State() const
{
    bool capsLock = false;
    {
        std::lock_guard lock(windowingLock_);
        capsLock = (windowing_.keyState[VK_CAPITAL] & KeyStateToggledFlag) != 0;
    }
    ReportedModes reported = Reported();
    return {LetterSwitchNow(), capsLock, reported.altGrLock.value_or(false),
            reported.numericOverlay.value_or(false), HeldKeys()};
}

std::vector<std::uint32_t> Simulator::CommandDelivered() const
{
    std::lock_guard lock(windowingLock_);
    return commandDelivered_;
}

// Returns what was typed since the last take. With Whole, typed_ stays complete and the mark moves
// to its end: after "ab" is taken the mark is 2, and typing "c" makes the next take return "c"
// alone. Otherwise the taken characters are discarded.
std::vector<std::uint32_t> Simulator::TakeTypedSinceMark()
{
    std::lock_guard lock(windowingLock_);
    std::vector<std::uint32_t> taken(typed_.begin() + static_cast<std::ptrdiff_t>(mark_),
                                     typed_.end());
    if (kept_ == TypedTextKept::Whole)
        mark_ = typed_.size();
    else
        typed_.clear();
    return taken;
}

// Codes queued without an interrupt do not need a running driver, so they can be left waiting
// before the start. Set lines and direct export calls do not force a start either, which lets a
// fault be in place when initialization runs. StartCommand is left out because its own Do calls
// Start; listing it would initialize twice.
bool StartsDriverFirst(const HandheldCommand& command)
{
    return std::holds_alternative<KeysCommand>(command) ||
           std::holds_alternative<TypeCommand>(command) ||
           (std::holds_alternative<CodesCommand>(command) &&
            std::get<CodesCommand>(command).raiseInterrupt) ||
           std::holds_alternative<InterruptCommand>(command) ||
           std::holds_alternative<WaitCommand>(command) ||
           std::holds_alternative<PowerCommand>(command);
}

void Simulator::Run(const HandheldCommand& command)
{
    {
        std::lock_guard lock(windowingLock_);
        // Cleared before a possible Start, so characters that arrive during the start count
        // towards this command.
        commandDelivered_.clear();
    }
    if (!started_ && StartsDriverFirst(command))
        Start();
    std::visit([this](const auto& c) { Do(c); }, command);
    // Some handlers, such as the one for InterruptCommand, return without waiting; this makes
    // their effects complete before the next command.
    host::WaitUntilIdle();
}

// ---------------------------------------------------------------- the windowing model
void Simulator::OnKeyEvent(std::uint32_t vk, std::uint32_t scan, std::uint32_t flags)
{
    if (activeSimulator != nullptr)
        activeSimulator->DeliverKeyEvent(vk, scan, flags);
}

void Simulator::DeliverKeyEvent(std::uint32_t vk, std::uint32_t scan, std::uint32_t flags)
{
    // Held from the key line to the character line, so that no other event delivered here can come
    // between the two or see the windowing state half changed.
    std::lock_guard lock(windowingLock_);
    host::Trace(host::KeyLine{vk, scan, flags});
    std::optional<host::CharacterAnswer> answer = host::TakeKeyEvent(windowing_, vk, flags);
    if (!answer)
        return;
    host::CharLine line = host::TraceLineOf(*answer);
    std::optional<std::uint32_t> character = host::TypedCharacter(line);
    if (character && kept_ != TypedTextKept::Nothing) {
        host::ShowTypedCharacter(typed_, *character);
        // If showing a character shortens typed_, the mark must not stay past its end, or
        // TakeTypedSinceMark would form an invalid range: with the mark at 3 and two characters
        // left, it becomes 2.
        mark_ = std::min(mark_, typed_.size());
    }
    // Recorded even when kept_ is Nothing, so CommandDelivered works without any typed text being
    // kept.
    if (character)
        commandDelivered_.push_back(*character);
    host::Trace(line);
}

// ---------------------------------------------------------------- start
void Simulator::Start()
{
    started_ = true;
    // Cleared first, so that a nonzero code read afterwards was set during this call and is not
    // left from an earlier one.
    platform::SetLastErrorCode(0);
    std::int32_t result = driver_.initializeEx(OnKeyEvent);
    std::uint32_t error = platform::LastErrorCode();
    TraceCall("KeybdDriverInitializeEx", static_cast<std::uint32_t>(result), error);
    host::WaitUntilIdle();
}

// Does not look at started_, so a second start command calls the driver's initialization again.
void Simulator::Do(const StartCommand&)
{
    Start();
}

// ---------------------------------------------------------------- the keyboard controller
void Simulator::Do(const KeysCommand& command)
{
    // Press and Release send all their keys in one batch, Tap sends two batches for each key. Keys
    // 5 and 6 pressed make one batch of two codes; tapped, they make four batches: 5 down, 5 up, 6
    // down, 6 up. Tap leaves held_ untouched.
    switch (command.action) {
        case KeysCommand::Action::Press:
            DeliverBatch(command.keys);
            for (std::uint8_t key : command.keys)
                held_[key & kKeyNumberMask] = true;
            break;
        case KeysCommand::Action::Release:
            DeliverBatch(ReleaseCodes(command.keys));
            for (std::uint8_t key : command.keys)
                held_[key & kKeyNumberMask] = false;
            break;
        case KeysCommand::Action::Tap:
            for (std::uint8_t key : command.keys) {
                DeliverBatch({key});
                DeliverBatch(ReleaseCodes({key}));
            }
            break;
    }
}

void Simulator::Do(const CodesCommand& command)
{
    // Without the interrupt the codes only wait in the controller, to be found when a later
    // command raises one.
    if (command.raiseInterrupt)
        DeliverBatch(command.codes);
    else
        host::TheHandheld().controller.Queue(command.codes);
}

void Simulator::Do(const InterruptCommand&)
{
    host::RaiseInterrupt(host::kKeyboardInterrupt);
}

// ---------------------------------------------------------------- time and power
void Simulator::Do(const WaitCommand& command)
{
    // With no stop flag the whole wait passes in one step.
    if (stopWait_ == nullptr) {
        host::AdvanceTime(command.ms);
        return;
    }
    std::uint32_t left = command.ms;
    // A wait of 50 ms passes as 20, 20 and 10. The flag is checked after each step, so at least
    // one step passes even if it was set beforehand.
    do {
        std::uint32_t step = std::min(left, kWaitStepMs);
        host::AdvanceTime(step);
        left -= step;
    } while (left > 0 && !stopWait_->load(std::memory_order_relaxed));
}

// ---------------------------------------------------------------- typing
// Each press and each release is a batch of its own, as tap makes them.
void Simulator::Move(std::uint8_t key, bool press)
{
    DeliverBatch({static_cast<std::uint8_t>(press ? key : key | kReleaseBit)});
    held_[key & kKeyNumberMask] = press;
}

void Simulator::Do(const TypeCommand& command)
{
    for (const auto& [key, press] : command.moves)
        Move(key, press);
}

void Simulator::Do(const PowerCommand& command)
{
    platform::SetLastErrorCode(0);
    driver_.powerHandler(command.off ? 1 : 0);
    // The power handler returns no result, so the trace gets none, and the text says which way the
    // power went.
    TraceCall("KeybdDriverPowerHandler", std::nullopt, platform::LastErrorCode(), std::nullopt,
              command.off ? "power off" : "power on");
}

// ---------------------------------------------------------------- calls of the exports
void Simulator::Do(const GetInfoCommand& command)
{
    std::array<std::int32_t, kInfoBlockWords> block;
    block.fill(kUnwrittenWord);

    platform::SetLastErrorCode(0);
    std::int32_t result =
        driver_.getInfo(0, command.id, command.nullBlock ? nullptr : block.data());
    std::uint32_t error = platform::LastErrorCode();

    std::optional<std::vector<std::int32_t>> words;
    if (result == 1) {
        std::size_t written = block.size();
        // Trims the words the driver left alone from the end: with three of the eight written,
        // three are traced. An unwritten word that lies before a written one stays in the list.
        // With a null block nothing is written, so a result of 1 gives an empty list.
        while (written > 0 && block[written - 1] == kUnwrittenWord)
            --written;
        words.emplace(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(written));
    }
    TraceCall("KeybdDriverGetInfo", static_cast<std::uint32_t>(result), error, std::move(words));
}

void Simulator::Do(const SetModeCommand& command)
{
    // The driver gets a pointer to this copy, so anything it writes there does not reach the
    // command. Without settings it gets null instead.
    std::array<std::int32_t, 2> settings{};
    if (command.settings)
        settings = *command.settings;

    platform::SetLastErrorCode(0);
    std::int32_t result =
        driver_.setMode(0, command.id, command.settings ? settings.data() : nullptr);
    TraceCall("KeybdDriverSetMode", static_cast<std::uint32_t>(result), platform::LastErrorCode());
}

void Simulator::Do(const InitStatesCommand& command)
{
    std::lock_guard lock(windowingLock_);
    platform::SetLastErrorCode(0);
    // The driver is handed the windowing model's own key states and info, so what it writes
    // becomes the state later key events are judged by; hence the lock.
    std::int32_t result = driver_.initStates(0, windowing_.keyState.data(),
                                             command.nullInfo ? nullptr : &windowing_.info);
    TraceCall("KeybdDriverInitStates", static_cast<std::uint32_t>(result),
              platform::LastErrorCode());
}

void Simulator::Do(const ToUnicodeCommand& command)
{
    std::lock_guard lock(windowingLock_);
    // The answer is traced only; it is not added to the typed text or to what CommandDelivered
    // returns.
    host::Trace(host::TraceLineOf(host::RequestCharacter(windowing_, command.request)));
}

// ---------------------------------------------------------------- set-up
void Simulator::Do(const SetCommand& command)
{
    // The command carries the function that gives it its effect; with none, the set line changes
    // nothing.
    if (command.apply != nullptr)
        command.apply(command);
}

}  // namespace kbdsim
