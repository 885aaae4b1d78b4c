// Long random sequences over every virtual key: presses, auto-repeats of the
// held keys, releases, and releases of keys that are not down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "host/host.h"
#include "tests/events/sequence.h"

namespace evtest {
namespace {

TEST_F(TranslationTest, RandomSequencesStayWithinTheEventLimits)
{
    std::mt19937 random(20240229);
    std::vector<std::uint32_t> held;

    for (int i = 0; i < 200000; ++i) {
        std::uint32_t choice = random() % 16;
        if (choice == 0) {
            // The device around the driver changes too.
            host::TheHandheld().display.SetPowerState(random() % 6);
            host::TheHandheld().remoteAccess.SetActiveConnections(random() % 2);
            host::TheHandheld().windows.SetQzutilPresent(random() % 2 == 0);
            host::TheHandheld().sharedPage.Write32(kSharedChordWindow,
                                                   random() % 2 == 0 ? 0 : 0x4321);
        } else if (choice <= 6 || held.empty()) {
            std::uint32_t key = random() % 256;
            if (std::find(held.begin(), held.end(), key) == held.end())
                held.push_back(key);
            Translate(Action::Down, key);  // a press, or a repeat of a held key
        } else if (choice <= 10) {
            Translate(Action::Down, held.back());  // the interrupt thread repeats the last key
        } else if (choice <= 14) {
            std::size_t which = random() % held.size();
            Translate(Action::Up, held[which]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
        } else {
            Translate(Action::Up, random() % 256);
        }
        host::TakeTrace();
        if (::testing::Test::HasFailure())
            FAIL() << "after " << i + 1 << " calls";
    }
}

}  // namespace
}  // namespace evtest
