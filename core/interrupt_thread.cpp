// The interrupt thread: waits for the keyboard controller's interrupt, has
// every fetched key translated and delivered, and generates auto-repeat for
// the most recent key press.

#include <cstdint>

#include "core/core.h"
#include "events/events.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace kbd {
namespace {

using enum RepeatStateValue;

// The last wait the thread began: how long it was to last and the tick count
// just before it began. An interrupt without key codes resumes what is left.
struct WaitRecord {
    std::uint32_t timeout = platform::kWaitForever;
    std::uint32_t startTick = 0;
};

inline constexpr std::uint32_t kMillisecondsPerSecond = 1000;

std::uint32_t RemainingWait(const WaitRecord& last)
{
    std::uint32_t endTick = last.timeout + last.startTick;
    std::int32_t remaining = static_cast<std::int32_t>(endTick - platform::TickCount());
    return remaining > 0 ? static_cast<std::uint32_t>(remaining) : 0;
}

// repeatRate is passed in as it was read when the state was checked, so that
// a SetMode in between can never make it 0 here.
std::uint32_t WaitTimeFor(RepeatStateValue state, std::int32_t repeatRate, const WaitRecord& last)
{
    switch (state) {
        case RepeatDelay:
            return static_cast<std::uint32_t>(
                autoRepeat.initialDelay.load(std::memory_order_relaxed));
        case RepeatActive:
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(kMillisecondsPerSecond) /
                                              repeatRate);
        case RepeatResume:
            return RemainingWait(last);
        default:
            return platform::kWaitForever;
    }
}

// Moves a pending repeat on to `next`. The power handler may clear the state
// at any moment; a repeat it ended is never brought back.
bool MoveRepeatState(RepeatStateValue next)
{
    RepeatStateValue state = core.repeatState.load(std::memory_order_relaxed);
    while (state != RepeatIdle) {
        if (core.repeatState.compare_exchange_weak(state, next, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void DeliverEvents(std::int32_t count, const KeyEventList& events)
{
    for (std::int32_t k = 0; k < count; ++k)
        core.callback(events.vkeys[k], events.scanCodes[k], events.stateFlags[k]);
}

void RepeatKeyDown(KeyEventList& events)
{
    if (!MoveRepeatState(RepeatActive))
        return;
    const RepeatKey& key = core.repeatKey;
    std::int32_t count = TranslateKeyDown(key.vkey, key.scanCode, key.keyStateFlags, events.vkeys,
                                          events.scanCodes, events.stateFlags);
    DeliverEvents(count, events);
}

void HandleKey(const KeyBatch& batch, std::uint32_t i, KeyEventList& events)
{
    std::uint32_t vkey = batch.vkeys[i];
    std::uint32_t scanCode = batch.scanCodes[i];
    std::uint32_t flags = batch.stateFlags[i];
    std::int32_t count;

    if (flags & KeyStateDownFlag) {
        // The key is this thread's own; the state beside it tells nothing to
        // the power handler, which only clears it.
        core.repeatState.store(RepeatDelay, std::memory_order_relaxed);
        core.repeatKey = RepeatKey{vkey, scanCode, flags};
        count = TranslateKeyDown(vkey, scanCode, flags, events.vkeys, events.scanCodes,
                                 events.stateFlags);
    } else {
        // Any release ends auto-repeat, whichever key is repeating.
        core.repeatState.store(RepeatIdle, std::memory_order_relaxed);
        count = TranslateKeyUp(vkey, scanCode, flags, events.vkeys, events.scanCodes,
                               events.stateFlags);
    }
    DeliverEvents(count, events);
}

// An interrupt without key codes neither restarts nor extends a pending
// repeat: the next wait is only for what is left of the cut one.
void HandleInterrupt(KeyBatch& batch, KeyEventList& events)
{
    std::uint32_t count = FetchKeyCodes(batch);
    if (count == 0)
        MoveRepeatState(RepeatResume);
    for (std::uint32_t i = 0; i < count; ++i)
        HandleKey(batch, i, events);
    platform::AcknowledgeInterrupt(kKeyboardSysIntr);
}

}  // namespace

std::uint32_t InterruptThread(void*)
{
    platform::Handle wakeUp = platform::CreateEventObject(false, false, nullptr);
    if (wakeUp == nullptr)
        return 0;
    if (!platform::BindInterrupt(kKeyboardSysIntr, wakeUp))
        return 0;

    KeyBatch batch;
    KeyEventList events;
    WaitRecord last;

    for (;;) {
        RepeatStateValue state = core.repeatState.load(std::memory_order_relaxed);
        std::int32_t repeatRate = autoRepeat.repeatRate.load(std::memory_order_relaxed);
        if (repeatRate == 0) {
            state = RepeatIdle;
            core.repeatState.store(RepeatIdle, std::memory_order_relaxed);
        }

        std::uint32_t timeout = WaitTimeFor(state, repeatRate, last);
        last = WaitRecord{timeout, platform::TickCount()};

        // A failed wait is simply begun again; a resumed wait counts from the
        // start tick of the failed one.
        switch (platform::WaitForEvent(wakeUp, timeout)) {
            case platform::kWaitSignalled:
                HandleInterrupt(batch, events);
                break;
            case platform::kWaitTimedOut:
                RepeatKeyDown(events);
                break;
            default:
                break;
        }
    }
}

}  // namespace kbd
