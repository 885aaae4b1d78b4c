// The driver against the real clock: how long a key takes from the
// controller's interrupt to the callback, beside a bare round trip through the
// same emulation; how often the interrupt thread wakes with no key held; and
// how closely auto-repeat keeps its period.
//
// The driver is started once, with its interrupt thread, for the whole run.
// The benchmarks run in the order they are registered: the idle count comes
// last, after a held key was released.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/core.h"
#include "host/host.h"
#include "host/trace.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

extern "C" std::int32_t KeybdDriverInitializeEx(KeyEventCallback callback);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint8_t kPressA = 49;
constexpr std::uint8_t kReleaseA = 49 | 0x80;
constexpr std::uint32_t kStartUpVirtualKey = 0x10000;

// Each sample is a key event; between samples both threads sleep, as they
// do between a typist's key strokes.
constexpr std::int64_t kLatencySamples = 2000;
constexpr auto kPauseBetweenSamples = 1ms;
constexpr auto kIdleSpan = 5s;
constexpr auto kRepeatSpan = 2s;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------- the callback's log

// Written by the interrupt thread only, read by the main thread once the
// driver is idle again (the emulation's lock orders the two).
struct CallbackLog {
    static constexpr std::uint32_t kCapacity = 4096;
    std::array<std::int64_t, kCapacity> stamps{};
    std::array<std::uint32_t, kCapacity> flags{};
    std::atomic<std::uint32_t> count{0};
};
CallbackLog callbacks;

void OnKeyEvent(std::uint32_t virtualKey, std::uint32_t, std::uint32_t keyStateFlags)
{
    std::int64_t now = NowNs();
    if (virtualKey == kStartUpVirtualKey)
        return;
    std::uint32_t i = callbacks.count.load(std::memory_order_relaxed);
    if (i < CallbackLog::kCapacity) {
        callbacks.stamps[i] = now;
        callbacks.flags[i] = keyStateFlags;
    }
    callbacks.count.store(i + 1, std::memory_order_relaxed);
}

bool StartDriver()
{
    host::SetClockMode(host::ClockMode::Real);
    host::SetTraceListener([](const host::TraceRecord&) {});
    bool started = KeybdDriverInitializeEx(OnKeyEvent) == 1;
    host::WaitUntilIdle();
    return started;
}

// ---------------------------------------------------------------- statistics

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// ---------------------------------------------------------------- latency

// The same emulation with no driver work: an event set on this thread, a
// thread started through the platform woken from its wait.
struct BareWaiter {
    platform::Handle event = nullptr;
    std::int64_t wokenAt = 0;  // written by the waiter, read when it is idle again
};
BareWaiter bare;

std::uint32_t WaitForever(void*)
{
    for (;;) {
        platform::WaitForEvent(bare.event, platform::kWaitForever);
        bare.wokenAt = NowNs();
    }
}

bool StartBareWaiter()
{
    bare.event = platform::CreateEventObject(false, false, nullptr);
    if (bare.event == nullptr || platform::StartThread(WaitForever, nullptr) == nullptr)
        return false;
    host::WaitUntilIdle();
    return true;
}

// From raising the keyboard interrupt with a code queued to the callback
// receiving its event, in nanoseconds; 0 when no event came.
std::int64_t KeyLatency(std::uint8_t code)
{
    host::TheHandheld().controller.Queue({code});
    callbacks.count.store(0, std::memory_order_relaxed);
    std::int64_t raised = NowNs();
    host::RaiseInterrupt(host::kKeyboardInterrupt);
    host::WaitUntilIdle();
    if (callbacks.count.load(std::memory_order_relaxed) == 0)
        return 0;
    return callbacks.stamps[0] - raised;
}

std::int64_t BareLatency()
{
    std::int64_t set = NowNs();
    platform::SetEventObject(bare.event);
    host::WaitUntilIdle();
    return bare.wokenAt - set;
}

// Presses and releases of A in turn, each followed by a bare round trip, so
// that the two see the same load on a shared machine. The benchmark's own
// time is the driver's.
void BM_InterruptToCallback(benchmark::State& state)
{
    if (bare.event == nullptr && !StartBareWaiter()) {
        state.SkipWithError("the emulation could not start the waiting thread");
        return;
    }
    std::vector<double> driverUs;
    std::vector<double> bareUs;
    bool press = true;
    for (auto _ : state) {
        std::this_thread::sleep_for(kPauseBetweenSamples);
        std::int64_t ns = KeyLatency(press ? kPressA : kReleaseA);
        if (ns == 0) {
            state.SkipWithError("the interrupt delivered no event");
            return;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        driverUs.push_back(static_cast<double>(ns) / 1e3);
        press = !press;

        std::this_thread::sleep_for(kPauseBetweenSamples);
        bareUs.push_back(static_cast<double>(BareLatency()) / 1e3);
    }
    state.counters["median_us"] = Percentile(driverUs, 0.5);
    state.counters["p99_us"] = Percentile(driverUs, 0.99);
    state.counters["bare_median_us"] = Percentile(bareUs, 0.5);
    state.counters["bare_p99_us"] = Percentile(bareUs, 0.99);
    state.counters["samples"] = static_cast<double>(driverUs.size());
}
BENCHMARK(BM_InterruptToCallback)
    ->UseManualTime()
    ->Iterations(kLatencySamples)
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- auto-repeat

// Holds A through the initial delay and about two seconds of repeats; each
// period between two repeats is held against 1000 / repeatRate ms.
void BM_RepeatPeriod(benchmark::State& state)
{
    double delayMs = kbd::autoRepeat.initialDelay.load(std::memory_order_relaxed);
    double periodMs = 1000.0 / kbd::autoRepeat.repeatRate.load(std::memory_order_relaxed);
    // Released half a period after the last repeat that is counted.
    auto hold = std::chrono::duration<double, std::milli>(delayMs + periodMs / 2) + kRepeatSpan;
    for (auto _ : state) {
        callbacks.count.store(0, std::memory_order_relaxed);
        host::TheHandheld().controller.Queue({kPressA});
        host::RaiseInterrupt(host::kKeyboardInterrupt);
        std::this_thread::sleep_for(hold);
        host::TheHandheld().controller.Queue({kReleaseA});
        host::RaiseInterrupt(host::kKeyboardInterrupt);
        host::WaitUntilIdle();
    }

    // The presses: the first from the controller, the others repeats.
    std::vector<std::int64_t> presses;
    std::uint32_t count = std::min(callbacks.count.load(), CallbackLog::kCapacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (callbacks.flags[i] & KeyStateDownFlag)
            presses.push_back(callbacks.stamps[i]);
    }
    if (presses.size() < 3) {
        state.SkipWithError("the held key did not repeat");
        return;
    }
    std::vector<double> errors;
    for (std::size_t i = 2; i < presses.size(); ++i) {
        double period = static_cast<double>(presses[i] - presses[i - 1]) / 1e6;
        errors.push_back(std::abs(period - periodMs));
    }
    state.counters["median_error_ms"] = Percentile(errors, 0.5);
    state.counters["max_error_ms"] = Percentile(errors, 1.0);
    state.counters["delay_error_ms"] =
        std::abs(static_cast<double>(presses[1] - presses[0]) / 1e6 - delayMs);
    state.counters["periods"] = static_cast<double>(errors.size());
}
BENCHMARK(BM_RepeatPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- idle

// With no key held the interrupt thread waits without a time-out: over five
// seconds none of the platform's threads may return from a wait.
void BM_IdleWakeups(benchmark::State& state)
{
    std::uint64_t wakeups = 0;
    for (auto _ : state) {
        host::WaitUntilIdle();
        std::uint64_t before = host::DriverThreadWakeups();
        std::this_thread::sleep_for(kIdleSpan);
        wakeups += host::DriverThreadWakeups() - before;
    }
    state.counters["wakeups"] = static_cast<double>(wakeups);
    state.counters["seconds"] = std::chrono::duration<double>(kIdleSpan).count();
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!StartDriver()) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
