// Simulation: how many key events kbdsim delivers per second of the machine's
// time when it runs a long scenario in simulated time, start-up and library
// loading included, the JSON trace written to a file; how its time and
// memory grow with the length of a script of random commands; and one type
// line of 2 million characters beside the same text in short lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

    // The rate is the fastest run's: on a shared machine the others measure
    // the neighbours too.
    std::int64_t events = 0;
    double fastest = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int status = std::system(command.c_str());
        std::chrono::duration<double> elapsed = Clock::now() - start;
        if (status != 0) {
            state.SkipWithError("kbdsim failed on the scenario");
            break;
        }
        state.SetIterationTime(elapsed.count());
        if (fastest == 0 || elapsed.count() < fastest)
            fastest = elapsed.count();
        events = CountKeyEvents(trace);
    }
    fs::remove(script);
    fs::remove(trace);
    if (fastest > 0) {
        state.counters["key_events"] = static_cast<double>(events);
        state.counters["key_events_per_s"] = static_cast<double>(events) / fastest;
    }
}
BENCHMARK(BM_KbdsimScenario)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- scaling

// One random command of any kind a script may hold, faults and start-up
// settings aside (they would only end the run early), with random arguments.
std::string RandomCommand(std::mt19937& random)
{
    auto below = [&](std::uint32_t n) { return std::to_string(random() % n); };
    auto list = [&](std::uint32_t most, std::uint32_t range) {
        std::string words;
        for (std::uint32_t i = 0, n = 1 + random() % most; i < n; ++i)
            words += " " + below(range);
        return words;
    };
    switch (random() % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
            return "tap" + list(4, 128);
        case 4:
        case 5:
            return "press" + list(2, 128);
        case 6:
        case 7:
            return "release" + list(2, 128);
        case 8:
            return "codes" + list(5, 256);
        case 9:
            return random() % 2 ? "queue" + list(3, 256) : "interrupt";
        case 10:
        case 11:
            return "wait " + below(1000);
        case 12:
            return random() % 2 ? "power off" : "power on";
        case 13:
            return "setmode " + below(1200) + " " + below(40);
        case 14:
            return "tounicode " + below(256) + " " + (random() % 2 ? "0x80" : "0");
        default:
            switch (random() % 4) {
                case 0:
                    return "getinfo " + below(3);
                case 1:
                    return "initstates";
                case 2:
                    return "set letterswitch " + below(2);
                default:
                    return "set display power " + below(5);
            }
    }
}

// About `bytes` of random commands, written to `script` as they are made;
// the same script every time. No copy of it stays in this process: a spawned
// child's peak memory counts its parent's until it starts kbdsim.
void WriteRandomScript(const fs::path& script, std::size_t bytes)
{
    std::mt19937 random(19700101);
    std::ofstream out(script);
    for (std::size_t written = 0; written < bytes;) {
        std::string line = RandomCommand(random) + "\n";
        out << line;
        written += line.size();
    }
}

// Runs kbdsim on the script, the JSON trace thrown away; its wall time in
// seconds and peak resident memory in bytes, or false when it failed.
bool RunKbdsim(const fs::path& script, double* seconds, double* peakBytes)
{
    std::string program = KBDSIM_PATH;
    std::string scriptArg = script.string();
    std::vector<char*> argv = {program.data(),
                               const_cast<char*>("--layout"),
                               const_cast<char*>("nordic"),
                               const_cast<char*>("--json"),
                               scriptArg.data(),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    std::chrono::duration<double> elapsed = Clock::now() - start;
    *seconds = elapsed.count();
    *peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // reported in KiB
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs kbdsim on the script once per iteration and reports the fastest run's
// time, as for the scenario above, and the largest peak, which the machine's
// load does not change; the script is removed after. `what` names the
// counter that says which script it was.
void TimeKbdsimRuns(benchmark::State& state, const fs::path& script, const char* failure,
                    const char* what, double which)
{
    double fastest = 0;
    double largestPeak = 0;
    for (auto _ : state) {
        double elapsed = 0;
        double peak = 0;
        if (!RunKbdsim(script, &elapsed, &peak)) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(elapsed);
        if (fastest == 0 || elapsed < fastest)
            fastest = elapsed;
        largestPeak = std::max(largestPeak, peak);
    }
    fs::remove(script);
    if (fastest > 0) {
        state.counters[what] = which;
        state.counters["seconds"] = fastest;
        state.counters["peak_mb"] = largestPeak / 1e6;
    }
}

// A script of random commands of the given size in MB: kbdsim's time for it
// and its peak memory. Both sizes run, so that the table shows how each grows.
void BM_KbdsimRandomScript(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    fs::path script =
        fs::temp_directory_path() / ("kbd_bench_random_" + std::to_string(getpid()) + ".kbd");
    WriteRandomScript(script, megabytes * 1000 * 1000);

    TimeKbdsimRuns(state, script, "kbdsim failed on the random script", "megabytes",
                   static_cast<double>(megabytes));
}
BENCHMARK(BM_KbdsimRandomScript)
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- one long line

// The characters of the typing text: Nordic letters, digits, blanks and
// punctuation, in UTF-8, each typed with a key or two.
const std::vector<std::string> kTypingCharacters = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "A", "E", "S", "å", "ä", "ö",
    "Å", "Ä", "Ö", "é", "0", "1", "7", ",", ".", "!", "?", " ", " ", " "};

// About `characters` random characters, the same every time, written into
// `script` as type lines of `perLine` characters each, quoted so that no
// blank at an end is lost.
void WriteTypeScript(const fs::path& script, std::size_t characters, std::size_t perLine)
{
    std::mt19937 random(19991231);
    std::ofstream out(script);
    for (std::size_t written = 0; written < characters;) {
        out << "type \"";
        for (std::size_t i = 0; i < perLine && written < characters; ++i, ++written)
            out << kTypingCharacters[random() % kTypingCharacters.size()];
        out << "\"\n";
    }
}

// The same 2 million characters typed in one line, and in lines of 100:
// a line's cost must grow with its length, so the one line takes about as
// long as the many.
void BM_KbdsimTypeLine(benchmark::State& state)
{
    constexpr std::size_t kCharacters = 2000000;
    const auto perLine = static_cast<std::size_t>(state.range(0));
    fs::path script =
        fs::temp_directory_path() / ("kbd_bench_type_" + std::to_string(getpid()) + ".kbd");
    WriteTypeScript(script, kCharacters, perLine);
    TimeKbdsimRuns(state, script, "kbdsim failed on the type script", "per_line",
                   static_cast<double>(perLine));
}
BENCHMARK(BM_KbdsimTypeLine)
    ->Arg(2000000)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
