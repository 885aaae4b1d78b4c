// The display.

#include "host/display.h"

#include <cstring>
#include <optional>

#include "host/faults.h"
#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {
namespace {

// Guards the `which - 1` index into the two settings, which callers number from 1.
bool IsSetting(int which)
{
    return which == 1 || which == 2;
}

}  // namespace

void Display::SetPowerState(std::uint32_t state)
{
    Guard lock;
    powerState_ = state;
}

void Display::SetSetting(int which, std::int32_t value)
{
    Guard lock;
    if (IsSetting(which))
        settings_[which - 1] = value;
}

std::int32_t Display::Setting(int which)
{
    Guard lock;
    return IsSetting(which) ? settings_[which - 1] : 0;
}

// Handles one escape with the emulation lock already held, and traces it whether or not it
// succeeded.
std::int32_t Display::EscapeLocked(std::uint32_t escape, std::uint32_t inSize, const void* in,
                                   std::uint32_t outSize, void* out)
{
    std::optional<std::uint32_t> inWord;
    if (in && inSize >= 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, in, 4);
        inWord = word;
    }
    // A failing display never reaches AnswerLocked, so neither the settings nor the caller's
    // buffer change. An input shorter than one word is passed on as null.
    std::int32_t result = FaultsLocked().displayFails
                              ? -1
                              : AnswerLocked(escape, inWord ? &*inWord : nullptr, outSize, out);
    // The word that matters: the power state, or the setting read or written.
    std::uint32_t valueOffset = escape == handheld::kEscapePowerState ? 8 : 0;
    std::int32_t value = 0;
    // Must follow the answer, which may have just filled the buffer. When the buffer cannot hold
    // the word, 0 is traced.
    if (out && outSize >= valueOffset + 4)
        std::memcpy(&value, static_cast<const std::uint8_t*>(out) + valueOffset, 4);
    TraceLocked(EscapeLine{escape, inWord, value, result});
    return result;
}

// A working display's answer: the power state, or a setting read or written
// with a pair of sub-codes.
std::int32_t Display::AnswerLocked(std::uint32_t escape, const std::uint32_t* inWord,
                                   std::uint32_t outSize, void* out)
{
    if (escape == handheld::kEscapePowerState && out && outSize >= 12) {
        std::uint32_t words[3] = {0, 0, powerState_};
        // The state goes in the third word, at byte 8, where EscapeLocked looks for it.
        std::memcpy(out, words, sizeof words);
        return 1;
    }
    bool isSetting = escape == handheld::kEscapeSetting1 || escape == handheld::kEscapeSetting2;
    if (!isSetting || !inWord || !out || outSize < 4)
        return -1;
    int which = escape == handheld::kEscapeSetting1 ? 0 : 1;
    // Setting 1 is read with sub-code 0 and written with 1; setting 2 uses 10 and 11. Another
    // sub-code returns -1.
    std::uint32_t readCode = which == 0 ? 0 : 10;
    if (*inWord == readCode) {
        std::memcpy(out, &settings_[which], 4);
        return 1;
    }
    if (*inWord == readCode + 1) {
        // A write takes its value from `out`, because the input word is already used for the
        // sub-code.
        std::memcpy(&settings_[which], out, 4);
        return 1;
    }
    return -1;
}

}  // namespace host
