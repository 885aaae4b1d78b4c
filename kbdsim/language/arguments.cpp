/*
 * Turns what follows a command's name into checked values, with next_ as a cursor over words that
 * are views into the caller's text. Numbers go through Read, which takes a word before judging it;
 * Keyword takes a word only when it matches; Key tries numbers, fixed names and then the layout.
 * Failure is a latch: the first message stays in error_ and later number and keyword reads return
 * nothing, so a parser can make several reads in a row and test Failed() once before using the
 * values. Commands with free text go through TextArgument instead.
 */
#include "kbdsim/language/arguments.h"

#include <cctype>
#include <utility>

#include "kbdsim/language/key_names.h"
#include "kbdsim/text/close_words.h"
#include "kbdsim/text/escapes.h"
#include "kbdsim/text/numbers.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

// Candidates for the spelling suggestion Key() adds to its message; only the fixed names are
// offered, not the layout's labels.
std::vector<std::string_view> KeyNameWords()
{
    std::vector<std::string_view> names;
    for (const KeyName& entry : KeyNames())
        names.push_back(entry.name);
    return names;
}

// The characters between the quotes that start `rest`, escapes read; after
// the closing quote only blanks or a comment may follow.
std::optional<std::vector<std::uint32_t>> TextInQuotes(std::string_view rest,
                                                       std::string_view usage, std::string& error)
{
    std::string where = "the text of the " + std::string(usage) + " line";
    std::vector<std::uint32_t> text;
    // Starts after the opening quote, which the caller has already seen at rest[0].
    std::size_t i = 1;
    while (i < rest.size() && rest[i] != '"') {
        // ReadEscape gets i just past the backslash and must move it beyond the escape, because
        // the loop continues without advancing i itself.
        if (rest[i] == '\\') {
            ++i;
            std::optional<std::uint32_t> c = ReadEscape(rest, i, where, error);
            if (!c)
                return std::nullopt;
            text.push_back(*c);
            continue;
        }
        Utf8Character next = NextUtf8(rest, i);
        // A byte that does not decode stands for itself. The cast keeps it in 0..255: a stray 0xE9
        // gives 0xE9, where a signed char would widen to 0xFFFFFFE9.
        text.push_back(next.character.value_or(static_cast<unsigned char>(rest[i])));
        i += next.length;
    }
    // The loop stopped at the end of the input, not at a quote.
    if (i >= rest.size()) {
        error = "the text of the " + std::string(usage) + " line has no closing \"";
        return std::nullopt;
    }
    // i is at the closing quote, so i + 1 is at most rest.size() and substr cannot throw. `"a b" #
    // note` passes; `"a" b` fails and names 'b'.
    std::string_view after = rest.substr(i + 1);
    std::size_t end = after.find_first_not_of(" \t");
    if (end != std::string_view::npos && after[end] != '#') {
        error = "unexpected " + QuoteWord(after.substr(end)) +
                " after the quoted text; the line reads: " + std::string(usage) + " \"TEXT\"";
        return std::nullopt;
    }
    return text;
}

}  // namespace

// `rest` must come without leading blanks: a quote counts only at rest[0], and the unquoted path
// trims only the end.
std::optional<std::vector<std::uint32_t>> TextArgument(Arguments& args, std::string_view rest,
                                                       std::string_view usage, bool emptyAllowed)
{
    std::vector<std::uint32_t> text;
    bool quoted = !rest.empty() && rest[0] == '"';
    if (quoted) {
        std::string error;
        std::optional<std::vector<std::uint32_t>> inQuotes = TextInQuotes(rest, usage, error);
        if (!inQuotes) {
            args.Fail(error);
            return std::nullopt;
        }
        text = std::move(*inQuotes);
    } else {
        // Any # cuts unquoted text, even inside a word; without one, find gives npos and the whole
        // text stays. `a b  # c` becomes `a b  ` here and `a b` after the trim.
        rest = rest.substr(0, rest.find('#'));
        std::size_t last = rest.find_last_not_of(" \t");
        text = DecodeUtf8(last == std::string_view::npos ? "" : rest.substr(0, last + 1));
    }
    // Only a quoted empty text with `emptyAllowed` gets through; a line with nothing but blanks or
    // a comment fails in either case.
    if (text.empty() && !(quoted && emptyAllowed)) {
        std::string line(usage);
        args.Fail("no text given; the line reads: " + line + " TEXT (or " + line +
                  " \"TEXT\" to keep blanks and #)");
        return std::nullopt;
    }
    return text;
}

std::string QuoteWord(std::string_view word)
{
    return "'" + VisibleText(word, 40) + "'";
}

// The words and the usage are kept as views, so the text behind them must outlive this object.
Arguments::Arguments(std::string_view usage, std::vector<std::string_view> words)
    : usage_(usage), words_(std::move(words))
{
}

// The word list is empty, so AtEnd() holds from the start and word reads report a missing word.
Arguments Arguments::Text(std::string_view usage, std::string_view text)
{
    Arguments args(usage, {});
    args.text_ = text;
    return args;
}

// Only the line's word is lowered, so `keyword` must be given in lower case. The word is not
// taken; the caller calls Skip().
bool Arguments::NextIs(std::string_view keyword) const
{
    return !AtEnd() && Lower(Peek()) == keyword;
}

// Spans from the start of the next word to the end of the last, so the words must be views into
// one buffer, in order. The cursor stays where it is.
std::string_view Arguments::RestOfWords() const
{
    if (AtEnd())
        return {};
    const char* start = words_[next_].data();
    const char* end = words_.back().data() + words_.back().size();
    return {start, static_cast<std::size_t>(end - start)};
}

// Later messages are dropped, since they often only follow from the first. An empty message would
// not count as a failure.
void Arguments::Fail(std::string message)
{
    if (error_.empty())
        error_ = std::move(message);
}

void Arguments::FailUsage(std::string_view what)
{
    Fail(std::string(what) + "; the line reads: " + std::string(usage_));
}

// Gives back the spelling from `choices`, not the line's, so callers can compare with ==: `OFF`
// returns "off". A word that does not match is not taken.
std::optional<std::string> Arguments::Keyword(const std::vector<std::string_view>& choices,
                                              std::string_view role)
{
    if (Failed())
        return std::nullopt;
    std::string what = Alternatives(choices);
    if (!role.empty())
        what = std::string(role) + " (" + what + ")";
    if (AtEnd()) {
        FailUsage("missing " + what);
        return std::nullopt;
    }
    std::string_view word = words_[next_];
    std::string lower = Lower(word);
    for (std::string_view choice : choices) {
        if (lower == Lower(choice)) {
            ++next_;
            return std::string(choice);
        }
    }
    Fail("expected " + what + ", not " + QuoteWord(word) + DidYouMean(word, choices));
    return std::nullopt;
}

std::optional<std::uint32_t> Arguments::Unsigned(std::string_view role, std::uint32_t lo,
                                                 std::uint32_t hi, std::string_view rangeText)
{
    // With a range to name, a negative number is reported as out of it.
    std::optional<std::int64_t> value = Read(role, !rangeText.empty());
    if (!value)
        return std::nullopt;
    // The comparison is made in 64 bits, so -1 stays below a `lo` of 0 instead of wrapping to a
    // large number. Read has already moved on, hence next_ - 1 for the word.
    if (*value < lo || *value > hi) {
        Fail(std::string(role) + " " + std::string(words_[next_ - 1]) +
             " is out of range: " + std::string(rangeText));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::int32_t> Arguments::Signed(std::string_view role)
{
    std::optional<std::int64_t> value = Read(role, true);
    if (!value)
        return std::nullopt;
    // Going through 32 unsigned bits gives both spellings of a word the same value: 0xFFFFFFFF and
    // -1 both become -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

// A key is a number, or a name where the key has an obvious one. A word that
// starts like a number is taken as one, so that "-1" and "200" are reported as
// out of range rather than as unknown names.
//
// The order settles a word that could be read two ways: a number is a key
// number, then come the fixed names, and only then the layout's labels and
// virtual-key names. So `tap 1` is key 1, not the key labelled 1.
std::optional<std::uint8_t> Arguments::Key()
{
    // EachOfTheRest calls this only while a word is left; the word must not be empty, as word[0]
    // is read. A lone "-" is not taken as a number and can still be a label.
    std::string_view word = Peek();
    bool number =
        std::isdigit(static_cast<unsigned char>(word[0])) || (word[0] == '-' && word.size() > 1);
    if (number) {
        std::optional<std::uint32_t> key = Unsigned("key number", 0, 127, "keys are 0..127");
        return key ? std::optional(static_cast<std::uint8_t>(*key)) : std::nullopt;
    }
    // The number path takes its word in Read; a name is taken here, before the lookups.
    Skip();
    if (std::optional<std::uint8_t> key = KeyByName(word))
        return key;
    if (keys_ != nullptr) {
        KeyLookup::Found found = keys_->KeyOnLayout(word);
        if (found.key)
            return found.key;
        if (!found.error.empty()) {
            Fail(found.error);
            return std::nullopt;
        }
    }
    // Recorded only for the first failure, so that it matches the message Fail keeps.
    if (error_.empty())
        unknownKey_ = word;
    Fail(QuoteWord(word) +
         " is not a key: write a key number 0..127, a key name, the key's label (the character "
         "it gives alone) or its virtual key" +
         DidYouMean(word, KeyNameWords()) +
         "; kbdsim keys lists a layout's keys, kbdsim --help (or help keys in a live session) "
         "the names");
    return std::nullopt;
}

std::optional<std::uint8_t> Arguments::CodeByte()
{
    std::optional<std::uint32_t> code = Unsigned("byte", 0, 255, "bytes are 0..255");
    return code ? std::optional(static_cast<std::uint8_t>(*code)) : std::nullopt;
}

// All or nothing: the first bad word ends the loop and drops the values read before it, so `a 200`
// read as keys gives no list. `read` must take a word or fail, or the loop would not end.
std::optional<std::vector<std::uint8_t>> Arguments::EachOfTheRest(
    std::string_view none, std::optional<std::uint8_t> (Arguments::*read)())
{
    if (AtEnd()) {
        FailUsage(none);
        return std::nullopt;
    }
    std::vector<std::uint8_t> values;
    while (!AtEnd() && !Failed())
        if (std::optional<std::uint8_t> value = (this->*read)())
            values.push_back(*value);
    return Failed() ? std::nullopt : std::optional(values);
}

std::optional<std::vector<std::uint8_t>> Arguments::Keys()
{
    return EachOfTheRest("no keys given (a key is a number 0..127 or a name such as lshift or a)",
                         &Arguments::Key);
}

std::optional<std::vector<std::uint8_t>> Arguments::CodeBytes()
{
    return EachOfTheRest("no code bytes given (bytes are 0..255)", &Arguments::CodeByte);
}

void Arguments::ExpectEnd()
{
    if (!Failed() && !AtEnd())
        FailUsage("unexpected " + QuoteWord(words_[next_]));
}

std::optional<std::int64_t> Arguments::Read(std::string_view role, bool signedAllowed)
{
    if (Failed())
        return std::nullopt;
    if (AtEnd()) {
        FailUsage("missing " + std::string(role));
        return std::nullopt;
    }
    std::string_view word = words_[next_++];
    Number number = ParseNumber(word);
    if (number.status == Number::Status::NotANumber) {
        Fail(QuoteWord(word) + " is not a valid " + std::string(role) +
             ": write a number in decimal or as 0x hexadecimal");
        return std::nullopt;
    }
    // Tested before the size, so -5000000000 where no sign is allowed is reported as negative, not
    // as too big.
    if (number.negative && !signedAllowed) {
        Fail(QuoteWord(word) + ": a " + std::string(role) + " cannot be negative");
        return std::nullopt;
    }
    if (number.status == Number::Status::TooBig) {
        Fail(QuoteWord(word) + " does not fit in a 32-bit word (" +
             (number.negative ? "-2147483648 is the lowest" : "4294967295 is the highest") + ")");
        return std::nullopt;
    }
    // Widened before the sign is applied: negating an unsigned 5 would give 4294967291 in 32 bits,
    // not -5.
    std::int64_t magnitude = static_cast<std::int64_t>(number.magnitude);
    return number.negative ? -magnitude : magnitude;
}

}  // namespace kbdsim
