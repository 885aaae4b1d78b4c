// Simulation: how many key events kbdsim delivers per second of the machine's
// time when it runs a long scenario in simulated time, start-up and library
// loading included, the JSON trace written to a file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Character keys of the Nordic keyboard that are neither dead keys nor keys
// with device actions of their own: the digit row, the three letter rows and
// Space.
// clang-format off
constexpr std::array<int, 45> kTypingKeys = {
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,  // 1 .. 0 +
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,  // q .. å
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60,  // a .. ö '
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,  // z .. ä
    116,                                          // Space
};
// clang-format on
constexpr int kLeftShift = 83;
constexpr int kScenarioSteps = 20000;

// A typist at work: words of taps with pauses between them, capitals with
// Shift held, and now and then a key held long enough to repeat. The same
// scenario every time.
std::string Scenario()
{
    std::mt19937 random(20240229);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto key = [&] { return kTypingKeys[random() % kTypingKeys.size()]; };

    std::string text;
    for (int step = 0; step < kScenarioSteps; ++step) {
        if (chance(1)) {
            int held = key();
            text += "press " + std::to_string(held) + "\nwait 1000\nrelease " +
                    std::to_string(held) + "\n";
        } else if (chance(8)) {
            text += "press " + std::to_string(kLeftShift) + "\ntap " + std::to_string(key()) +
                    "\nrelease " + std::to_string(kLeftShift) + "\n";
        } else {
            text += "tap";
            int letters = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < letters; ++i)
                text += " " + std::to_string(key());
            text += "\nwait " + std::to_string(80 + random() % 200) + "\n";
        }
    }
    return text;
}

// The key lines of a JSON trace, the start-up call's left out.
std::int64_t CountKeyEvents(const fs::path& trace)
{
    std::ifstream in(trace);
    std::string line;
    std::int64_t count = 0;
    while (std::getline(in, line)) {
        if (line.find("\"kind\": \"key\"") != std::string::npos &&
            line.find("\"vk\": 65536,") == std::string::npos)
            ++count;
    }
    return count;
}

void BM_KbdsimScenario(benchmark::State& state)
{
    fs::path dir = fs::temp_directory_path();
    std::string stem = "kbd_bench_" + std::to_string(getpid());
    fs::path script = dir / (stem + ".kbd");
    fs::path trace = dir / (stem + ".jsonl");
    std::ofstream(script) << Scenario();
    std::string command = std::string(KBDSIM_PATH) + " --layout nordic --json " + script.string() +
                          " > " + trace.string();

    std::int64_t events = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int status = std::system(command.c_str());
        std::chrono::duration<double> elapsed = Clock::now() - start;
        if (status != 0) {
            state.SkipWithError("kbdsim failed on the scenario");
            break;
        }
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        events = CountKeyEvents(trace);
    }
    fs::remove(script);
    fs::remove(trace);
    if (seconds > 0) {
        state.counters["key_events"] = static_cast<double>(events);
        state.counters["key_events_per_s"] =
            static_cast<double>(events) * static_cast<double>(state.iterations()) / seconds;
    }
}
BENCHMARK(BM_KbdsimScenario)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
