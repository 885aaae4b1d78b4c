#include "kbdsim/render/block_trace.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// The lines of rendered text, each without its ending blanks.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        std::size_t last = line.find_last_not_of(' ');
        lines.emplace_back(last == std::string_view::npos ? "" : line.substr(0, last + 1));
        start = end + 1;
    }
    return lines;
}

}  // namespace

BlockTrace::BlockTrace(std::function<const LayoutProbe*()> layout)
    : brief_(false, std::move(layout)), full_(false)
{
}

void BlockTrace::Record(const host::TraceRecord& record)
{
    std::lock_guard lock(mutex_);
    briefText_ += brief_.Add(record);
    fullText_ += full_.Add(record);
}

std::vector<std::string> BlockTrace::Take(TraceForm form, const std::vector<std::string>& kinds)
{
    std::lock_guard lock(mutex_);
    briefText_ += brief_.Flush();
    fullText_ += full_.Flush();
    std::vector<std::string> lines = Lines(form == TraceForm::Brief ? briefText_ : fullText_);
    briefText_.clear();
    fullText_.clear();
    if (form == TraceForm::Full && !kinds.empty())
        std::erase_if(lines, [&](const std::string& line) {
            return std::find(kinds.begin(), kinds.end(), KindOfFullLine(line)) == kinds.end();
        });
    return lines;
}

std::string KindOfFullLine(const std::string& line)
{
    // "      0 ms  key       press ...": the time, "ms", then the kind.
    std::vector<std::string_view> words = SplitWords(line);
    return words.size() >= 3 ? std::string(words[2]) : "";
}

}  // namespace kbdsim
