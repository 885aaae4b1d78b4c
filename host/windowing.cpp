// The windowing model: the key event to the character request, and the
// request to the typed text.

#include "host/windowing.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "host/trace.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"

namespace host {
namespace {

// Turns a key event into one conversion call, and that call's outcome into text. TakeKeyEvent
// builds the request, RequestCharacter makes the call, TraceLineOf keeps the first slots, and
// TypedCharacter decides from that line whether there is a character for ShowTypedCharacter. The
// Windowing block carries the keyboard's state between calls.
constexpr std::uint32_t kBackspace = 0x08;

// A driver that itself writes 0xDEADBEEF is taken as not having written.
std::optional<std::uint32_t> Written(std::uint32_t slot)
{
    if (slot == kUnwritten)
        return std::nullopt;
    return slot;
}

// A press of a key that is already down is an auto-repeat, and the windowing
// subsystem says so in the event it passes on.
std::uint32_t KeyEventOf(const Windowing& windowing, std::uint32_t vk, std::uint32_t flags)
{
    bool press = (flags & KeyStateDownFlag) != 0;
    // Read before the conversion call, in which the driver records this press; read afterwards, a
    // first press would look like a repeat.
    bool down = (windowing.keyState[vk & 0xFF] & KeyStateDownFlag) != 0;
    return press && down ? flags | KeyStatePrevDownFlag : flags;
}

}  // namespace

CharacterAnswer RequestCharacter(Windowing& windowing, const CharacterRequest& request)
{
    CharacterAnswer answer;
    answer.request = request;
    answer.shiftStates.fill(kUnwritten);
    answer.characters.fill(kUnwritten);

    // Cleared so that an error left by earlier work isn't taken for this call's.
    platform::SetLastErrorCode(0);
    answer.result = windowing.toUnicode(
        request.vk, request.event, request.noState ? nullptr : windowing.keyState.data(),
        request.noInfo ? nullptr : &windowing.info, request.bufferSize,
        request.noCount ? nullptr : &answer.count,
        request.noShifts ? nullptr : answer.shiftStates.data(),
        request.noChars ? nullptr : answer.characters.data());
    answer.error = platform::LastErrorCode();
    return answer;
}

std::optional<CharacterAnswer> TakeKeyEvent(Windowing& windowing, std::uint32_t vk,
                                            std::uint32_t flags)
{
    // Tested on the whole word: masked to its low byte, 0x10000 would pass for key 0.
    if (vk == kStartUpVirtualKey)
        return std::nullopt;
    CharacterRequest request;
    request.vk = vk;
    request.event = KeyEventOf(windowing, vk, flags);
    return RequestCharacter(windowing, request);
}

CharLine TraceLineOf(const CharacterAnswer& answer)
{
    return CharLine{answer.request.vk,
                    answer.request.event,
                    answer.result,
                    answer.error,
                    Written(answer.count),
                    Written(answer.characters[0]),
                    Written(answer.shiftStates[0])};
}

std::optional<std::uint32_t> TypedCharacter(const CharLine& line)
{
    // The shift state must be known to exist before its flag is read.
    if (!line.character || !line.shift || (*line.shift & KeyShiftNoCharacterFlag) != 0)
        return std::nullopt;
    return line.character;
}

void ShowTypedCharacter(std::vector<std::uint32_t>& text, std::uint32_t character)
{
    // A backspace is never stored, and on empty text it does nothing, since pop_back needs an
    // element.
    if (character != kBackspace)
        text.push_back(character);
    else if (!text.empty())
        text.pop_back();
}

}  // namespace host
