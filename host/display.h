// The display: its power state, and two settings each read and written
// through an escape of its own.
#pragma once

#include <cstdint>

namespace host {

class Display {
public:
    // ---------------------------------------------------------------- controls
    // The power state that the power-state escape reports (default 0, on).
    void SetPowerState(std::uint32_t state);
    // The two settings, which: 1 or 2 (default 0).
    void SetSetting(int which, std::int32_t value);
    std::int32_t Setting(int which);

    // ---------------------------------------------------------------- requests, under the lock
    // One escape, traced: 1 when it works, -1 when it fails.
    std::int32_t EscapeLocked(std::uint32_t escape, std::uint32_t inSize, const void* in,
                              std::uint32_t outSize, void* out);

private:
    std::int32_t AnswerLocked(std::uint32_t escape, const std::uint32_t* inWord,
                              std::uint32_t outSize, void* out);

    std::uint32_t powerState_ = 0;
    std::int32_t settings_[2] = {0, 0};
};

}  // namespace host
