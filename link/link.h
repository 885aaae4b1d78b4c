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

// The power-on read's codes wait for the interrupt thread's next fetch in one
// of two buffers, without a lock: the power handler may not wait for the
// interrupt thread. One word says which buffer holds codes not fetched yet
// and how many, and which buffer a fetch is copying out of; a read fills the
// other one, so that a read that runs while a fetch copies never mixes its
// codes into the fetch's. Every change of the word is a compare-exchange:
// the read publishes its codes with release order after the last of them,
// and the fetch claims them with acquire order before it reads them; the
// fetch's release when it is done orders its reads before any later read's
// writes.
using KeyCodeBuffer = std::atomic<std::uint8_t>[kKeyBatchSize];

// The word's bits.
inline constexpr std::uint32_t kPendingCountMask = 0x1F;     // codes waiting; 0: none
inline constexpr std::uint32_t kPendingBufferBit = 1u << 5;  // set: they wait in buffer 1
inline constexpr std::uint32_t kCopyingBit = 1u << 6;        // a fetch is copying codes out
inline constexpr std::uint32_t kCopiedBufferBit = 1u << 7;   // set: it copies from buffer 1
static_assert(kKeyBatchSize <= kPendingCountMask);

// The word, read out.
struct PowerOnCodes {
    std::uint32_t count;   // codes waiting to be fetched; 0: none
    std::uint32_t buffer;  // the buffer they wait in
    bool copying;          // a fetch is copying codes out
    std::uint32_t copied;  // the buffer it copies from
};
inline PowerOnCodes UnpackPowerOnCodes(std::uint32_t word)
{
    return {word & kPendingCountMask, (word & kPendingBufferBit) != 0 ? 1u : 0u,
            (word & kCopyingBit) != 0, (word & kCopiedBufferBit) != 0 ? 1u : 0u};
}

// Everything the controller link keeps. The windows and handles are set once
// by StartHardware, before the interrupt thread exists (whose creation orders
// them before everything it does), and never released.
struct LinkState {
    void* gpioWindow = nullptr;
    void* sharedPage = nullptr;
    void* controlWindow = nullptr;
    platform::Handle displayStandbyEvent = nullptr;
    platform::Handle spiDevice = nullptr;
    KeyCodeBuffer keyCodeBuffers[2] = {};
    std::atomic<std::uint32_t> powerOnCodes{0};  // the word above
};
extern LinkState link;

// Byte exchange and key-code reads.
std::uint8_t ReverseBits(std::uint8_t value);
void SelectController(std::uint32_t select);
// One full-duplex byte exchange; false when a poll's bound ran out.
bool ExchangeByte(std::uint8_t send, std::uint8_t* received);
void ReadKeyCodesDirect();
// The two halves of taking the power-on read's codes: the claim, which gives
// their count (0: none) and the buffer to copy them from, and the release once
// they are copied. FetchKeyCodes does both.
std::uint32_t ClaimPowerOnCodes(std::uint32_t* buffer);
void ReleasePowerOnCodes();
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
