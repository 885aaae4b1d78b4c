// Every context that runs driver code, at once. The interrupt thread
// translates a long stream of letter presses, auto-repeats and releases while
// windowing threads turn key events into characters (each with its own key
// state), a thread changes the auto-repeat settings and another sends power
// notifications. No lock is taken in the driver: under ThreadSanitizer this
// shows the sharing race-free, and in every build that no fed key is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "layouts/tables.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

namespace {

// Letter keys deliver one event per press, repeat and release, whatever else
// happens, so the events a stream must produce follow from its codes alone.
// clang-format off
constexpr std::uint8_t kLetterKeys[] = {
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42,  // Q W E R T Y U I O P
    49, 50, 51, 52, 53, 54, 55, 56, 57,      // A S D F G H J K L
    65, 66, 67, 68, 69, 70, 71,              // Z X C V B N M
};
// clang-format on
constexpr std::uint8_t kReleaseBit = 0x80;

constexpr int kBatches = 300;
constexpr std::size_t kMostKeysHeld = 3;
constexpr std::size_t kLargestBatch = 3;
constexpr std::uint64_t kLongestPause = 700;  // ms, beyond the longest initial delay
constexpr int kCharacterThreads = 3;

struct Event {
    std::uint32_t vkey, scanCode, flags;
};

struct Delivered {
    std::mutex lock;
    std::vector<Event> events;
};
Delivered delivered;

void Callback(std::uint32_t vkey, std::uint32_t scanCode, std::uint32_t flags)
{
    std::lock_guard<std::mutex> guard(delivered.lock);
    delivered.events.push_back({vkey, scanCode, flags});
}

std::vector<Event> TakeDelivered()
{
    std::lock_guard<std::mutex> guard(delivered.lock);
    std::vector<Event> events;
    events.swap(delivered.events);
    return events;
}

// A key press or release as fed to the controller.
struct Fed {
    std::uint32_t vkey;
    bool press;
};

std::uint32_t VKeyOf(std::uint8_t key)
{
    return kbd::KeyNumberToVKey(kbd::kLayout, key);
}

std::string Describe(const Event& event)
{
    return std::string(event.flags & KeyStateDownFlag ? "press " : "release ") +
           std::to_string(event.vkey);
}

// Every fed press and release must arrive, in the order fed, with its own
// scan code. Between them only auto-repeats may come: presses of the latest
// pressed key while no release has followed it. Returns what is wrong, or "".
std::string CheckStream(const std::vector<Fed>& fed, const std::vector<Event>& events)
{
    std::size_t next = 0;
    std::uint32_t repeating = 0;  // the key that may repeat; 0: none
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        bool press = event.flags == KeyStateDownFlag;
        if (!press && event.flags != 0)
            return "event " + std::to_string(i) + " has flags " + std::to_string(event.flags);
        if (event.scanCode != kbd::VKeyToScanCode(kbd::kLayout, event.vkey))
            return "event " + std::to_string(i) + " has a foreign scan code";
        if (next < fed.size() && fed[next].vkey == event.vkey && fed[next].press == press) {
            repeating = press ? event.vkey : 0;
            ++next;
            continue;
        }
        if (press && event.vkey == repeating)
            continue;
        return "event " + std::to_string(i) + " (" + Describe(event) + ") was never fed";
    }
    if (next != fed.size())
        return std::to_string(fed.size() - next) + " fed key events never arrived";
    return "";
}

// A windowing thread: its own key state and info block, events of every
// kind, until told to stop.
void TranslateCharacters(const std::atomic<bool>& running, std::atomic<int>& failures)
{
    // Letters, an accent, Alt+number, Shift, Ctrl and the letter-switch key.
    constexpr std::uint32_t kKeys[] = {'A',         VK_OEM_4,  'E',      VK_LMENU, '6',
                                       '5',         VK_LSHIFT, VK_OEM_1, 'Y',      VK_OEM_3,
                                       VK_LCONTROL, 'N',       VK_SPACE, VK_F20};
    std::array<std::uint8_t, kKeyStateArraySize> keyState{};
    ToUnicodeInfo info{};
    if (KeybdDriverInitStates(0, keyState.data(), &info) != 1)
        ++failures;
    while (running.load()) {
        for (std::uint32_t keyEvent : {KeyStateDownFlag, 0u}) {
            for (std::uint32_t vkey : kKeys) {
                std::uint32_t count = 0;
                std::uint32_t shiftStates[2] = {};
                std::uint32_t characters[2] = {};
                if (KeybdDriverVKeyToUnicode(vkey, keyEvent, keyState.data(), &info, 2, &count,
                                             shiftStates, characters) != 0 ||
                    count != 1)
                    ++failures;
            }
        }
    }
}

// Settings anywhere in and beyond their range, auto-repeat off included.
void ChangeSettings(const std::atomic<bool>& running, std::atomic<int>& failures)
{
    constexpr std::int32_t kSettings[][2] = {
        {250, 30}, {500, 20}, {1000, 2}, {0, 0}, {300, 7}, {-5, 1}, {2000, 31},
    };
    std::size_t i = 0;
    while (running.load()) {
        const std::int32_t* settings = kSettings[i++ % std::size(kSettings)];
        std::int32_t info[4] = {};
        if (KeybdDriverSetMode(0, 1, settings) != 1 || KeybdDriverGetInfo(0, 1, info) != 1)
            ++failures;
        std::this_thread::yield();
    }
}

// Power-off at any moment. A power-on reads the controller directly, so it
// runs between batches: the codes it would take are then already fetched,
// and a second power-on cannot drop codes that a first one collected.
void NotifyPower(const std::atomic<bool>& running, std::mutex& feeding)
{
    while (running.load()) {
        KeybdDriverPowerHandler(1);
        std::this_thread::yield();
        {
            std::lock_guard<std::mutex> guard(feeding);
            KeybdDriverPowerHandler(0);
        }
        std::this_thread::yield();
    }
}

// The next batch: presses of keys not held, releases of held ones.
std::vector<std::uint8_t> NextBatch(std::mt19937& random, std::vector<std::uint8_t>& held)
{
    std::vector<std::uint8_t> codes;
    std::size_t size = 1 + random() % kLargestBatch;
    while (codes.size() < size) {
        bool press = held.empty() || (held.size() < kMostKeysHeld && random() % 2 == 0);
        if (press) {
            std::uint8_t key = kLetterKeys[random() % std::size(kLetterKeys)];
            if (std::find(held.begin(), held.end(), key) != held.end())
                continue;
            held.push_back(key);
            codes.push_back(key);
        } else {
            std::size_t which = random() % held.size();
            codes.push_back(static_cast<std::uint8_t>(held[which] | kReleaseBit));
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
        }
    }
    return codes;
}

TEST(Concurrency, EveryContextAtOnceLosesNoKeyEvent)
{
    // The interrupt thread runs beside the others, not only while this one
    // waits for it.
    host::UseSystemThreads(true);
    host::ResetEmulation();
    ASSERT_EQ(KeybdDriverInitializeEx(Callback), 1);
    host::WaitUntilIdle();
    TakeDelivered();  // the start-up call

    std::atomic<bool> running{true};
    std::atomic<int> failures{0};
    std::mutex feeding;
    std::vector<std::thread> others;
    for (int i = 0; i < kCharacterThreads; ++i)
        others.emplace_back(TranslateCharacters, std::cref(running), std::ref(failures));
    others.emplace_back(ChangeSettings, std::cref(running), std::ref(failures));
    others.emplace_back(NotifyPower, std::cref(running), std::ref(feeding));

    std::mt19937 random(1729);
    std::vector<std::uint8_t> held;
    std::vector<Fed> fed;
    auto feed = [&](const std::vector<std::uint8_t>& codes) {
        std::lock_guard<std::mutex> guard(feeding);
        for (std::uint8_t code : codes)
            fed.push_back({VKeyOf(code & ~kReleaseBit), (code & kReleaseBit) == 0});
        host::TheHandheld().controller.Queue(codes);
        host::RaiseInterrupt(host::kKeyboardInterrupt);
        host::WaitUntilIdle();
    };
    for (int batch = 0; batch < kBatches; ++batch) {
        feed(NextBatch(random, held));
        host::AdvanceTime(random() % (kLongestPause + 1));  // auto-repeats, maybe
    }
    std::vector<std::uint8_t> releases;
    for (std::uint8_t key : held)
        releases.push_back(static_cast<std::uint8_t>(key | kReleaseBit));
    if (!releases.empty())
        feed(releases);

    running.store(false);
    for (std::thread& thread : others)
        thread.join();
    host::WaitUntilIdle();

    std::vector<Event> events = TakeDelivered();
    RecordProperty("fed", static_cast<int>(fed.size()));
    RecordProperty("delivered", static_cast<int>(events.size()));
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(CheckStream(fed, events), "");
}

}  // namespace
