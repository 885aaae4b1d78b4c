// The windowing subsystem's keyboard-driver interface: the exports a keyboard
// driver library offers, the callback it delivers key events through, and the
// flag words and blocks they exchange.
#pragma once

#include <cstdint>

// Key events go to the windowing subsystem through this callback: the
// virtual-key word, the scan code and the key-state flags of one event.
using KeyEventCallback = void (*)(std::uint32_t virtualKey, std::uint32_t scanCode,
                                  std::uint32_t keyStateFlags);

// The caller's Alt+number entry block passed to KeybdDriverInitStates and
// KeybdDriverVKeyToUnicode: nine 32-bit words.
struct ToUnicodeInfo {
    std::uint32_t entryActive;
    std::uint32_t digitsTyped;
    std::uint32_t hexadecimal;
    std::uint32_t digitCount;
    std::uint32_t digitKeys[5];
};
static_assert(sizeof(ToUnicodeInfo) == 36);

inline constexpr std::uint32_t kKeyStateArraySize = 256;

// Key-state flags of an event, and the bits of a key-state array byte.
inline constexpr std::uint32_t KeyStateDownFlag = 0x80;
inline constexpr std::uint32_t KeyStatePrevDownFlag = 0x40;
inline constexpr std::uint32_t KeyStateToggledFlag = 0x01;

// The shift-state word that accompanies each character.
inline constexpr std::uint32_t KeyShiftAnyCtrlFlag = 0x40000000;
inline constexpr std::uint32_t KeyShiftAnyShiftFlag = 0x20000000;
inline constexpr std::uint32_t KeyShiftAnyAltFlag = 0x10000000;
inline constexpr std::uint32_t KeyShiftCapitalFlag = 0x08000000;
inline constexpr std::uint32_t KeyShiftLeftCtrlFlag = 0x04000000;
inline constexpr std::uint32_t KeyShiftLeftShiftFlag = 0x02000000;
inline constexpr std::uint32_t KeyShiftLeftAltFlag = 0x01000000;
inline constexpr std::uint32_t KeyShiftLeftWinFlag = 0x00800000;
inline constexpr std::uint32_t KeyShiftRightCtrlFlag = 0x00400000;
inline constexpr std::uint32_t KeyShiftRightShiftFlag = 0x00200000;
inline constexpr std::uint32_t KeyShiftRightAltFlag = 0x00100000;
inline constexpr std::uint32_t KeyShiftRightWinFlag = 0x00080000;
inline constexpr std::uint32_t KeyShiftDeadFlag = 0x00020000;
inline constexpr std::uint32_t KeyShiftNoCharacterFlag = 0x00010000;
inline constexpr std::uint32_t KeyShiftNumLockFlag = 0x00001000;

// What a driver adds to these words beyond the platform's own bits, passed to
// the windowing subsystem unchanged.
// The marks on the virtual-key word of some events:
// a press the driver makes up beside a key's own event: the dummy stroke, a
// modifier pressed again after a substitution, the Windows key of a chord,
// the utility key's F20, the overlay's NumLock;
inline constexpr std::uint32_t kMadeUpMark = 0x01000000;
// the event of a key that the driver delivers in its own way rather than as
// a typing key: a modifier, Caps Lock made from Shift, a chord key, the
// overlay's NumLock, and the stand-in for a key the driver keeps back.
inline constexpr std::uint32_t kSpecialKeyMark = 0x02000000;
// In the shift-state word, beside KeyShiftNoCharacterFlag: the event went
// into an Alt+number entry.
inline constexpr std::uint32_t kAltNumberEntryBit = 0x00002000;

// Marks a function as one of the library's exports.
#define KEYBD_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// The loader calls a library's entry point as the system calls its own API
// (WINAPI): on 32-bit x86 the called function pops its arguments, where the
// C convention leaves them to the caller; on ARM the two are one.
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define KEYBD_DRIVER_ENTRY_API __stdcall
#else
#define KEYBD_DRIVER_ENTRY_API
#endif

// The exports, for code linked with a driver library. The windowing
// subsystem finds them by name instead, as the function types below.
KEYBD_DRIVER_EXPORT std::int32_t KEYBD_DRIVER_ENTRY_API KeybdDriverEntry(void* instance,
                                                                         std::uint32_t reason,
                                                                         void* reserved);
KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverGetInfo(std::uint32_t keyboard, std::int32_t infoId,
                                                    void* block);
KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverSetMode(std::uint32_t keyboard, std::int32_t modeId,
                                                    const std::int32_t* settings);
KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverInitializeEx(KeyEventCallback callback);
KEYBD_DRIVER_EXPORT void KeybdDriverPowerHandler(std::int32_t powerOff);
KEYBD_DRIVER_EXPORT std::int32_t KeybdDriverInitStates(std::uint32_t keyboard,
                                                       std::uint8_t* keyState,
                                                       ToUnicodeInfo* toUnicodeInfo);
KEYBD_DRIVER_EXPORT std::uint32_t KeybdDriverVKeyToUnicode(
    std::uint32_t virtualKey, std::uint32_t keyEvent, std::uint8_t* keyState,
    ToUnicodeInfo* toUnicodeInfo, std::uint32_t bufferSize, std::uint32_t* characterCount,
    std::uint32_t* shiftStates, std::uint32_t* characters);

// The exports, looked up by name. KeybdDriverEntry is the library's entry
// point, called by the loader with the reason for the call.
extern "C" {
using KeybdDriverEntryFn = std::int32_t(KEYBD_DRIVER_ENTRY_API*)(void* instance,
                                                                 std::uint32_t reason,
                                                                 void* reserved);
using KeybdDriverGetInfoFn = std::int32_t (*)(std::uint32_t keyboard, std::int32_t infoId,
                                              void* block);
using KeybdDriverSetModeFn = std::int32_t (*)(std::uint32_t keyboard, std::int32_t modeId,
                                              const std::int32_t* settings);
using KeybdDriverInitializeExFn = std::int32_t (*)(KeyEventCallback callback);
using KeybdDriverPowerHandlerFn = void (*)(std::int32_t powerOff);
using KeybdDriverInitStatesFn = std::int32_t (*)(std::uint32_t keyboard, std::uint8_t* keyState,
                                                 ToUnicodeInfo* toUnicodeInfo);
using KeybdDriverVKeyToUnicodeFn = std::uint32_t (*)(
    std::uint32_t virtualKey, std::uint32_t keyEvent, std::uint8_t* keyState,
    ToUnicodeInfo* toUnicodeInfo, std::uint32_t bufferSize, std::uint32_t* characterCount,
    std::uint32_t* shiftStates, std::uint32_t* characters);
}

// The names under which the exports are found.
inline constexpr const char* kKeybdDriverExportNames[] = {
    "KeybdDriverGetInfo",      "KeybdDriverSetMode",    "KeybdDriverInitializeEx",
    "KeybdDriverPowerHandler", "KeybdDriverInitStates", "KeybdDriverVKeyToUnicode",
};
inline constexpr const char* kKeybdDriverEntryName = "KeybdDriverEntry";
