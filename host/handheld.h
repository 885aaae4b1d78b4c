// The handheld's facts as its devices present them: register addresses, the
// shared page's words, the control codes of its drivers, the display's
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

// The controller's read command, and what the SPI driver hands out at once.
inline constexpr std::uint8_t kReadKeyCodes = 0x90;
inline constexpr std::uint32_t kSpiMaxCodes = 16;

// Control codes of "SPI1:" and "QZU1:".
inline constexpr std::uint32_t kSpiTransaction = 0xC8010004;
inline constexpr std::uint32_t kModeOn = 0xC8000004;
inline constexpr std::uint32_t kModeOff = 0xC8000008;

// The display's escapes: its power state, and its two settings.
inline constexpr std::uint32_t kEscapePowerState = 0x1804;
inline constexpr std::uint32_t kEscapeSetting1 = 0xC0230004;
inline constexpr std::uint32_t kEscapeSetting2 = 0xC0230008;

// Window messages the hot keys send.
inline constexpr std::uint32_t kMessageChordKey = 0x201;    // WM_LBUTTONDOWN
inline constexpr std::uint32_t kMessageUtilityKey = 0x400;  // WM_USER

// Device and window names.
inline constexpr const char* kSpiDeviceName = "SPI1:";
inline constexpr const char* kUtilityDeviceName = "QZU1:";
inline constexpr const char* kQzutilWindowName = "QZUTIL";  // its class and its name

}  // namespace host::handheld
