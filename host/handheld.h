// The handheld's facts as its devices present them: register addresses and
// bits, the shared page's words, the control codes of its drivers, the display's
// escapes, the messages and windows. The emulation's device models and
// kbdsim's traces both name them from here. The driver keeps names of its own
// for the same facts, so that the emulation checks it rather than agreeing
// with it by construction.
#pragma once

#include <cstdint>

namespace host::handheld {

// Kernel addresses of the registers the device models answer to.
inline constexpr std::uint32_t kSspData = 0xA307006C;
inline constexpr std::uint32_t kSspStatus = 0xA3070074;
inline constexpr std::uint32_t kGpioBase = 0xA3440000;
inline constexpr std::uint32_t kGpioLevel = kGpioBase + 0x00;
inline constexpr std::uint32_t kGpioSet = kGpioBase + 0x08;
inline constexpr std::uint32_t kGpioClear = kGpioBase + 0x0C;
inline constexpr std::uint32_t kGpioEdgeDetect = kGpioBase + 0x18;
inline constexpr std::uint32_t kPowerSequenceRegister = 0xA4400400;

// The GPIO lines of the controller's path, and the bits of the SSP status
// register it shows.
inline constexpr std::uint32_t kGpioBusyLine = 1u << 10;    // high while the controller is busy
inline constexpr std::uint32_t kGpioChipSelect = 1u << 25;  // low selects the controller
inline constexpr std::uint32_t kSspTransmitNotFull = 0x2;
inline constexpr std::uint32_t kSspReceiveNotEmpty = 0x4;

// The values the power sequences write to the power-sequence register.
inline constexpr std::uint32_t kPowerOffStarts = 0x2000;
inline constexpr std::uint32_t kPowerOffEnds = 0x200F;
inline constexpr std::uint32_t kPowerOnStarts = 0x2010;
inline constexpr std::uint32_t kPowerOnEnds = 0x201F;

// The shared page and its words, by offset.
inline constexpr std::uint32_t kSharedPageBase = 0xA8014000;
inline constexpr std::uint32_t kSharedPageSize = 0x2000;
inline constexpr std::uint32_t kSharedAltGrLockWord = 0x600;    // written by the utility key
inline constexpr std::uint32_t kSharedKeyboardSetting = 0x604;  // 16 bits, sent to the controller
inline constexpr std::uint32_t kSharedChordWindow = 0x1600;     // 32 bits, a window handle

// A key's code as the controller hands it out: the key's number (0 to 127),
// with the release bit set when the key is let go.
inline constexpr std::uint8_t kReleaseBit = 0x80;
inline constexpr std::uint8_t kKeyNumberMask = 0x7F;

// The controller's read command, its keyboard setting command (followed by
// the setting's two bytes), and what the SPI driver hands out at once.
inline constexpr std::uint8_t kReadKeyCodes = 0x90;
inline constexpr std::uint8_t kKeyboardSetting = 0x95;
inline constexpr std::uint32_t kSpiMaxCodes = 16;

// Control codes of "SPI1:" and "QZU1:".
inline constexpr std::uint32_t kSpiTransaction = 0xC8010004;
inline constexpr std::uint32_t kModeOn = 0xC8000004;
inline constexpr std::uint32_t kModeOff = 0xC8000008;

// The modes "QZU1:" is told of, by their ids.
inline constexpr std::uint32_t kModeCapsLock = 0x64;
inline constexpr std::uint32_t kModeAltGrLock = 0x69;
inline constexpr std::uint32_t kModeNumericOverlay = 0x6B;

// The display's escapes: its power state, and its two settings.
inline constexpr std::uint32_t kEscapePowerState = 0x1804;
inline constexpr std::uint32_t kEscapeSetting1 = 0xC0230004;
inline constexpr std::uint32_t kEscapeSetting2 = 0xC0230008;

// Window messages the hot keys send.
inline constexpr std::uint32_t kMessageChordKey = 0x201;    // WM_LBUTTONDOWN
inline constexpr std::uint32_t kMessageUtilityKey = 0x400;  // WM_USER

// The virtual keys the fourteen chord keys deliver: chords 1 to 11, then 12
// to 14.
inline constexpr std::uint32_t kChord1VirtualKey = 0xC1;
inline constexpr std::uint32_t kChord11VirtualKey = 0xCB;
inline constexpr std::uint32_t kChord12VirtualKey = 0xD1;
inline constexpr std::uint32_t kChord14VirtualKey = 0xD3;

// The chord key (1 to 14) whose virtual key this is, or 0 for none.
constexpr int ChordOfVirtualKey(std::uint32_t vk)
{
    if (vk >= kChord1VirtualKey && vk <= kChord11VirtualKey)
        return static_cast<int>(vk - kChord1VirtualKey) + 1;
    if (vk >= kChord12VirtualKey && vk <= kChord14VirtualKey)
        return static_cast<int>(vk - kChord12VirtualKey) + 12;
    return 0;
}

// Registry keys and values the driver reads: the current user's letter
// switch, and, under the driver's own key, its interrupt thread's priority
// (named by QZlib, qzlib::kPriorityValueName).
inline constexpr const char* kLetterSwitchKey = "SOFTWARE\\QZ";
inline constexpr const char* kLetterSwitchValue = "NRDkbswitch";
inline constexpr const char* kDriverKey = "\\Drivers\\BuiltIn\\KeyBd";

// Device and window names.
inline constexpr const char* kSpiDeviceName = "SPI1:";
inline constexpr const char* kUtilityDeviceName = "QZU1:";
inline constexpr const char* kQzutilWindowName = "QZUTIL";  // its class and its name

}  // namespace host::handheld
