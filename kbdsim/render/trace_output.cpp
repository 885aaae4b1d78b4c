/*
 * Renders records and scenario lines as JSON or readable text and sends them to one destination.
 * The public methods take the mutex, since records come from several threads, and the private
 * writers count on it being held. JSON lines gather in jsonLines_ until a batch is due, while
 * readable text is written at once. CommandStarts and CommandDone bracket a command; outside that
 * span, text goes to the diverting writer if one is set.
 */
#include "kbdsim/render/trace_output.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kbdsim/render/brief_trace.h"
#include "kbdsim/render/full_trace.h"
#include "kbdsim/render/json_trace.h"

namespace kbdsim {

namespace {

// Null for JSON, so each use of readable_ has to stand behind a test of the json option.
std::unique_ptr<ReadableTrace> ReadableForm(const TraceOutput::Options& options)
{
    if (options.json)
        return nullptr;
    if (options.brief)
        return std::make_unique<BriefTrace>(options.colour, options.layout);
    return std::make_unique<FullTrace>(options.colour);
}

}  // namespace

TraceOutput::TraceOutput(const Options& options)
    : options_(options), readable_(ReadableForm(options))
{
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
    // A start of 0 means that no clock was started: times stay as they are and the record is not
    // copied.
    if (clockStart_ != 0) {
        shifted = original;
        // With a start of 1000, a record at 1250 gets 250. One from before the start, at 990, gets
        // 0, where the unsigned subtraction would wrap to a huge number.
        shifted.t = original.t >= clockStart_ ? original.t - clockStart_ : 0;
        record = &shifted;
    }
    if (options_.json) {
        AppendJsonLine(jsonLines_, *record);
        if (options_.flushEachRecord || jsonLines_.size() >= kJsonBatchBytes)
            WriteJsonLines();
    } else {
        Write(readable_->Add(*record));
    }
    if (options_.flushEachRecord)
        std::fflush(stdout);
}

void TraceOutput::CommandLine(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!options_.json)
        Write(readable_->CommandLine(text));
}

void TraceOutput::CommentLine(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!options_.json)
        Write(readable_->CommentLine(text));
}

void TraceOutput::CommandStarts()
{
    std::lock_guard lock(mutex_);
    commandRunning_ = true;
}

void TraceOutput::CommandDone()
{
    std::lock_guard lock(mutex_);
    if (options_.json)
        WriteJsonLines();
    else
        Write(readable_->Flush());
    if (options_.flushEachCommand)
        std::fflush(stdout);
    // Cleared last, so that what this method writes still counts as part of the command and is not
    // diverted.
    commandRunning_ = false;
}

void TraceOutput::End(const std::vector<std::uint32_t>& typed)
{
    std::lock_guard lock(mutex_);
    // Keeps the closing line from being diverted.
    commandRunning_ = true;
    if (options_.json)
        WriteJsonLines();
    else
        Write(readable_->TypedText(typed));
    std::fflush(stdout);
}

void TraceOutput::DivertBetweenCommands(std::function<void(const std::string&)> writer)
{
    std::lock_guard lock(mutex_);
    divert_ = std::move(writer);
}

void TraceOutput::WriteJsonLines()
{
    Write(jsonLines_);
    jsonLines_.clear();
}

// The writer and the sink run while the mutex is held, so neither may call back into this object:
// std::mutex cannot be locked twice by one thread.
void TraceOutput::Write(const std::string& text)
{
    if (text.empty())
        return;
    if (divert_ && !commandRunning_) {
        divert_(text);
        return;
    }
    if (options_.sink) {
        options_.sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace kbdsim
