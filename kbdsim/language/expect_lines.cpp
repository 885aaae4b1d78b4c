// expect lines and the | lines of a trace block. Every message of a bad
// expect line names expect and says how the line reads.

#include "kbdsim/language/expect_lines.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>
#include <variant>

#include "host/trace.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// Handed to the Arguments that judges a first word naming no form or mode, so it has to cover all
// the forms ParseExpect takes.
constexpr std::string_view kUsage = "expect typed TEXT | expect MODE on|off | expect trace [full]";

// The kind names of the trace, one per kind of line, in its order.
template <std::size_t... Index>
std::vector<std::string_view> KindNames(std::index_sequence<Index...>)
{
    // Makes a default value of each alternative just to ask its name, so each must be default
    // constructible. The bodies die with this statement while the names are kept as views, so a
    // name must not point into its body.
    return {host::TraceKindName(host::TraceBody(std::in_place_index<Index>))...};
}

// The mode row whose words start `words`, and how many words it took.
std::pair<const ExpectModeRow*, std::size_t> ModeAt(const std::vector<std::string_view>& words)
{
    // For "keystate capslock on" the first three rows differ at "keystate" and the fourth matches,
    // giving that row and 2; the caller goes on from the third word. The first matching row wins,
    // so no row's words may begin a later row's.
    for (const ExpectModeRow& row : ExpectModes()) {
        std::vector<std::string_view> wanted = SplitWords(row.words);
        // Keeps words[i] below in range: "keystate" alone skips the two-word row.
        if (wanted.size() > words.size())
            continue;
        bool same = true;
        // Just the line's word is lowered, so the table's words must be in lower case.
        for (std::size_t i = 0; i < wanted.size(); ++i)
            same = same && Lower(words[i]) == wanted[i];
        if (same)
            return {&row, wanted.size()};
    }
    return {nullptr, 0};
}

std::vector<std::string_view> FirstWords()
{
    std::vector<std::string_view> words = {"typed", "trace"};
    for (const ExpectModeRow& row : ExpectModes())
        words.push_back(SplitWords(row.words).front());
    // unique drops neighbouring duplicates only, so modes that share a first word have to stand
    // together in the table.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// expect trace [full [KIND...]]
std::optional<Command> ParseTrace(Arguments& args, std::vector<std::string_view> words)
{
    // The words after trace get an Arguments of their own; its error has to be copied to args
    // below, since that is the one the caller reads.
    Arguments rest("expect trace [full [KIND...]]", std::move(words));
    ExpectCommand command;
    command.what = ExpectCommand::What::Trace;
    if (!rest.AtEnd()) {
        std::optional<std::string> form = rest.Keyword({"full", "brief"}, "the trace's form");
        command.form = form && *form == "full" ? TraceForm::Full : TraceForm::Brief;
    }
    // Ends at the first bad kind. A kind named twice is kept twice, and with none given kinds
    // stays empty, which stands for all.
    while (!rest.AtEnd() && !rest.Failed()) {
        if (command.form == TraceForm::Brief) {
            rest.FailUsage("the brief form takes no kinds (full does)");
            break;
        }
        if (std::optional<std::string> kind = rest.Keyword(TraceKinds(), "a trace kind"))
            command.kinds.push_back(*kind);
    }
    if (rest.Failed()) {
        args.Fail("expect trace: " + rest.Error());
        return std::nullopt;
    }
    return command;
}

}  // namespace

// Built once and kept to the program's end, so the row pointers and references handed out stay
// valid.
const std::vector<ExpectModeRow>& ExpectModes()
{
    // clang-format off
    static const std::vector<ExpectModeRow> modes = {
        // words                mode                               name                   whose word
        {"capslock",           ExpectedMode::CapsLock,         "Caps Lock",           "as the driver last reported it"},
        {"altgrlock",          ExpectedMode::AltGrLock,        "the AltGr lock",      "as the driver last reported it"},
        {"overlay",            ExpectedMode::NumericOverlay,   "the numeric overlay", "as the driver last reported it"},
        {"keystate capslock",  ExpectedMode::KeyStateCapsLock, "Caps Lock",           "in the windowing subsystem's key state, which the characters follow"},
    };
    // clang-format on
    return modes;
}

// Every ExpectedMode needs a row: a value without one gets the first row, and would be named as
// Caps Lock.
const ExpectModeRow& ExpectModeRowOf(ExpectedMode mode)
{
    for (const ExpectModeRow& row : ExpectModes())
        if (row.mode == mode)
            return row;
    return ExpectModes().front();
}

std::string ExpectModeWords()
{
    std::vector<std::string_view> words;
    for (const ExpectModeRow& row : ExpectModes())
        words.push_back(row.words);
    return Alternatives(words);
}

const std::vector<std::string_view>& TraceKinds()
{
    static const std::vector<std::string_view> kinds =
        KindNames(std::make_index_sequence<std::variant_size_v<host::TraceBody>>());
    return kinds;
}

// Works on the raw text, since typed text keeps its blanks and any #; the other forms are split
// into words after the comment is cut off.
std::optional<Command> ParseExpect(Arguments& args)
{
    std::string_view rest = args.Text();
    std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    std::string first = Lower(rest.substr(0, end));
    if (first == "typed") {
        // For "typed  a b" end is 5 and text is 7. With nothing after typed, text is npos and an
        // empty text is parsed.
        std::size_t text = rest.find_first_not_of(" \t", end);
        std::optional<std::vector<std::uint32_t>> typed = TextArgument(
            args, text == std::string_view::npos ? "" : rest.substr(text), "expect typed", true);
        if (!typed)
            return std::nullopt;
        ExpectCommand command;
        command.text = std::move(*typed);
        return command;
    }
    std::vector<std::string_view> words = SplitWords(rest.substr(0, rest.find('#')));
    if (first == "trace")
        return ParseTrace(args, {words.begin() + 1, words.end()});

    auto [row, taken] = ModeAt(words);
    if (row == nullptr) {
        // Tells two mistakes apart. Keyword rejects an unknown first word and its error is used;
        // "keystate on" passes Keyword, as keystate does start a mode, and gets the message about
        // two words.
        Arguments what(kUsage, words);
        what.Keyword(FirstWords(), "what to expect");
        args.Fail("expect: " + (what.Failed() ? what.Error()
                                              : QuoteWord(words.front()) +
                                                    " starts a mode of two words: the modes are " +
                                                    ExpectModeWords()));
        return std::nullopt;
    }
    Arguments state("expect MODE on|off",
                    {words.begin() + static_cast<std::ptrdiff_t>(taken), words.end()});
    std::optional<std::string> on = state.Keyword({"on", "off"});
    // Refuses words after on or off. Once Failed() is ruled out, the state is known to hold a
    // value, which *on below needs.
    state.ExpectEnd();
    if (state.Failed()) {
        args.Fail("expect " + std::string(row->words) + ": " + state.Error());
        return std::nullopt;
    }
    ExpectCommand command;
    command.what = ExpectCommand::What::Mode;
    command.mode = row->mode;
    command.on = *on == "on";
    return command;
}

std::optional<Command> ParseTraceLine(Arguments& args)
{
    return TraceLineCommand{std::string(args.Text())};
}

// Looks at the first two words alone, so a line whose form or kinds are bad still counts as a
// block's start.
bool StartsTraceBlock(std::string_view line)
{
    // Read without a copy: a file is looked through for blocks line by line.
    auto word = [&](std::size_t& at) {
        std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            return std::string_view();
        // A # ends a word without being passed, so "# expect trace" yields an empty word and is no
        // block.
        std::size_t end = std::min(line.find_first_of(" \t#", start), line.size());
        at = end;
        return line.substr(start, end - start);
    };
    auto is = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // The cast is needed because tolower is undefined for negative char values; b
                   // must be given in lower case.
                   return std::tolower(static_cast<unsigned char>(x)) == y;
               });
    };
    std::size_t at = 0;
    // && runs left to right, so the first call moves at past expect before the second reads on.
    return is(word(at), "expect") && is(word(at), "trace");
}

std::vector<std::string> ExpectCompletion(const std::vector<std::string_view>& before)
{
    if (before.empty()) {
        std::vector<std::string_view> first = FirstWords();
        return {first.begin(), first.end()};
    }
    std::string word = Lower(before.front());
    if (word == "typed")
        return {};
    if (word == "trace") {
        if (before.size() == 1)
            return {"full", "brief"};
        if (Lower(before[1]) != "full")
            return {};
        // Offered after any number of kinds, as the full form takes a list.
        return {TraceKinds().begin(), TraceKinds().end()};
    }
    auto [row, taken] = ModeAt(before);
    // After "capslock" both counts are 1 and on and off are offered; after "capslock on" they are
    // 2 and 1, and nothing is.
    if (row != nullptr)
        return before.size() == taken ? std::vector<std::string>{"on", "off"}
                                      : std::vector<std::string>{};
    std::vector<std::string> next;
    // Here the words are at best the start of a mode: "keystate" offers "capslock", the word at
    // index 1. Only the first word is compared, which is enough while modes have at most two
    // words.
    for (const ExpectModeRow& mode : ExpectModes()) {
        std::vector<std::string_view> words = SplitWords(mode.words);
        if (words.size() > before.size() && Lower(words.front()) == word)
            next.emplace_back(words[before.size()]);
    }
    return next;
}

}  // namespace kbdsim
