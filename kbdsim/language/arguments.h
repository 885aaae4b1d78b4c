// Reading a command's arguments: the words after its name, one at a time, or
// the text after it. The first problem becomes the line's error, written so
// that it says what is wrong and what would be right; every later read fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/key_lookup.h"

namespace kbdsim {

// The text a type or expect typed line takes, from `rest`: "TEXT" in quotes
// (blanks and # kept, the escapes of escapes.h read), or else the rest of
// the line up to a comment, without the blanks around it. Empty text fails,
// unless it is quoted and `emptyAllowed`; `usage` is the line's start
// ("type", "expect typed"), which messages quote.
class Arguments;
std::optional<std::vector<std::uint32_t>> TextArgument(Arguments& args, std::string_view rest,
                                                       std::string_view usage, bool emptyAllowed);

// A word of the line as a message shows it: quoted, escaped where it would
// not print, and cut where it would not fit on a line.
std::string QuoteWord(std::string_view word);

class Arguments {
public:
    // The words after the name; `usage` is the command's usage line, which a
    // message about a missing or extra word quotes.
    Arguments(std::string_view usage, std::vector<std::string_view> words);
    // The text after the name, for a command that takes it whole (type).
    static Arguments Text(std::string_view usage, std::string_view text);

    // Key words that are no number or fixed name are looked up on the layout
    // loaded through `keys` (labels and virtual-key names); null: not at all.
    void LookUpKeysIn(KeyLookup* keys) { keys_ = keys; }

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    bool AtEnd() const { return next_ >= words_.size(); }
    std::string_view Peek() const { return AtEnd() ? std::string_view() : words_[next_]; }
    bool NextIs(std::string_view keyword) const;
    void Skip() { ++next_; }
    void SkipRest() { next_ = words_.size(); }
    // The words from the next one to the last, with the blanks between them.
    std::string_view RestOfWords() const;
    // The text after the name (a command that takes it whole).
    std::string_view Text() const { return text_; }

    void Fail(std::string message);
    // "what; the line reads: USAGE"
    void FailUsage(std::string_view what);

    // The next word if it is one of `choices` (any case); `role` names what
    // the word is in messages.
    std::optional<std::string> Keyword(const std::vector<std::string_view>& choices,
                                       std::string_view role = "");
    // An unsigned number within lo..hi; `role` names it in messages, and
    // `rangeText` says the range.
    std::optional<std::uint32_t> Unsigned(std::string_view role, std::uint32_t lo = 0,
                                          std::uint32_t hi = 0xFFFFFFFFu,
                                          std::string_view rangeText = "");
    // A 32-bit word that may be written with a leading minus.
    std::optional<std::int32_t> Signed(std::string_view role);
    // The rest of the words as keys: numbers 0..127, key names, or the
    // layout's labels and virtual-key names (LookUpKeysIn).
    std::optional<std::vector<std::uint8_t>> Keys();
    // The rest of the words as raw code bytes, 0..255.
    std::optional<std::vector<std::uint8_t>> CodeBytes();
    void ExpectEnd();

    // A word given as a key that names none, so that the caller can say
    // which key gives it when it is a character of the layout.
    const std::string& UnknownKey() const { return unknownKey_; }

private:
    std::optional<std::int64_t> Read(std::string_view role, bool signedAllowed);
    std::optional<std::uint8_t> Key();
    std::optional<std::uint8_t> CodeByte();
    // Every word left, each read by `read`; `none` says what is missing when
    // no word is left at all.
    std::optional<std::vector<std::uint8_t>> EachOfTheRest(
        std::string_view none, std::optional<std::uint8_t> (Arguments::*read)());

    std::string_view usage_;
    std::vector<std::string_view> words_;
    std::string_view text_;
    std::size_t next_ = 0;
    std::string error_;
    std::string unknownKey_;
    KeyLookup* keys_ = nullptr;
};

}  // namespace kbdsim
