// Parsing scenario lines. Every rejection says what is wrong and what would be
// right, because the person reading it is usually in the middle of writing a
// scenario.

#include "kbdsim/script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/handheld.h"
#include "host/host.h"
#include "kbdsim/key_names.h"
#include "kbdsim/text.h"
#include "kbdsim/typing.h"
#include "platform/platform.h"
#include "platform/qzlib.h"

namespace kbdsim {

namespace {

// A word of the line as a message shows it: escaped where it would not
// print, and cut where it would not fit on a line.
std::string Quote(std::string_view word)
{
    return "'" + VisibleText(word, 40) + "'";
}

// ---------------------------------------------------------------- close words
// The edit distance that counts swapping two neighbouring letters as one
// edit, the commonest slip in typing ("hlep"). Words of very different
// lengths are far apart without counting, so that a long bad word costs no
// more than reading it.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // Above anything IsClose accepts, which is 2 at most.
    constexpr std::size_t kFar = 99;
    // Each insertion or deletion changes the length by one, so a difference above 2 already means
    // more than 2 edits. The sizes are unsigned, hence the smaller is taken from the larger.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > 2)
        return kFar;
    // Three rows of the table are enough: previous stands for one letter of a less than row, and
    // before for two less, which only the swap needs.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitute});
            // A swapped pair costs one edit on top of the distance two letters back in both words.
            // For hlep and help, at i = 3 and j = 3, before[1] is 0, so the cell becomes 1 where
            // substitutions alone give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Moves the rows back by one without copying. row is left with the oldest contents, which
        // the next round overwrites.
        before.swap(previous);
        previous.swap(row);
    }
    // The last swap put the finished row into previous. If a is empty the loop never ran, and this
    // is the length of b.
    return previous[b.size()];
}

// Goes by rising cost: overlong words are turned away first, then a shared beginning counts as
// close, and only then are the edits counted.
bool IsClose(std::string_view typed, std::string_view known)
{
    // Lowers no more letters than the known word has. A long word goes on only if it begins with
    // the known one, as pressing does with press.
    if (typed.size() > known.size() + 2 && !Lower(typed.substr(0, known.size())).starts_with(known))
        return false;
    if (typed.size() > 64)
        return false;  // no name is that long: nothing is close
    std::string a = Lower(typed);
    // Both words need two letters, or a single letter would be close to every name that begins
    // with it.
    if (a.size() >= 2 && known.size() >= 2 && (known.starts_with(a) || a.starts_with(known)))
        return true;
    // Names of up to four letters allow one edit, longer ones two. With two, set would be close to
    // bed, which shares just its middle letter.
    return EditDistance(a, known) <= (known.size() <= 4 ? 1u : 2u);
}

// "a, b or c"
std::string Alternatives(const std::vector<std::string_view>& words, std::string_view quote = "")
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += std::string(quote) + std::string(words[i]) + std::string(quote);
    }
    return text;
}

// Suggests words in the order of known, each once even if known repeats it. The text starts with a
// blank and is empty when nothing is close, so callers append it without a test.
std::string CloseWords(std::string_view typed, const std::vector<std::string_view>& known)
{
    std::vector<std::string_view> close;
    for (std::string_view word : known)
        if (IsClose(typed, word) && std::find(close.begin(), close.end(), word) == close.end())
            close.push_back(word);
    if (close.empty())
        return "";
    return " (did you mean " + Alternatives(close, "'") + "?)";
}

// ---------------------------------------------------------------- numbers
// A number as the scenario writes it: decimal, or 0x hexadecimal, with a
// leading minus where the value is signed. It is taken as a 32-bit word.
struct Number {
    // Reading starts from NotANumber, so ParseNumber can return early at any point and the result
    // already says that it failed.
    enum class Status { Ok, NotANumber, TooBig };
    Status status = Status::NotANumber;
    // Kept apart from the magnitude, so that callers can refuse a minus with a message of their
    // own and tell -5 from 4294967291.
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// Reads the sign, then the prefix, then digits to the end of the text. A wrong character anywhere
// makes it no number, even after the value has grown too big.
Number ParseNumber(std::string_view text)
{
    Number number;
    if (!text.empty() && text[0] == '-') {
        number.negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The prefix needs something after it: 0x alone is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return number;
    std::uint64_t value = 0;
    bool tooBig = false;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return number;
        // The value is at most 0x100000000 before this step, so sixteen times that plus 15 stays
        // far below the 64-bit limit.
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            tooBig = true;
            value = 0xFFFFFFFFull + 1;  // stays above the limit without overflowing
        }
    }
    number.magnitude = value;
    // With a minus the range ends at -2147483648; without one the whole 32-bit word is open, up to
    // 4294967295.
    std::uint64_t limit = number.negative ? 0x80000000ull : 0xFFFFFFFFull;
    number.status = tooBig || value > limit ? Number::Status::TooBig : Number::Status::Ok;
    return number;
}

// ---------------------------------------------------------------- reading arguments
// Reads the words after the command's name, one at a time; the first problem
// becomes the line's error and every later read fails.
class Arguments {
public:
    // Keeps views and no copies of the text, so the usage and the line behind the words must
    // outlive this object.
    Arguments(std::string_view usage, std::vector<std::string_view> words)
        : usage_(usage), words_(std::move(words))
    {
    }

    // The message doubles as the failure flag, so Fail must never be given an empty one.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    bool AtEnd() const { return next_ >= words_.size(); }
    std::size_t Remaining() const { return words_.size() - next_; }
    // The view is empty at the end, so test AtEnd before taking its first character.
    std::string_view Peek() const { return AtEnd() ? std::string_view() : words_[next_]; }

    // The first message stays, since later ones may only follow from it. This lets a parser read
    // several words in a row and test Failed once.
    void Fail(std::string message)
    {
        if (error_.empty())
            error_ = std::move(message);
    }
    // For a missing or surplus word, where the form of the whole line helps more than a remark
    // about one word.
    void FailUsage(std::string_view what)
    {
        Fail(std::string(what) + "; the line reads: " + std::string(usage_));
    }

    // The next word if it is one of `choices` (any case); nullopt otherwise.
    std::optional<std::string> Keyword(const std::vector<std::string_view>& choices,
                                       std::string_view role = "")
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
        // Case is ignored, but the result has the spelling used in choices, so callers can compare
        // it exactly. A word that matches nothing is not consumed.
        for (std::string_view choice : choices) {
            if (lower == Lower(choice)) {
                ++next_;
                return std::string(choice);
            }
        }
        Fail("expected " + what + ", not " + Quote(word) + CloseWords(word, choices));
        return std::nullopt;
    }

    // Call it before Fail: the word is kept only while no error is recorded, so that it belongs to
    // the message that is shown.
    void FailUnknownKey(std::string_view word)
    {
        if (error_.empty())
            unknownKey_ = word;
    }
    const std::string& UnknownKey() const { return unknownKey_; }

    // Only the typed word is lowered, so keyword has to be written in small letters.
    bool NextIs(std::string_view keyword) const { return !AtEnd() && Lower(Peek()) == keyword; }
    // Does not test for the end; call it only after NextIs or AtEnd has shown that there is a
    // word.
    void Skip() { ++next_; }

    // An unsigned number within lo..hi; `role` names it in messages.
    std::optional<std::uint32_t> Unsigned(std::string_view role, std::uint32_t lo = 0,
                                          std::uint32_t hi = 0xFFFFFFFFu,
                                          std::string_view rangeText = "")
    {
        // With a range to name, a negative number is reported as out of it.
        std::optional<std::int64_t> value = Read(role, !rangeText.empty());
        if (!value)
            return std::nullopt;
        // A caller that narrows the range must also give rangeText, which ends the message. Read
        // has already moved past the word, hence next_ - 1. For a key number both 200 and -1 are
        // refused here.
        if (*value < lo || *value > hi) {
            Fail(std::string(role) + " " + std::string(words_[next_ - 1]) +
                 " is out of range: " + std::string(rangeText));
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(*value);
    }

    // A 32-bit word that may be written with a leading minus.
    std::optional<std::int32_t> Signed(std::string_view role)
    {
        std::optional<std::int64_t> value = Read(role, true);
        if (!value)
            return std::nullopt;
        // Goes through the unsigned type to keep the bits: 0xFFFFFFFF is accepted and becomes -1,
        // the same as writing -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
    }

    // Silent after an earlier failure, when the words left over are merely those that were not
    // read.
    void ExpectEnd()
    {
        if (!Failed() && !AtEnd())
            FailUsage("unexpected " + Quote(words_[next_]));
    }

private:
    // Consumes the word before judging it, so a bad one is passed as well. nullopt always comes
    // with a recorded error, and the same holds for Unsigned, Signed and Keyword; that is why
    // parsers may use their values once Failed is false.
    std::optional<std::int64_t> Read(std::string_view role, bool signedAllowed)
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
            Fail(Quote(word) + " is not a valid " + std::string(role) +
                 ": write a number in decimal or as 0x hexadecimal");
            return std::nullopt;
        }
        // Tested before the size, so -5000000000 as a count is told that it cannot be negative and
        // not that it is too low. Even -0 is refused.
        if (number.negative && !signedAllowed) {
            Fail(Quote(word) + ": a " + std::string(role) + " cannot be negative");
            return std::nullopt;
        }
        if (number.status == Number::Status::TooBig) {
            Fail(Quote(word) + " does not fit in a 32-bit word (" +
                 (number.negative ? "-2147483648 is the lowest" : "4294967295 is the highest") +
                 ")");
            return std::nullopt;
        }
        // The magnitude is at most 4294967295 here, which 64 bits hold with either sign.
        std::int64_t magnitude = static_cast<std::int64_t>(number.magnitude);
        return number.negative ? -magnitude : magnitude;
    }

    std::string_view usage_;
    std::vector<std::string_view> words_;
    // Index of the first unread word; equal to the number of words at the end.
    std::size_t next_ = 0;
    std::string error_;
    // The word that was no key name, which ParseLine passes on beside the message. Empty for any
    // other error.
    std::string unknownKey_;
};

std::vector<std::string_view> KeyNameWords()
{
    std::vector<std::string_view> names;
    for (const KeyName& entry : KeyNames())
        names.push_back(entry.name);
    return names;
}

// A key is a number, or a name where the key has an obvious one. A word that
// starts like a number is taken as one, so that "-1" and "200" are reported as
// out of range rather than as unknown names.
std::optional<std::vector<std::uint8_t>> KeyNumbers(Arguments& args)
{
    if (args.AtEnd()) {
        args.FailUsage("no keys given (a key is a number 0..127 or a name such as lshift or a)");
        return std::nullopt;
    }
    std::vector<std::uint8_t> keys;
    while (!args.AtEnd() && !args.Failed()) {
        std::string_view word = args.Peek();
        // A word that starts with a digit is never looked up as a name, so 1 means key number 1
        // whatever the key types. The cast is needed because isdigit does not take negative
        // values, and bytes of UTF-8 text can be negative as char.
        if (!std::isdigit(static_cast<unsigned char>(word[0])) && word[0] != '-') {
            args.Skip();
            if (std::optional<std::uint8_t> key = KeyByName(word)) {
                keys.push_back(*key);
                continue;
            }
            args.FailUnknownKey(word);
            args.Fail(Quote(word) + " is not a key: write a key number 0..127 or a key name" +
                      CloseWords(word, KeyNameWords()) +
                      "; kbdsim --help (or help keys in a live session) lists the names");
            break;
        }
        // Consumes the word even when it is bad, and the error ends the loop, so the loop cannot
        // stall.
        std::optional<std::uint32_t> key = args.Unsigned("key number", 0, 127, "keys are 0..127");
        if (key)
            keys.push_back(static_cast<std::uint8_t>(*key));
    }
    // One bad key discards the whole list, so a line never acts on only some of its keys.
    return args.Failed() ? std::nullopt : std::optional(keys);
}

// Works like KeyNumbers but without names and over the full byte range, since raw codes include
// releases: 158, or 0x9E, is key 30 going up.
std::optional<std::vector<std::uint8_t>> CodeBytes(Arguments& args)
{
    if (args.AtEnd()) {
        args.FailUsage("no code bytes given (bytes are 0..255)");
        return std::nullopt;
    }
    std::vector<std::uint8_t> codes;
    while (!args.AtEnd() && !args.Failed()) {
        std::optional<std::uint32_t> code = args.Unsigned("byte", 0, 255, "bytes are 0..255");
        if (code)
            codes.push_back(static_cast<std::uint8_t>(*code));
    }
    return args.Failed() ? std::nullopt : std::optional(codes);
}

// ---------------------------------------------------------------- the commands
using Parser = std::optional<Command> (*)(Arguments& args);

std::optional<Command> ParseStart(Arguments& args)
{
    args.ExpectEnd();
    return StartCommand{};
}

// The action is a template argument and not a parameter, so that each form is a plain function
// that fits the table's Parser pointer.
template <KeysCommand::Action action>
std::optional<Command> ParseKeys(Arguments& args)
{
    std::optional<std::vector<std::uint8_t>> keys = KeyNumbers(args);
    if (!keys)
        return std::nullopt;
    return KeysCommand{action, *keys};
}

// The argument is all that separates codes (true) from queue (false). It stays in the command,
// where StartsDriverFirst reads it again.
template <bool raiseInterrupt>
std::optional<Command> ParseCodes(Arguments& args)
{
    std::optional<std::vector<std::uint8_t>> codes = CodeBytes(args);
    if (!codes)
        return std::nullopt;
    return CodesCommand{raiseInterrupt, *codes};
}

std::optional<Command> ParseInterrupt(Arguments& args)
{
    args.ExpectEnd();
    return InterruptCommand{};
}

std::optional<Command> ParseWait(Arguments& args)
{
    // No range is given, so anything from 0 to 4294967295 is accepted.
    std::optional<std::uint32_t> ms = args.Unsigned("number of milliseconds");
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return WaitCommand{*ms};
}

std::optional<Command> ParsePower(Arguments& args)
{
    std::optional<std::string> state = args.Keyword({"off", "on"});
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    // The command carries true for off, in line with the 1 that the power handler gets for it.
    return PowerCommand{*state == "off"};
}

std::optional<Command> ParseGetInfo(Arguments& args)
{
    std::optional<std::int32_t> id = args.Signed("information id");
    bool nullBlock = false;
    // Counts only as the second word: getinfo null alone fails above, where null is read as the
    // id.
    if (args.NextIs("null")) {
        nullBlock = true;
        args.Skip();
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return GetInfoCommand{*id, nullBlock};
}

std::optional<Command> ParseSetMode(Arguments& args)
{
    // Empty settings stand for the null block, and 1 is the id when the line gives none.
    SetModeCommand command{std::nullopt, 1};
    if (args.NextIs("null")) {
        args.Skip();
    } else {
        // Both words are needed: setmode 500 fails with a missing repeat rate.
        std::optional<std::int32_t> delay = args.Signed("initial delay");
        std::optional<std::int32_t> rate = args.Signed("repeat rate");
        if (args.Failed())
            return std::nullopt;
        command.settings = std::array<std::int32_t, 2>{*delay, *rate};
    }
    // Shared by both forms, so setmode null 2 and setmode 500 30 2 each give the id 2.
    if (!args.AtEnd()) {
        std::optional<std::int32_t> id = args.Signed("mode id");
        if (id)
            command.id = *id;
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return command;
}

std::optional<Command> ParseInitStates(Arguments& args)
{
    bool nullInfo = false;
    if (!args.AtEnd()) {
        // Read with Keyword and not NextIs, because null is the one word allowed here and a slip
        // such as nul then gets it as a suggestion.
        nullInfo = args.Keyword({"null"}).has_value();
    }
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return InitStatesCommand{nullInfo};
}

std::optional<Command> ParseToUnicode(Arguments& args)
{
    host::CharacterRequest request;
    std::optional<std::uint32_t> vk = args.Unsigned("virtual-key word");
    std::optional<std::uint32_t> flags = args.Unsigned("key-state flags word");
    if (args.Failed())
        return std::nullopt;
    request.vk = *vk;
    request.event = *flags;
    // Options may come in any order and may repeat; a second size replaces the first. A bad size
    // records an error, which ends the loop.
    while (!args.AtEnd() && !args.Failed()) {
        std::optional<std::string> option = args.Keyword(
            {"size", "nostate", "noinfo", "nocount", "noshifts", "nochars"}, "a tounicode option");
        if (!option)
            break;
        if (*option == "size") {
            std::optional<std::uint32_t> size = args.Unsigned("buffer size");
            if (size)
                request.bufferSize = *size;
        } else if (*option == "nostate") {
            request.noState = true;
        } else if (*option == "noinfo") {
            request.noInfo = true;
        } else if (*option == "nocount") {
            request.noCount = true;
        } else if (*option == "noshifts") {
            request.noShifts = true;
        } else {
            // Only nochars is left, as Keyword lets no word through that is not in its list. A new
            // option needs its own branch above this one.
            request.noChars = true;
        }
    }
    if (args.Failed())
        return std::nullopt;
    return ToUnicodeCommand{request};
}

// ---------------------------------------------------------------- set lines
//
// Each set line is one row of kSetTable: its name, its parser, its effect on
// the simulated handheld and its help. The parser makes a SetCommand of the
// words after the name; the effect applies it when the line runs.

constexpr const char* kLetterSwitchKey = "SOFTWARE\\QZ";
constexpr const char* kLetterSwitchValue = "NRDkbswitch";
// The two keys lie under different roots: the effects below use the current user for the letter
// switch and the local machine for this one.
constexpr const char* kDriverKey = "\\Drivers\\BuiltIn\\KeyBd";

// The last step of each set parser: it makes sure that no words are left and packs the value. The
// command has no effect attached yet; ParseSet adds it.
std::optional<Command> Set(Arguments& args, Setting setting, std::uint32_t value = 0)
{
    args.ExpectEnd();
    if (args.Failed())
        return std::nullopt;
    return SetCommand{setting, value};
}

// Turns the word into 1 or 0, which the effects test against 0.
std::optional<Command> SetPresence(Arguments& args, Setting setting)
{
    std::optional<std::string> presence = args.Keyword({"present", "absent"});
    if (!presence)
        return std::nullopt;
    return Set(args, setting, *presence == "present" ? 1 : 0);
}

std::optional<Command> SetSpi(Arguments& args)
{
    // Handled before Keyword because a number follows it. The list below still holds fail, but
    // only so that its message names all three choices.
    if (args.NextIs("fail")) {
        args.Skip();
        std::optional<std::uint32_t> count = args.Unsigned("number of transactions");
        if (!count)
            return std::nullopt;
        return Set(args, Setting::SpiFailNext, *count);
    }
    std::optional<std::string> presence = args.Keyword({"present", "absent", "fail"});
    if (!presence)
        return std::nullopt;
    return Set(args, Setting::SpiPresent, *presence == "present" ? 1 : 0);
}

// A row of the table has one effect for all its forms, so the setting has to tell a count of
// failures from presence.
void ApplySpi(const SetCommand& command)
{
    if (command.setting == Setting::SpiFailNext)
        host::SetFault(&host::Faults::spiFailures, command.value);
    else
        host::TheHandheld().spi.SetPresent(command.value != 0);
}

std::optional<Command> SetUtility(Arguments& args)
{
    return SetPresence(args, Setting::UtilityPresent);
}

void ApplyUtility(const SetCommand& command)
{
    host::TheHandheld().utility.SetPresent(command.value != 0);
}

std::optional<Command> SetDisplay(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"power", "fail", "setting1", "setting2"}, "a display item");
    if (!what)
        return std::nullopt;
    if (*what == "power") {
        std::optional<std::uint32_t> state = args.Unsigned("power state");
        if (!state)
            return std::nullopt;
        return Set(args, Setting::DisplayPower, *state);
    }
    if (*what == "fail") {
        std::optional<std::string> onOff = args.Keyword({"on", "off"});
        if (!onOff)
            return std::nullopt;
        return Set(args, Setting::DisplayFail, *onOff == "on" ? 1 : 0);
    }
    std::optional<std::int32_t> value = args.Signed("setting value");
    if (!value)
        return std::nullopt;
    // The signed value is stored as its bits, and ApplyDisplay casts it back: -5 travels as
    // 0xFFFFFFFB and arrives as -5.
    return Set(args, *what == "setting1" ? Setting::DisplaySetting1 : Setting::DisplaySetting2,
               static_cast<std::uint32_t>(*value));
}

void ApplyDisplay(const SetCommand& command)
{
    switch (command.setting) {
        case Setting::DisplayPower:
            host::TheHandheld().display.SetPowerState(command.value);
            break;
        case Setting::DisplayFail:
            host::SetFault(&host::Faults::displayFails, command.value != 0);
            break;
        // Both display settings come here; power and fail have cases of their own.
        default:
            host::TheHandheld().display.SetSetting(
                command.setting == Setting::DisplaySetting1 ? 1 : 2,
                static_cast<std::int32_t>(command.value));
            break;
    }
}

std::optional<Command> SetWindow(Arguments& args)
{
    // QZUTIL is the only window accepted, so the word is checked and then dropped: the setting
    // already says which window it is.
    if (!args.Keyword({"QZUTIL"}, "a window the simulator knows"))
        return std::nullopt;
    return SetPresence(args, Setting::QzutilWindow);
}

void ApplyWindow(const SetCommand& command)
{
    host::TheHandheld().windows.SetQzutilPresent(command.value != 0);
}

std::optional<Command> SetShared(Arguments& args)
{
    std::optional<std::uint32_t> offset = args.Unsigned("offset");
    if (!offset)
        return std::nullopt;
    using host::handheld::kSharedChordWindow;
    using host::handheld::kSharedKeyboardSetting;
    // Compared as a number, so 1540 serves as well as 0x604.
    if (*offset != kSharedKeyboardSetting && *offset != kSharedChordWindow) {
        args.Fail("the shared page has no word at " + Format("0x%X", *offset) +
                  " for set: the offsets are 0x604 (16 bits) and 0x1600 (32 bits, a window "
                  "handle)");
        return std::nullopt;
    }
    // The two words differ in width. This one is limited to 16 bits here, so 0x10000 is refused
    // and the cast in ApplyShared loses nothing.
    if (*offset == kSharedKeyboardSetting) {
        std::optional<std::uint32_t> value =
            args.Unsigned("value", 0, 0xFFFF, "the word at 0x604 has 16 bits (0..0xFFFF)");
        if (!value)
            return std::nullopt;
        return Set(args, Setting::SharedWord604, *value);
    }
    std::optional<std::uint32_t> value = args.Unsigned("window handle");
    if (!value)
        return std::nullopt;
    return Set(args, Setting::SharedWord1600, *value);
}

void ApplyShared(const SetCommand& command)
{
    if (command.setting == Setting::SharedWord604)
        host::TheHandheld().sharedPage.Write16(host::handheld::kSharedKeyboardSetting,
                                               static_cast<std::uint16_t>(command.value));
    else
        host::TheHandheld().sharedPage.Write32(host::handheld::kSharedChordWindow, command.value);
}

std::optional<Command> SetRas(Arguments& args)
{
    std::optional<std::uint32_t> count = args.Unsigned("number of connections");
    if (!count)
        return std::nullopt;
    return Set(args, Setting::RasConnections, *count);
}

void ApplyRas(const SetCommand& command)
{
    host::TheHandheld().remoteAccess.SetActiveConnections(command.value);
}

std::optional<Command> SetLetterSwitch(Arguments& args)
{
    // Absent is a setting of its own and not a special number, since a missing registry value and
    // a stored 0 are different states and every 32-bit number can be stored.
    if (args.NextIs("absent")) {
        args.Skip();
        return Set(args, Setting::LetterSwitchAbsent);
    }
    std::optional<std::uint32_t> value = args.Unsigned("letter switch value (or 'absent')");
    if (!value)
        return std::nullopt;
    return Set(args, Setting::LetterSwitch, *value);
}

// For absent only the value is deleted, not the key that holds it.
void ApplyLetterSwitch(const SetCommand& command)
{
    if (command.setting == Setting::LetterSwitchAbsent)
        host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::CurrentUser,
                                                 kLetterSwitchKey, kLetterSwitchValue);
    else
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::CurrentUser, kLetterSwitchKey,
                                              kLetterSwitchValue, command.value);
}

std::optional<Command> SetPriority(Arguments& args)
{
    // As with the letter switch: none removes the value, while 0 is a priority like any other and
    // gets stored.
    if (args.NextIs("none")) {
        args.Skip();
        return Set(args, Setting::PriorityNone);
    }
    std::optional<std::uint32_t> value = args.Unsigned("priority (or 'none')");
    if (!value)
        return std::nullopt;
    return Set(args, Setting::Priority, *value);
}

void ApplyPriority(const SetCommand& command)
{
    if (command.setting == Setting::PriorityNone)
        host::TheHandheld().registry.DeleteValue(platform::RegistryRoot::LocalMachine, kDriverKey,
                                                 qzlib::kPriorityValueName);
    else
        host::TheHandheld().registry.SetDword(platform::RegistryRoot::LocalMachine, kDriverKey,
                                              qzlib::kPriorityValueName, command.value);
}

std::optional<Command> SetFail(Arguments& args)
{
    std::optional<std::string> what =
        args.Keyword({"map", "event", "thread", "priority"}, "a start-up fault");
    if (!what)
        return std::nullopt;
    if (*what == "map") {
        // Mappings are numbered from 1, so 0 is refused like 4, with the three names in the
        // message.
        std::optional<std::uint32_t> n =
            args.Unsigned("mapping", 1, 3, "1 GPIO, 2 shared page or 3 control window");
        if (!n)
            return std::nullopt;
        return Set(args, Setting::FailMapping, *n);
    }
    if (*what == "event")
        return Set(args, Setting::FailEvent);
    if (*what == "thread")
        return Set(args, Setting::FailThread);
    // Only priority is left after the three tests, because Keyword has checked the word.
    return Set(args, Setting::FailPriority);
}

// The map fault takes its number from the command. The other three have no value and are switched
// on, and no form of the line switches them off.
void ApplyFail(const SetCommand& command)
{
    switch (command.setting) {
        case Setting::FailMapping:
            host::SetFault(&host::Faults::mappingsUntilFailure, command.value);
            break;
        case Setting::FailEvent:
            host::SetFault(&host::Faults::namedEventCreationFails, true);
            break;
        case Setting::FailThread:
            host::SetFault(&host::Faults::threadCreationFails, true);
            break;
        default:
            host::SetFault(&host::Faults::threadPriorityFails, true);
            break;
    }
}

std::optional<Command> SetController(Arguments& args)
{
    // The word busy is required but carries no value; the state comes from the word after it.
    if (!args.Keyword({"busy"}))
        return std::nullopt;
    std::optional<std::string> state = args.Keyword({"stuck", "normal"});
    if (!state)
        return std::nullopt;
    return Set(args, Setting::ControllerBusyStuck, *state == "stuck" ? 1 : 0);
}

void ApplyController(const SetCommand& command)
{
    host::SetFault(&host::Faults::busyStuck, command.value != 0);
}

// SetNames, ParseSet and SetHelpOf all walk the table, so a new row needs no further entry
// elsewhere. A new Setting for an existing row does need a branch in that row's effect, where the
// last branch takes whatever is not named.
struct SetEntry {
    std::string_view name;
    Parser parse;
    // Copied into the SetCommand, so that the line can run later without looking up its row.
    SettingEffect apply;
    std::vector<CommandHelp> help;  // a line for each form, as `kbdsim --help` lists them
};

// clang-format off
const SetEntry kSetTable[] = {
    {"spi",          SetSpi,          ApplySpi,          {{"set spi present|absent",           "whether \"SPI1:\" can be opened"},
                                                          {"set spi fail N",                   "the next N SPI transactions fail"}}},
    {"utility",      SetUtility,      ApplyUtility,      {{"set utility present|absent",       "the device \"QZU1:\""}}},
    {"display",      SetDisplay,      ApplyDisplay,      {{"set display power N",              "the power state escape 0x1804 reports (0 on)"},
                                                          {"set display fail on|off",          "display escapes return a negative result"},
                                                          {"set display setting1|setting2 V",  "a display setting (signed, default 0)"}}},
    {"window",       SetWindow,       ApplyWindow,       {{"set window QZUTIL present|absent", "the window \"QZUTIL\""}}},
    {"shared",       SetShared,       ApplyShared,       {{"set shared 0x604|0x1600 VALUE",    "a shared page word (16 or 32 bits)"}}},
    {"ras",          SetRas,          ApplyRas,          {{"set ras N",                        "active remote-access connections"}}},
    {"letterswitch", SetLetterSwitch, ApplyLetterSwitch, {{"set letterswitch N|absent",        "\"NRDkbswitch\" under \"SOFTWARE\\QZ\""}}},
    {"priority",     SetPriority,     ApplyPriority,     {{"set priority N|none",              "the interrupt thread's configured priority"}}},
    {"fail",         SetFail,         ApplyFail,         {{"set fail map N",                   "start-up mapping N fails: 1 GPIO, 2 shared page, 3 control"},
                                                          {"set fail event|thread|priority",   "\"DisplayStandbyEvent\", the thread or its priority fails"}}},
    {"controller",   SetController,   ApplyController,   {{"set controller busy stuck|normal", "the controller's busy line stays high, or behaves"}}},
};
// clang-format on

std::optional<Command> ParseSet(Arguments& args)
{
    // Keyword returns the spelling of the table whatever case was typed, so the exact comparison
    // in the loop finds the row.
    std::optional<std::string> what = args.Keyword(SetNames(), "what to set");
    if (!what)
        return std::nullopt;
    for (const SetEntry& entry : kSetTable) {
        if (entry.name != *what)
            continue;
        std::optional<Command> command = entry.parse(args);
        // Each parser of this table makes a SetCommand; std::get would throw on any other kind.
        if (command)
            std::get<SetCommand>(*command).apply = entry.apply;
        return command;
    }
    return std::nullopt;
}

// A name may have several rows, one for each line of help. ParseLine takes the first that matches,
// so that row's usage is the one shown in messages. A null parser marks rows that serve the help
// alone: type is dealt with before the table is searched.
struct CommandEntry {
    std::string_view name;
    Parser parse;
    CommandHelp help;
};

// clang-format off
const CommandEntry kCommandTable[] = {
    {"start",      ParseStart,                              {"start",                         "call KeybdDriverInitializeEx with the simulator's callback"}},
    {"press",      ParseKeys<KeysCommand::Action::Press>,   {"press K...",                    "the keys' press codes as one batch, then the interrupt"}},
    {"release",    ParseKeys<KeysCommand::Action::Release>, {"release K...",                  "the same with the release codes (K + 0x80)"}},
    {"tap",        ParseKeys<KeysCommand::Action::Tap>,     {"tap K...",                      "for each key in turn, a press batch, then a release batch"}},
    {"codes",      ParseCodes<true>,                        {"codes B...",                    "these raw codes as one batch"}},
    {"queue",      ParseCodes<false>,                       {"queue B...",                    "put raw codes in the controller without the interrupt"}},
    {"interrupt",  ParseInterrupt,                          {"interrupt",                     "raise the keyboard interrupt"}},
    {"wait",       ParseWait,                               {"wait MS",                       "MS milliseconds pass; time-outs fire at their instants"}},
    {"power",      ParsePower,                              {"power off|on",                  "KeybdDriverPowerHandler with 1 or 0"}},
    {"getinfo",    ParseGetInfo,                            {"getinfo ID [null]",             "KeybdDriverGetInfo with a four-word block, or null"}},
    {"setmode",    ParseSetMode,                            {"setmode DELAY RATE [ID]",       "KeybdDriverSetMode with the two words (ID default 1)"}},
    {"setmode",    ParseSetMode,                            {"setmode null [ID]",             "KeybdDriverSetMode with a null block"}},
    {"initstates", ParseInitStates,                         {"initstates [null]",             "KeybdDriverInitStates, or with a null info block"}},
    {"tounicode",  ParseToUnicode,                          {"tounicode VK FLAGS [OPTION...]", "KeybdDriverVKeyToUnicode as the windowing model calls it;"}},
    {"tounicode",  ParseToUnicode,                          {"",                              "options: size N, nostate, noinfo, nocount, noshifts, nochars"}},
    {"set",        ParseSet,                                {"set WHAT ...",                  "change the simulated handheld (below)"}},
    {"type",       nullptr,                                 {"type TEXT",                     "type the text on the layout as a person would: Shift,"}},
    {"type",       nullptr,                                 {"",                              "Ctrl+Alt, the AltGr lock, dead keys, else Alt+number"}},
    {"type",       nullptr,                                 {"type \"TEXT\"",                 "keeps blanks and #; escapes \\\" \\\\ \\b \\t \\n \\r \\e \\xHH"}},
};
// clang-format on

std::vector<CommandHelp> CommandHelpOf()
{
    // Keeps the order of the table, so a row with an empty usage has to stay right below the row
    // it continues.
    std::vector<CommandHelp> help;
    for (const CommandEntry& entry : kCommandTable)
        help.push_back(entry.help);
    return help;
}

std::vector<CommandHelp> SetHelpOf()
{
    // A set row holds all its help lines in one vector, so they are spliced into one flat list:
    // spi alone gives two.
    std::vector<CommandHelp> help;
    for (const SetEntry& entry : kSetTable)
        help.insert(help.end(), entry.help.begin(), entry.help.end());
    return help;
}

}  // namespace

// The views point at the literals in the table and stay valid for the whole run of the program.
std::vector<std::string_view> SetNames()
{
    std::vector<std::string_view> names;
    for (const SetEntry& entry : kSetTable)
        names.push_back(entry.name);
    return names;
}

// These two must stay below the tables. Objects at namespace scope are built in the order of their
// definitions in a file, so higher up they would copy from a table not yet built. Initialisers in
// other files cannot count on them either.
const std::vector<CommandHelp> kCommandHelp = CommandHelpOf();
const std::vector<CommandHelp> kSetHelp = SetHelpOf();

// Opens CloseWords, which is local to this file, to other code, so that suggestions follow the
// same rules everywhere.
std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& known)
{
    return CloseWords(typed, known);
}

std::string HelpColumns(const std::vector<CommandHelp>& entries)
{
    std::string text;
    for (const CommandHelp& entry : entries) {
        std::string usage = entry.usage;
        // Summaries start after 36 characters: two blanks and 34 for the usage. A usage of 34 or
        // more would touch its summary, which then moves to the next line behind 36 blanks. An
        // empty usage becomes 34 blanks, so its summary continues the one above.
        if (usage.size() < 34)
            usage.append(34 - usage.size(), ' ');
        else
            usage += "\n" + std::string(36, ' ');
        text += "  " + usage + entry.summary + "\n";
    }
    return text;
}

namespace {

// `type TEXT`: the text runs to the end of the line or a comment, without the
// blanks around it. `type "TEXT"` keeps blanks and # and takes the escapes
// \" \\ \t \n \r \b \e and \xHH.
std::optional<std::string> QuotedTypeText(std::string_view rest, std::string& error)
{
    std::string text;
    // Starts past the opening quote, which the caller has already seen.
    std::size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] != '\\') {
            text += rest[i];
            continue;
        }
        // Steps onto the escaped character, so an escaped quote does not end the text. A backslash
        // at the very end leaves i at the size, which is reported below as a missing quote.
        if (++i == rest.size())
            break;
        switch (rest[i]) {
            case '"':
            case '\\':
                text += rest[i];
                break;
            case 't':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 'b':
                text += '\b';
                break;
            case 'e':
                text += '\x1B';
                break;
            case 'x': {
                // The size test keeps both digits inside the line. In \x4" the second is the
                // closing quote, which ParseNumber refuses. The prefix makes it read hexadecimal,
                // so \x41 gives A.
                Number n = i + 2 < rest.size()
                               ? ParseNumber("0x" + std::string(rest.substr(i + 1, 2)))
                               : Number{};
                if (n.status != Number::Status::Ok) {
                    error = "\\x takes two hexadecimal digits in a type line";
                    return std::nullopt;
                }
                // Two digits make at most 0xFF, so this is one byte. ParseType decodes the
                // finished text as UTF-8, so \xC3\xA9 together type é.
                text += static_cast<char>(n.magnitude);
                // Leaves i on the second digit; the loop itself steps past it.
                i += 2;
                break;
            }
            default:
                error = "unknown escape '\\" + VisibleText(rest.substr(i, 1)) +
                        "' in a type line: the escapes are \\\" \\\\ \\t \\n \\r \\b \\e and \\xHH";
                return std::nullopt;
        }
    }
    if (i >= rest.size()) {
        error = "the text of the type line has no closing \"";
        return std::nullopt;
    }
    // Only blanks or a comment may follow the closing quote, so type "a" b is an error and the b
    // is not dropped unnoticed.
    std::string_view after = rest.substr(i + 1);
    std::size_t end = after.find_first_not_of(" \t");
    if (end != std::string_view::npos && after[end] != '#') {
        error = "unexpected " + Quote(after.substr(end)) +
                " after the quoted text; the line reads: type TEXT";
        return std::nullopt;
    }
    return text;
}

// nullopt means that this is no type line and the command table should be tried. A ParsedLine
// without a command means that it is one and carries the error.
std::optional<ParsedLine> ParseType(std::string_view line)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.size() - start < 4 ||
        Lower(line.substr(start, 4)) != "type")
        return std::nullopt;
    std::string_view rest = line.substr(start + 4);
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
        return std::nullopt;  // another word that starts so
    std::size_t first = rest.find_first_not_of(" \t");
    rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    std::string text;
    if (!rest.empty() && rest[0] == '"') {
        std::string error;
        std::optional<std::string> quoted = QuotedTypeText(rest, error);
        if (!quoted)
            return ParsedLine{std::nullopt, error, ""};
        text = *quoted;
    } else {
        // The comment is cut first and then the blanks before it, so type a b # note gives the
        // text "a b".
        rest = rest.substr(0, rest.find('#'));
        std::size_t last = rest.find_last_not_of(" \t");
        text = last == std::string_view::npos ? "" : std::string(rest.substr(0, last + 1));
    }
    // Reached by type alone, by type # note and by an empty pair of quotes.
    if (text.empty())
        return ParsedLine{std::nullopt,
                          "no text given; the line reads: type TEXT (or type \"TEXT\" to keep "
                          "blanks and #)",
                          ""};
    return ParsedLine{TypeCommand{DecodeUtf8(text), {}}, "", ""};
}

}  // namespace

// True for the commands that feed keys to the driver, raise its interrupt, switch its power or let
// time pass. queue makes the same CodesCommand as codes but raises no interrupt, so it gives
// false, as do start itself, set and direct calls such as getinfo.
bool StartsDriverFirst(const Command& command)
{
    return std::holds_alternative<KeysCommand>(command) ||
           std::holds_alternative<TypeCommand>(command) ||
           (std::holds_alternative<CodesCommand>(command) &&
            std::get<CodesCommand>(command).raiseInterrupt) ||
           std::holds_alternative<InterruptCommand>(command) ||
           std::holds_alternative<WaitCommand>(command) ||
           std::holds_alternative<PowerCommand>(command);
}

// Handles one line and keeps nothing between calls. The result holds a command, or an error, or
// neither when the line is blank or only a comment, so callers have to tell three cases apart.
ParsedLine ParseLine(std::string_view line, const ParseContext& context)
{
    // A byte-order mark is how some editors start a UTF-8 file; it says
    // nothing about the line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (line.starts_with(kByteOrderMark))
        line.remove_prefix(kByteOrderMark.size());
    // Must come before the comment is cut, or type "#" would lose its text.
    if (std::optional<ParsedLine> typed = ParseType(line))
        return *typed;
    std::size_t comment = line.find('#');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty())
        return {};

    // Command names in the table are in small letters, so lowering the typed word makes them match
    // in any case.
    std::string verb = Lower(words[0]);
    for (const CommandEntry& entry : kCommandTable) {
        if (entry.name != verb || entry.parse == nullptr)
            continue;
        Arguments args(entry.help.usage, {words.begin() + 1, words.end()});
        std::optional<Command> command = entry.parse(args);
        // Failed decides and not the command, because ParseStart and ParseInterrupt return one
        // even when a surplus word has been reported.
        if (args.Failed())
            return {std::nullopt, args.Error(), args.UnknownKey()};
        return {command, "", ""};
    }

    std::vector<std::string_view> names;
    // Names repeat in the table for their help lines, so each is taken once; the commands that the
    // context adds follow them.
    for (const CommandEntry& entry : kCommandTable)
        if (std::find(names.begin(), names.end(), entry.name) == names.end())
            names.push_back(entry.name);
    names.insert(names.end(), context.ownCommands.begin(), context.ownCommands.end());
    // The full list of commands appears only when nothing is close. For wiat the message offers
    // wait instead.
    std::string close = CloseWords(words[0], names);
    if (!close.empty())
        return {std::nullopt, "unknown command " + Quote(words[0]) + close, ""};
    return {std::nullopt,
            "unknown command " + Quote(words[0]) + "; the commands are " + Alternatives(names) +
                " (" + std::string(context.helpPointer) + " describes them)",
            ""};
}

}  // namespace kbdsim
