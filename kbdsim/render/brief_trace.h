// The readable trace in brief: one line per key event (the key's number and
// name, press, repeat or release, the character or dead key, the modifiers
// by name) and the device's actions in words; the SPI reads, frames,
// acknowledgements, pulses, register writes and thread priority show only
// when they fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/render/readable_trace.h"

namespace kbdsim {

class BriefTrace : public ReadableTrace {
public:
    // `layout` is where key numbers and dead keys are learnt: asked once, at
    // the first key event. Without it keys are named by their virtual keys.
    explicit BriefTrace(bool colour, std::function<const LayoutProbe*()> layout = nullptr)
        : ReadableTrace(colour), layout_(std::move(layout))
    {
    }

private:
    std::string KeyEvent(std::uint64_t t, const host::KeyLine& key, const host::CharLine* character,
                         bool autoRepeat) override;
    std::string Other(const host::TraceRecord& record) override;
    std::string KeyText(const host::KeyLine& key, const host::CharLine& character, bool autoRepeat);
    // The start's call line, with what its start-up left out.
    std::string StartText(const host::CallLine& call);
    std::optional<std::uint8_t> KeyNumber(const host::KeyLine& key);

    std::function<const LayoutProbe*()> layout_;
    const LayoutProbe* probe_ = nullptr;
    bool askedLayout_ = false;
    std::vector<std::uint8_t> readCodes_;  // the codes of the latest SPI read
    bool altGrLock_ = false;               // as the utility driver was told
    bool overlay_ = false;
    // What a start has shown so far (since the last call line): the
    // start-up call, the keyboard setting, the interrupt thread's priority.
    struct StartSeen {
        bool startUpCall = false;
        bool setting = false;
        bool thread = false;
        bool priority = false;
    };
    StartSeen start_;
};

}  // namespace kbdsim
