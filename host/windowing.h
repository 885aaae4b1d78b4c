// The windowing subsystem's part in typing: for every key event the keyboard
// driver delivers, it asks the driver's character conversion for the
// event's character, with the key-state array and the Alt+number entry block
// it keeps for the keyboard, and shows what was typed. kbdsim plays it for a
// loaded library, the tests for a driver linked with them; the driver is
// reached through its conversion export either way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/trace.h"
#include "platform/keyboard_driver.h"

namespace host {

// The virtual-key word of the callback's first call: the start-up call
// announces the keyboard and is no key event, so no character is asked for it.
inline constexpr std::uint32_t kStartUpVirtualKey = 0x10000;

// What every output slot holds before a call, so that a slot the driver
// leaves alone can be told from one it wrote.
inline constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

// The output arrays' length: room beyond the two slots the driver is told
// of, in case a faulty one trusts a wrong buffer size.
inline constexpr std::size_t kOutputSlots = 16;

// The windowing model: what the windowing subsystem keeps for the keyboard
// between calls of the conversion. It makes one call at a time; a user that
// takes key events on one thread and other calls on another serialises them.
struct Windowing {
    // The driver's KeybdDriverVKeyToUnicode, looked up by name or linked.
    KeybdDriverVKeyToUnicodeFn toUnicode = nullptr;
    // One byte per virtual key, in which the driver records every event
    // (down, previously down, toggled) and from which it makes the shift state.
    std::array<std::uint8_t, kKeyStateArraySize> keyState{};
    // The Alt+number entry in progress, which the driver keeps here.
    ToUnicodeInfo info{};
};

// One call of the conversion. The `no...` options pass a null pointer in
// place of the model's block or an output array, and `bufferSize` may be
// wrong, to see the driver refuse a bad call.
struct CharacterRequest {
    std::uint32_t vk = 0;
    std::uint32_t event = 0;  // KeyStateDownFlag, KeyStatePrevDownFlag, or 0 for a release
    std::uint32_t bufferSize = 2;
    bool noState = false;
    bool noInfo = false;
    bool noCount = false;
    bool noShifts = false;
    bool noChars = false;
};

// What a call gave back: kUnwritten in every slot the driver did not write.
struct CharacterAnswer {
    CharacterRequest request;
    std::uint32_t result = 0;
    std::uint32_t error = 0;  // the last-error code after the call, cleared before it
    std::uint32_t count = kUnwritten;
    std::array<std::uint32_t, kOutputSlots> shiftStates{};
    std::array<std::uint32_t, kOutputSlots> characters{};
};

// Calls the conversion with the model's key-state array and info block.
CharacterAnswer RequestCharacter(Windowing& windowing, const CharacterRequest& request);

// What the windowing subsystem does with a key event the driver delivers: it
// asks for the event's character, marking a press of a key that is already
// down as a repeat. Nothing for the start-up call.
std::optional<CharacterAnswer> TakeKeyEvent(Windowing& windowing, std::uint32_t vk,
                                            std::uint32_t flags);

// The call as the trace records it: the first slots, empty where unwritten.
CharLine TraceLineOf(const CharacterAnswer& answer);

// The character a call typed: one written with a shift state written and
// without KeyShiftNoCharacterFlag. Empty when it typed none.
std::optional<std::uint32_t> TypedCharacter(const CharLine& line);

// The text on a screen after one more typed character: the character added,
// or for a backspace the character before it taken away.
void ShowTypedCharacter(std::vector<std::uint32_t>& text, std::uint32_t character);

}  // namespace host
