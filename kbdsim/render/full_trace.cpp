/*
 * Lays out key events and other trace records alike: the time, a padded kind, then the description
 * in words.
 */
#include "kbdsim/render/full_trace.h"

#include "kbdsim/text/utf8.h"

namespace kbdsim {

std::string FullTrace::Line(std::uint64_t t, std::string_view kind, std::string_view colour,
                            const std::string& text) const
{
    // The kind is padded before it is painted, so that colour codes do not count towards its nine
    // columns.
    return words_.Time(t) + words_.Paint(colour, PadToWidth(std::string(kind), 9)) + " " + text +
           "\n";
}

std::string FullTrace::KeyEvent(std::uint64_t t, const host::KeyLine& key,
                                const host::CharLine* character, bool autoRepeat)
{
    return Line(t, "key", kBold, words_.KeyText(key, character, autoRepeat));
}

std::string FullTrace::Other(const host::TraceRecord& record)
{
    // A failure's red takes precedence over the record's usual colour.
    std::string_view colour = IsFailure(record.body) ? kRed : ColourOf(record.body);
    return Line(record.t, host::TraceKindName(record.body), colour, words_.Describe(record.body));
}

}  // namespace kbdsim
