/*
 * Draws each trace record in both readable forms and collects the lines until Take hands over one
 * form and empties both. The two renderers carry state from record to record, so they and the
 * collected lines share one mutex, held for the whole of Record and Take.
 */
#include "kbdsim/render/block_trace.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "kbdsim/text/words.h"

namespace kbdsim {

void BlockTrace::Lines::Add(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        std::size_t last = line.find_last_not_of(' ');
        kept.emplace_back(last == std::string_view::npos ? "" : line.substr(0, last + 1));
        // At the limit the oldest line makes room and is counted, so kept and dropped together
        // give the number of lines added.
        if (kept.size() > kKeptLines) {
            kept.pop_front();
            ++dropped;
        }
        start = end + 1;
    }
}

BlockTrace::BlockTrace(std::function<const LayoutProbe*()> layout)
    : brief_(false, std::move(layout)), full_(false)
{
}

void BlockTrace::Record(const host::TraceRecord& record)
{
    std::lock_guard lock(mutex_);
    briefLines_.Add(brief_.Add(record));
    fullLines_.Add(full_.Add(record));
}

BlockTrace::Taken BlockTrace::Take(TraceForm form, const std::vector<std::string>& kinds)
{
    std::lock_guard lock(mutex_);
    // Flushed before the lines are taken, so that a line still held back by a renderer falls in
    // this block and not the next.
    briefLines_.Add(brief_.Flush());
    fullLines_.Add(full_.Flush());
    Lines& lines = form == TraceForm::Brief ? briefLines_ : fullLines_;
    Taken taken{
        {std::make_move_iterator(lines.kept.begin()), std::make_move_iterator(lines.kept.end())},
        lines.dropped};
    briefLines_ = {};
    fullLines_ = {};
    // The kinds apply only to the full form, and lines they remove are not added to dropped.
    if (form == TraceForm::Full && !kinds.empty())
        std::erase_if(taken.lines, [&](const std::string& line) {
            return std::find(kinds.begin(), kinds.end(), KindOfFullLine(line)) == kinds.end();
        });
    return taken;
}

std::string KindOfFullLine(const std::string& line)
{
    // "      0 ms  key       press ...": the time, "ms", then the kind.
    std::vector<std::string_view> words = SplitWords(line);
    // A line of fewer than three words has the kind "".
    return words.size() >= 3 ? std::string(words[2]) : "";
}

}  // namespace kbdsim
