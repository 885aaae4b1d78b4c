// Typing: what the driver spends on one typed character, beside libxkbcommon
// typing the same text on its Swedish keymap.
//
// A character costs the driver the translation of its key's press and release
// and the character conversion of every event they deliver, and the same for
// Shift when the character is on the Shift layer. xkbcommon does the
// equivalent work: Shift down, key down, the key's character, key up, Shift up.
// Both type into a buffer that is checked against the text before and after
// the timed runs, so neither can skip a character.

#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "events/events.h"
#include "host/host.h"
#include "host/trace.h"
#include "layouts/builders.h"
#include "layouts/nordic.h"
#include "layouts/tables.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/virtual_keys.h"

extern "C" std::uint32_t KeybdDriverVKeyToUnicode(
    std::uint32_t virtualKey, std::uint32_t keyEvent, std::uint8_t* keyState,
    ToUnicodeInfo* toUnicodeInfo, std::uint32_t bufferSize, std::uint32_t* characterCount,
    std::uint32_t* shiftStates, std::uint32_t* characters);

namespace {

// The typing thread's own CPU time: the machine is shared, and time spent
// descheduled is no part of what a character costs.
std::chrono::nanoseconds ThreadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Swedish and English with digits and punctuation, every character on the
// base or Shift layer of both keyboards and none of them a dead key.
constexpr std::u16string_view kText =
    u"Hörde du att Åsa köpte 12 äpplen för 37,50 kr? Yes - she did! "
    u"\"Smörgåsbord\" (och kaffe): 4/5 of the team; ÄNTLIGEN 2024. "
    u"The quick brown fox jumps over the lazy dog: 0123456789. "
    u"Ärlig Östen åt 3 * 4 = 12 bullar; 100% sant! Don't stop_now & go on.";

double NanosecondsPerCharacter(std::chrono::nanoseconds elapsed, std::int64_t iterations)
{
    auto ns = static_cast<double>(elapsed.count());
    return ns / (static_cast<double>(iterations) * static_cast<double>(kText.size()));
}

// ---------------------------------------------------------------- the driver

struct DriverKey {
    std::uint32_t vkey;
    std::uint32_t scanCode;
    bool shift;
};

// The key that types a character on the Nordic keyboard, by a search of its
// base and Shift columns; vkey 0 when there is none.
DriverKey NordicKeyFor(char16_t character)
{
    const kbd::WrittenKeyTable keys = kbd::WrittenKeys(kbd::kNordicLayout);
    for (int column = 0; column < 2; ++column) {
        for (const kbd::KeyEntry& key : keys) {
            if (key.vkey != 0 && key.chars[column] == character)
                return {key.vkey, key.scanCode, column == 1};
        }
    }
    return {0, 0, false};
}

// The driver as the interrupt thread and the windowing subsystem use it,
// without the thread: each translated event goes straight to the character
// conversion with the windowing subsystem's key-state array.
class DriverTypist {
public:
    DriverTypist()
    {
        std::uint32_t shiftIndex = kbd::FindKeyByVKey(kbd::kNordicLayout, VK_LSHIFT);
        shift_ = {VK_LSHIFT, kbd::KeyNumberToScanCode(kbd::kNordicLayout, shiftIndex), false};
        for (char16_t character : kText)
            keys_.push_back(NordicKeyFor(character));
    }

    bool AllCharactersHaveKeys() const
    {
        return std::none_of(keys_.begin(), keys_.end(),
                            [](const DriverKey& key) { return key.vkey == 0; });
    }

    // Types the text; the characters delivered go to typed, which must hold
    // kText.size() of them.
    std::size_t Type(char16_t* typed)
    {
        std::size_t count = 0;
        for (const DriverKey& key : keys_) {
            if (key.shift)
                Press(shift_, typed, &count);
            Press(key, typed, &count);
            Release(key, typed, &count);
            if (key.shift)
                Release(shift_, typed, &count);
        }
        return count;
    }

private:
    void Press(const DriverKey& key, char16_t* typed, std::size_t* count)
    {
        std::int32_t n =
            kbd::TranslateKeyDown(key.vkey, key.scanCode, KeyStateDownFlag, events_.vkeys,
                                  events_.scanCodes, events_.stateFlags);
        Convert(n, typed, count);
    }

    void Release(const DriverKey& key, char16_t* typed, std::size_t* count)
    {
        std::int32_t n = kbd::TranslateKeyUp(key.vkey, key.scanCode, 0, events_.vkeys,
                                             events_.scanCodes, events_.stateFlags);
        Convert(n, typed, count);
    }

    // What the windowing subsystem does with each event: a press of a key
    // already down is a repeat, and a character without the no-character
    // flag is typed.
    void Convert(std::int32_t n, char16_t* typed, std::size_t* count)
    {
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint32_t flags = events_.stateFlags[i];
            std::uint32_t vkey = events_.vkeys[i] & 0xFF;
            if ((flags & KeyStateDownFlag) != 0 && (keyState_[vkey] & KeyStateDownFlag) != 0)
                flags |= KeyStatePrevDownFlag;
            std::uint32_t characterCount = 0;
            std::uint32_t shifts[2];
            std::uint32_t characters[2];
            KeybdDriverVKeyToUnicode(events_.vkeys[i], flags, keyState_, &info_, 2, &characterCount,
                                     shifts, characters);
            if ((shifts[0] & KeyShiftNoCharacterFlag) == 0 && *count < kText.size())
                typed[(*count)++] = static_cast<char16_t>(characters[0]);
        }
    }

    std::vector<DriverKey> keys_;
    DriverKey shift_;
    kbd::KeyEventList events_{};
    std::uint8_t keyState_[kKeyStateArraySize] = {};
    ToUnicodeInfo info_{};
};

// Each key-down pulses the display-standby event, as on the device, so the
// hardware is started for the event to exist; the pulses' trace lines are
// dropped as they happen.
void StartDriverHardware()
{
    static bool started = false;
    if (started)
        return;
    host::SetTraceListener([](const host::TraceRecord&) {});
    kbd::StartHardware();
    started = true;
}

// ---------------------------------------------------------------- libxkbcommon

struct XkbKey {
    xkb_keycode_t keycode;
    bool shift;
};

class XkbTypist {
public:
    XkbTypist()
    {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (context_ == nullptr)
            return;
        xkb_rule_names names = {"evdev", "pc105", "se", "", ""};
        keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap_ == nullptr)
            return;
        state_ = xkb_state_new(keymap_);
        shift_ = xkb_keymap_key_by_name(keymap_, "LFSH");
        MapCharacters();
        for (char16_t character : kText) {
            auto found = keyFor_.find(character);
            keys_.push_back(found == keyFor_.end() ? XkbKey{XKB_KEYCODE_INVALID, false}
                                                   : found->second);
        }
    }

    ~XkbTypist()
    {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
    }

    XkbTypist(const XkbTypist&) = delete;
    XkbTypist& operator=(const XkbTypist&) = delete;

    bool Ready() const { return state_ != nullptr && shift_ != XKB_KEYCODE_INVALID; }

    bool AllCharactersHaveKeys() const
    {
        return std::none_of(keys_.begin(), keys_.end(),
                            [](const XkbKey& key) { return key.keycode == XKB_KEYCODE_INVALID; });
    }

    std::size_t Type(char16_t* typed)
    {
        std::size_t count = 0;
        for (const XkbKey& key : keys_) {
            if (key.shift)
                xkb_state_update_key(state_, shift_, XKB_KEY_DOWN);
            xkb_state_update_key(state_, key.keycode, XKB_KEY_DOWN);
            std::uint32_t character = xkb_state_key_get_utf32(state_, key.keycode);
            if (character != 0 && count < kText.size())
                typed[count++] = static_cast<char16_t>(character);
            xkb_state_update_key(state_, key.keycode, XKB_KEY_UP);
            if (key.shift)
                xkb_state_update_key(state_, shift_, XKB_KEY_UP);
        }
        return count;
    }

private:
    // One scan of the keymap: for each character the first key that has it
    // on level 1, else on level 2 (Shift). The keypad is left out, as the
    // handheld has none of its own.
    void MapCharacters()
    {
        xkb_keycode_t first = xkb_keymap_min_keycode(keymap_);
        xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
                const char* name = xkb_keymap_key_get_name(keymap_, keycode);
                if (name == nullptr || std::string_view(name).starts_with("KP"))
                    continue;
                if (xkb_keymap_num_layouts_for_key(keymap_, keycode) == 0)
                    continue;
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, level, &syms) != 1)
                    continue;
                std::uint32_t character = xkb_keysym_to_utf32(syms[0]);
                if (character != 0 && character < 0x10000)
                    keyFor_.emplace(static_cast<char16_t>(character), XkbKey{keycode, level == 1});
            }
        }
    }

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_keycode_t shift_ = XKB_KEYCODE_INVALID;
    std::map<char16_t, XkbKey> keyFor_;
    std::vector<XkbKey> keys_;
};

// ---------------------------------------------------------------- the benchmarks

// Types the text once outside the timing and checks what came out.
template <typename Typist>
bool TypesTheText(Typist& typist, benchmark::State& state)
{
    std::u16string typed(kText.size(), u'\0');
    if (typist.Type(typed.data()) != kText.size() || typed != kText) {
        state.SkipWithError("the typed text differs from the text");
        return false;
    }
    return true;
}

template <typename Typist>
void TimeTyping(Typist& typist, benchmark::State& state)
{
    std::u16string typed(kText.size(), u'\0');
    auto start = ThreadCpuTime();
    for (auto _ : state) {
        typist.Type(typed.data());
        benchmark::DoNotOptimize(typed.data());
        benchmark::ClobberMemory();
    }
    auto elapsed = ThreadCpuTime() - start;
    if (typed != kText) {
        state.SkipWithError("the typed text differs from the text");
        return;
    }
    state.counters["ns_per_char"] = NanosecondsPerCharacter(elapsed, state.iterations());
    state.counters["chars"] = static_cast<double>(kText.size());
}

void BM_TypingDriver(benchmark::State& state)
{
    StartDriverHardware();
    DriverTypist typist;
    if (!typist.AllCharactersHaveKeys()) {
        state.SkipWithError("a character of the text has no key on the Nordic layout");
        return;
    }
    if (TypesTheText(typist, state))
        TimeTyping(typist, state);
}
BENCHMARK(BM_TypingDriver);

void BM_TypingXkb(benchmark::State& state)
{
    XkbTypist typist;
    if (!typist.Ready()) {
        state.SkipWithError("no Swedish keymap (xkb-data: evdev, pc105, se)");
        return;
    }
    if (!typist.AllCharactersHaveKeys()) {
        state.SkipWithError("a character of the text has no key on the Swedish keymap");
        return;
    }
    if (TypesTheText(typist, state))
        TimeTyping(typist, state);
}
BENCHMARK(BM_TypingXkb);

// Shows the runs as usual and keeps each benchmark's cost per character, for
// the comparison at the end.
class TypingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto found = run.counters.find("ns_per_char");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                found != run.counters.end())
                perCharacter_[run.run_name.function_name].push_back(found->second.value);
        }
    }

    // The median over repetitions; 0 when the benchmark did not run.
    double Median(const std::string& name) const
    {
        auto found = perCharacter_.find(name);
        if (found == perCharacter_.end())
            return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> perCharacter_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TypingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double driver = reporter.Median("BM_TypingDriver");
    double xkb = reporter.Median("BM_TypingXkb");
    if (driver > 0 && xkb > 0) {
        std::printf(
            "typing %zu characters: driver %.1f ns/char, xkbcommon %.1f ns/char, "
            "driver %.2fx faster\n",
            kText.size(), driver, xkb, xkb / driver);
    }
    return 0;
}
