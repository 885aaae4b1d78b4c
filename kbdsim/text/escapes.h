// The one escape set: how a character that would not print is written in
// quoted text, both ways. The typed text is shown with it, and type and
// expect typed read it, so that what a message shows can be pasted into a
// scenario as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kbdsim {

// Appends the character as quoted text writes it: itself where it prints
// (UTF-8), else its escape: a letter of its own ("\r", "\e"), "\xHH" for
// the other control characters, "\u{H...}" for what is no character (a
// surrogate, a code above U+10FFFF). The quote and the backslash are
// escaped too.
void AppendEscaped(std::string& text, std::uint32_t character);

// Appends the escape "\u{H...}" of a character, for one that prints but is
// invisible.
void AppendCodeEscape(std::string& text, std::uint32_t character);

// One escape read from `text` at `i`, which is just after its backslash:
// the character, and `i` moved past the escape; or nothing, and `error`
// says what is wrong (`where` names the line's kind: "a type line").
std::optional<std::uint32_t> ReadEscape(std::string_view text, std::size_t& i,
                                        std::string_view where, std::string& error);

// The escapes as a message lists them: \" \\ \a \b \t ... \xHH \u{H...}.
std::string EscapeList();

}  // namespace kbdsim
