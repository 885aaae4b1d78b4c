// Where the trace goes as it happens: standard output, or, while a live
// session waits at its prompt, to the session, which prints it without
// tearing the line being typed; or, for the playground's page, to a sink of
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/trace.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/render/readable_trace.h"

namespace kbdsim {

class TraceOutput {
public:
    struct Options {
        bool json = false;              // JSON Lines, else the readable trace
        bool colour = false;            // the readable trace painted for a terminal
        bool brief = false;             // the readable trace's brief form (brief_trace.h)
        bool flushEachRecord = false;   // every line out as it happens (the machine's clock)
        bool flushEachCommand = false;  // out after each command, for a reader who waits on it
        // Where the brief form learns the layout's keys, when it first needs them.
        std::function<const LayoutProbe*()> layout;
        // Where the text goes in place of standard output, when set.
        std::function<void(const std::string&)> sink = nullptr;
    };
    explicit TraceOutput(const Options& options);

    // Times in the trace count from this instant of the clock.
    void StartClock(std::uint64_t now);

    // Records arrive on whichever thread made them (the driver's interrupt
    // thread for most key events).
    void Record(const host::TraceRecord& record);

    // The scenario line about to run (readable trace only).
    void CommandLine(const std::string& text);
    // A comment line of the scenario that stands alone (readable trace only).
    void CommentLine(const std::string& text);
    // A command has run: the held key line goes out, and the output is
    // flushed if someone may be waiting on it.
    void CommandDone();
    // The closing line: the text that was typed (readable trace only).
    void End(const std::vector<std::uint32_t>& typed);

    // Between commands, trace text goes to `writer` instead of standard
    // output; while a command runs it is written at once. For the live
    // session, whose prompt shares the terminal with the trace.
    void DivertBetweenCommands(std::function<void(const std::string&)> writer);
    void CommandStarts();

private:
    void Write(const std::string& text);
    void WriteJsonLines();

    std::mutex mutex_;
    Options options_;
    // JSON lines not yet written: they go out in batches, at the end of
    // each command and whenever this many bytes wait, each line built in
    // place.
    static constexpr std::size_t kJsonBatchBytes = 1 << 16;
    std::string jsonLines_;
    std::unique_ptr<ReadableTrace> readable_;  // null for JSON
    std::function<void(const std::string&)> divert_;
    bool commandRunning_ = false;
    std::uint64_t clockStart_ = 0;
};

}  // namespace kbdsim
