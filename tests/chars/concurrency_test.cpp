// Several windowing threads translating at once, each with its own blocks,
// while the interrupt thread flips the AltGr lock and the numeric overlay.
// The dead-key state is shared by all of them; under ThreadSanitizer this
// shows that sharing it without a lock is free of data races.
#include <atomic>
#include <thread>
#include <vector>

#include "chars_fixture.h"

namespace kbd::test {
namespace {

// A little of everything: letters, an accent, Alt+number, Shift and the
// letter-switch key.
constexpr std::uint32_t kTyping[] = {
    'A',      VK_OEM_4, 'E',      VK_LMENU,       '6',      '5', VK_LSHIFT,
    VK_OEM_1, 'Y',      VK_OEM_3, VK_NUMPAD0 + 7, VK_OEM_2, 'N', VK_SPACE,
};

void TypeFor(int rounds, std::atomic<int>& failures)
{
    std::uint8_t keyState[kKeyStateArraySize] = {};
    ToUnicodeInfo info{};
    std::uint32_t count = 0;
    std::uint32_t shiftStates[2] = {};
    std::uint32_t characters[2] = {};
    for (int round = 0; round < rounds; ++round) {
        for (std::uint32_t event : {Down, Up}) {
            for (std::uint32_t vkey : kTyping) {
                if (KeybdDriverVKeyToUnicode(vkey, event, keyState, &info, 2, &count, shiftStates,
                                             characters) != 0)
                    ++failures;
            }
        }
    }
}

TEST_F(CharsTest, ConcurrentCallersShareTheAccentWithoutLocks)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::atomic<bool> typing{true};

    std::thread flipper([&typing] {
        std::uint32_t flip = 0;
        while (typing.load()) {
            translation.altGrLock.store(flip & 1, std::memory_order_relaxed);
            translation.numOverlay.store((flip >> 1) & 1, std::memory_order_relaxed);
            ++flip;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> typists;
    for (int i = 0; i < kThreads; ++i)
        typists.emplace_back(TypeFor, kRounds, std::ref(failures));
    for (std::thread& typist : typists)
        typist.join();
    typing.store(false);
    flipper.join();

    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace kbd::test
