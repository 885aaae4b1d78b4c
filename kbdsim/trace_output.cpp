/*
 * Sends trace records and command lines to standard output, as JSON lines or as the readable
 * trace. The public methods take the mutex and pass finished text to Write, which chooses between
 * stdout and the diverting writer by whether a command is running. CommandStarts and CommandDone
 * therefore have to bracket each command.
 */
#include "kbdsim/trace_output.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kbdsim {

TraceOutput::TraceOutput(bool json, bool colour, bool flushEachRecord, bool brief)
    : json_(json), flushEachRecord_(flushEachRecord), readable_(colour, brief)
{
}

void TraceOutput::UseLayout(std::function<const LayoutChart*()> layout)
{
    std::lock_guard lock(mutex_);
    readable_.UseLayout(std::move(layout));
}

void TraceOutput::StartClock(std::uint64_t now)
{
    std::lock_guard lock(mutex_);
    clockStart_ = now;
}

void TraceOutput::Record(const host::TraceRecord& original)
{
    std::lock_guard lock(mutex_);
    host::TraceRecord shifted;
    const host::TraceRecord* record = &original;
    // Zero means that no clock was started, and times pass through unchanged.
    if (clockStart_ != 0) {
        shifted = original;
        // Times are unsigned, so a record older than the start is held at 0: start 500 and time
        // 480 would otherwise wrap.
        shifted.t = original.t >= clockStart_ ? original.t - clockStart_ : 0;
        record = &shifted;
    }
    Write(json_ ? JsonLine(*record) + "\n" : readable_.Add(*record));
    if (flushEachRecord_)
        std::fflush(stdout);
}

void TraceOutput::CommandLine(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!json_)
        Write(readable_.CommandLine(text));
}

void TraceOutput::CommentLine(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!json_)
        Write(readable_.CommentLine(text));
}

void TraceOutput::CommandStarts()
{
    std::lock_guard lock(mutex_);
    commandRunning_ = true;
}

void TraceOutput::CommandDone()
{
    std::lock_guard lock(mutex_);
    // The readable trace may still hold a key line. It goes out before commandRunning_ is cleared,
    // or Write would divert it.
    if (!json_)
        Write(readable_.Flush());
    std::fflush(stdout);
    commandRunning_ = false;
}

void TraceOutput::End(const std::vector<std::uint32_t>& typed)
{
    std::lock_guard lock(mutex_);
    // Makes the closing text go to stdout even when a writer is set.
    commandRunning_ = true;
    if (!json_)
        Write(readable_.TypedText(typed));
    std::fflush(stdout);
}

void TraceOutput::DivertBetweenCommands(std::function<void(const std::string&)> writer)
{
    std::lock_guard lock(mutex_);
    divert_ = std::move(writer);
}

// Callers hold mutex_, so the diverting writer also runs under the lock and other threads' records
// wait for it.
void TraceOutput::Write(const std::string& text)
{
    if (text.empty())
        return;
    if (divert_ && !commandRunning_) {
        divert_(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace kbdsim
