/*
 * Turns one line into a command with its table row, an error text, or an empty result for a line
 * with nothing to run. Commands that take the rest of the line as text are tried first, on the
 * uncut line; after that the line loses its `#` comment, is split into words, and its first word
 * is matched against the names and aliases of the word commands. Either way the row's own parser
 * reads the arguments, and only rows in the caller's dialect take part.
 */
#include "kbdsim/language/parse_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/arguments.h"
#include "kbdsim/text/close_words.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// The parser has to run before args is asked about failure. A parser must record its failure in
// args: an empty return alone would yield a row with neither command nor error.
ParsedLine Parsed(const CommandRow& row, Arguments& args)
{
    std::optional<Command> command = row.parse(args);
    if (args.Failed())
        return {std::nullopt, nullptr, args.Error(), args.UnknownKey()};
    return {command, &row, "", ""};
}

// A command that takes the rest of the line whole: its name, any case, is
// the first word, and its text starts after the blanks that follow it.
std::optional<ParsedLine> ParseTextCommand(std::string_view line, const Dialect& dialect)
{
    // Leading blanks are passed over, so an indented command is found; a line of blanks alone is
    // left to ParseLine, which returns the empty result.
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    for (const CommandRow& row : CommandTable()) {
        if (row.syntax != Syntax::Text || !InDialect(row, dialect))
            continue;
        if (line.size() - start < row.name.size() ||
            Lower(line.substr(start, row.name.size())) != row.name)
            continue;
        // For a text row with the word name `abc`, the line `ABC  x # y` gives the text "x # y",
        // while `abcd` is passed over. A row whose name IsWordName refuses may have its text
        // attached without a blank.
        std::string_view rest = line.substr(start + row.name.size());
        if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && IsWordName(row.name))
            continue;  // another word that starts so
        std::size_t first = rest.find_first_not_of(" \t");
        Arguments args = Arguments::Text(row.help.front().usage, first == std::string_view::npos
                                                                     ? std::string_view()
                                                                     : rest.substr(first));
        return Parsed(row, args);
    }
    return std::nullopt;
}

// A close name is suggested on its own; the full list of the dialect's commands appears only when
// nothing is close.
ParsedLine UnknownCommand(std::string_view word, const Dialect& dialect)
{
    std::vector<std::string_view> names = CommandNames(dialect);
    std::string close = DidYouMean(word, names);
    if (!close.empty())
        return {std::nullopt, nullptr, "unknown command " + QuoteWord(word) + close, ""};
    return {std::nullopt, nullptr,
            "unknown command " + QuoteWord(word) + "; the commands are " + Alternatives(names) +
                " (" + std::string(dialect.helpPointer) + " describes them)",
            ""};
}

}  // namespace

ParsedLine ParseLine(std::string_view line, const Dialect& dialect, KeyLookup* keys)
{
    // A byte-order mark is how some editors start a UTF-8 file; it says
    // nothing about the line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (line.starts_with(kByteOrderMark))
        line.remove_prefix(kByteOrderMark.size());
    // This must come before the cut at `#`, or a text command would lose everything from a `#` in
    // its text.
    if (std::optional<ParsedLine> text = ParseTextCommand(line, dialect))
        return *text;
    // Without a `#`, find returns npos and substr keeps the whole line. The cut is made inside a
    // word too: `tap a#b` leaves `tap a`.
    std::vector<std::string_view> words = SplitWords(line.substr(0, line.find('#')));
    if (words.empty())
        return {};

    // Only the command word is lowered here; the arguments keep their case for the row's parser.
    std::string verb = Lower(words[0]);
    for (const CommandRow& row : CommandTable()) {
        if (row.syntax != Syntax::Words || !InDialect(row, dialect) ||
            (row.name != verb && row.alias != verb))
            continue;
        Arguments args(row.help.front().usage, {words.begin() + 1, words.end()});
        // Must be set before the row's parser runs, since that is when key words are read; keys
        // may be null here.
        args.LookUpKeysIn(keys);
        return Parsed(row, args);
    }
    return UnknownCommand(words[0], dialect);
}

}  // namespace kbdsim
