// The controller link: the microcontroller's commands, the byte exchange over
// the SSP registers, the key-code reads through the SPI bus driver, the
// register windows and the power sequences.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace kbd {

inline constexpr std::uint32_t kKeyBatchSize = 16;

// Fetched keys: entry i of the three arrays describes the i-th raw code.
struct KeyBatch {
    std::uint32_t vkeys[kKeyBatchSize];
    std::uint32_t scanCodes[kKeyBatchSize];
    std::uint32_t stateFlags[kKeyBatchSize];
};

// Controller commands, in the controller's own bit order.
inline constexpr std::uint8_t kCommandReadKeyCodes = 0x90;
inline constexpr std::uint8_t kCommandClockByte = 0x11;
inline constexpr std::uint8_t kCommandKeyboardSetting = 0x95;

inline constexpr std::uint32_t kSpiTransaction = 0xC8010004;

// Fixed kernel addresses of the registers the direct path drives.
inline constexpr std::uint32_t kSspData = 0xA307006C;
inline constexpr std::uint32_t kSspStatus = 0xA3070074;
inline constexpr std::uint32_t kSspTransmitNotFull = 0x2;
inline constexpr std::uint32_t kSspReceiveNotEmpty = 0x4;
inline constexpr std::uint32_t kGpioLevel = 0xA3440000;
inline constexpr std::uint32_t kGpioSet = 0xA3440008;
inline constexpr std::uint32_t kGpioClear = 0xA344000C;
inline constexpr std::uint32_t kGpioBusyLine = 0x400;        // GPIO 10
inline constexpr std::uint32_t kGpioChipSelect = 0x2000000;  // GPIO 25

// The windows mapped at start-up.
inline constexpr std::uint32_t kGpioWindowBase = 0xA3440000;
inline constexpr std::uint32_t kGpioWindowSize = 0x20;
inline constexpr std::uint32_t kGpioEdgeDetectOffset = 0x18;
inline constexpr std::uint32_t kSharedPageBase = 0xA8014000;
inline constexpr std::uint32_t kSharedPageSize = 0x2000;
inline constexpr std::uint32_t kControlWindowBase = 0xA4400000;
inline constexpr std::uint32_t kControlWindowSize = 0x404;
inline constexpr std::uint32_t kPowerSequenceOffset = 0x400;
inline constexpr std::uint32_t kWindowProtection = 0x204;  // read-write, not cached

// Offsets of the shared page.
inline constexpr std::uint32_t kSharedAltGrLock = 0x600;
inline constexpr std::uint32_t kSharedKeyboardSetting = 0x604;
inline constexpr std::uint32_t kSharedChordWindow = 0x1600;

// Values written to the power-sequence register.
inline constexpr std::uint32_t kPowerOffStart = 0x2000;
inline constexpr std::uint32_t kPowerOffEnd = 0x200F;
inline constexpr std::uint32_t kPowerOnStart = 0x2010;
inline constexpr std::uint32_t kPowerOnEnd = 0x201F;

// Everything the controller link keeps. The windows and handles are set once
// by StartHardware, before the interrupt thread exists (whose creation orders
// them before everything it does), and never released.
// keyCodeBuffer and keyCodeCount carry the power-on read's codes to the
// interrupt thread's next fetch, without a lock: the count publishes the
// codes (release store after them, acquire exchange before reading them), and
// only the power-on read ever writes the buffer.
struct LinkState {
    void* gpioWindow = nullptr;
    void* sharedPage = nullptr;
    void* controlWindow = nullptr;
    platform::Handle displayStandbyEvent = nullptr;
    platform::Handle spiDevice = nullptr;
    std::atomic<std::uint8_t> keyCodeBuffer[kKeyBatchSize] = {};
    std::atomic<std::uint32_t> keyCodeCount{0};
};
extern LinkState link;

// Byte exchange and key-code reads.
std::uint8_t ReverseBits(std::uint8_t value);
void SelectController(std::uint32_t select);
// One full-duplex byte exchange; false when a poll's bound ran out.
bool ExchangeByte(std::uint8_t send, std::uint8_t* received);
void ReadKeyCodesDirect();
std::uint32_t ReadKeyCodesSpi(std::uint8_t (&codes)[kKeyBatchSize]);
std::uint32_t SendKeyboardSetting();
std::uint32_t FetchKeyCodes(KeyBatch& batch);

// Hardware start-up and power sequencing.
std::uint32_t StartHardware();
void RunPowerSequence(std::uint32_t powerOff);

// Shared-page access that never touches a window that was not mapped.
bool SharedPageMapped();
std::uint32_t ReadSharedWord(std::uint32_t offset);
void WriteSharedWord(std::uint32_t offset, std::uint32_t value);

}  // namespace kbd
