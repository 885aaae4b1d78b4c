// The keyboard controller's protocol: the byte exchange over the SSP
// registers, the key-code reads through the SPI bus driver and directly, the
// keyboard setting, and the fetch that turns raw codes into a KeyBatch.

#include <algorithm>
#include <cstdint>

#include "layouts/tables.h"
#include "link/link.h"
#include "platform/keyboard_driver.h"
#include "platform/platform.h"
#include "platform/registers.h"

namespace kbd {
namespace {

// The controller's bit order is the reverse of the port's.
// clang-format off
inline constexpr std::uint8_t kReversedNibble[16] = {
    0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
    0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF,
};
// clang-format on

// Codes the controller sends when it has nothing to say.
inline constexpr std::uint8_t kNoKeyCode = 0x7F;
inline constexpr std::uint8_t kNoKeyCodeReleased = 0xFF;

inline constexpr std::uint8_t kReleaseBit = 0x80;
inline constexpr std::uint8_t kKeyNumberMask = 0x7F;

// A poll of the port gives up after this many reads, a few milliseconds on the
// device: a controller that never answers must not hang the power handler.
inline constexpr std::uint32_t kPollLimit = 100000;

bool StatusShows(std::uint32_t bit)
{
    return (platform::ReadRegister32(kSspStatus) & bit) != 0;
}

bool ControllerIdle()
{
    return (platform::ReadRegister32(kGpioLevel) & kGpioBusyLine) == 0;
}

template <typename Condition>
bool PollUntil(Condition condition)
{
    for (std::uint32_t polls = 0; polls < kPollLimit; ++polls) {
        if (condition())
            return true;
    }
    return false;
}

bool DrainReceiveFifo()
{
    return PollUntil([] {
        if (!StatusShows(kSspReceiveNotEmpty))
            return true;
        platform::ReadRegister32(kSspData);
        return false;
    });
}

// The frame of a direct read, with the chip select already low: the read
// command, the count, then one clock byte per code. Codes past the
// buffer's end are still clocked out, so that the controller is left empty,
// and dropped. Ends early when the controller stops answering, keeping what
// it had stored.
std::uint32_t ClockOutKeyCodes(KeyCodeBuffer& buffer)
{
    std::uint8_t received = 0;
    if (!ExchangeByte(kCommandReadKeyCodes, &received))
        return 0;
    std::uint8_t announced = 0;
    if (!ExchangeByte(kCommandClockByte, &announced))
        return 0;

    std::uint32_t stored = 0;
    for (std::uint32_t i = 0; i < announced; ++i) {
        std::uint8_t code = 0;
        if (!ExchangeByte(kCommandClockByte, &code))
            break;
        if (code == kNoKeyCode || code == kNoKeyCodeReleased || stored == kKeyBatchSize)
            continue;
        buffer[stored].store(code, std::memory_order_relaxed);
        ++stored;
    }
    return stored;
}

bool SpiTransaction(const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                    std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    return platform::DeviceControl(link.spiDevice, kSpiTransaction, in, inSize, out, outSize,
                                   bytesReturned);
}

// Takes the codes the power-on read left, if any, and copies them out.
std::uint32_t TakePowerOnCodes(std::uint8_t (&codes)[kKeyBatchSize])
{
    std::uint32_t buffer = 0;
    std::uint32_t count = ClaimPowerOnCodes(&buffer);
    if (count == 0)
        return 0;
    for (std::uint32_t i = 0; i < count; ++i)
        codes[i] = link.keyCodeBuffers[buffer][i].load(std::memory_order_relaxed);
    ReleasePowerOnCodes();
    return count;
}

// Keeps the bits of the power-on codes' word that `keep` has and sets those
// of `set`, whatever another thread did to the word meanwhile; the word as
// it was. Acquire and release at once, as each caller needs one of them.
std::uint32_t UpdatePowerOnCodes(std::uint32_t keep, std::uint32_t set)
{
    std::uint32_t word = link.powerOnCodes.load(std::memory_order_relaxed);
    while (!link.powerOnCodes.compare_exchange_weak(
        word, (word & keep) | set, std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    return word;
}

}  // namespace

std::uint8_t ReverseBits(std::uint8_t value)
{
    return static_cast<std::uint8_t>(kReversedNibble[value & 0xF] << 4 |
                                     kReversedNibble[value >> 4]);
}

// The line is always raised first, so that selecting starts a fresh frame.
void SelectController(std::uint32_t select)
{
    platform::WriteRegister32(kGpioSet, kGpioChipSelect);
    if (select)
        platform::WriteRegister32(kGpioClear, kGpioChipSelect);
}

bool ExchangeByte(std::uint8_t send, std::uint8_t* received)
{
    if (!DrainReceiveFifo())
        return false;
    std::uint8_t wire = ReverseBits(send);
    if (!PollUntil([] { return StatusShows(kSspTransmitNotFull); }))
        return false;
    if (!PollUntil(ControllerIdle))
        return false;
    platform::WriteRegister32(kSspData, static_cast<std::uint32_t>(wire) << 8);
    if (!PollUntil([] { return StatusShows(kSspReceiveNotEmpty); }))
        return false;
    *received = ReverseBits(platform::ReadRegister8(kSspData));
    return true;
}

// Codes still pending from an earlier read are dropped first, so that no
// fetch can claim the buffer while it fills. The one filled is the one no
// fetch is copying out of: the acquire pairs with that fetch's release, so
// a buffer it let go is written only after its last read of it.
void ReadKeyCodesDirect()
{
    std::uint32_t was = UpdatePowerOnCodes(~kPendingCountMask, 0);
    std::uint32_t buffer = (was & kCopyingBit) != 0 && (was & kCopiedBufferBit) == 0 ? 1 : 0;

    SelectController(1);
    std::uint32_t stored = ClockOutKeyCodes(link.keyCodeBuffers[buffer]);
    SelectController(0);

    UpdatePowerOnCodes(kCopyingBit | kCopiedBufferBit,
                       stored | (buffer != 0 ? kPendingBufferBit : 0));
}

// The acquire pairs with the read's release: every code counted is in place.
std::uint32_t ClaimPowerOnCodes(std::uint32_t* buffer)
{
    std::uint32_t word = link.powerOnCodes.load(std::memory_order_relaxed);
    std::uint32_t claimed;
    do {
        if ((word & kPendingCountMask) == 0)
            return 0;
        claimed = kCopyingBit | ((word & kPendingBufferBit) != 0 ? kCopiedBufferBit : 0);
    } while (!link.powerOnCodes.compare_exchange_weak(word, claimed, std::memory_order_acquire,
                                                      std::memory_order_relaxed));
    *buffer = (word & kPendingBufferBit) != 0 ? 1 : 0;
    return word & kPendingCountMask;
}

void ReleasePowerOnCodes()
{
    UpdatePowerOnCodes(~kCopyingBit, 0);
}

// Into the caller's buffer, never the shared one: a power-on read running at
// the same time fills that one, and the two reads' codes must not mix.
std::uint32_t ReadKeyCodesSpi(std::uint8_t (&codes)[kKeyBatchSize])
{
    const std::uint8_t command = kCommandReadKeyCodes;
    std::uint32_t returned = 0;
    if (!SpiTransaction(&command, 1, codes, kKeyBatchSize, &returned))
        return 0;
    return std::min(returned, kKeyBatchSize);
}

// Before a successful start-up the shared page may not be mapped; there is
// then no setting to send.
std::uint32_t SendKeyboardSetting()
{
    if (!SharedPageMapped())
        return 0;
    std::uint16_t setting =
        platform::ReadRegister16(platform::WindowAddress(link.sharedPage, kSharedKeyboardSetting));
    const std::uint8_t command[3] = {
        kCommandKeyboardSetting,
        static_cast<std::uint8_t>(setting >> 8),
        static_cast<std::uint8_t>(setting & 0xFF),
    };
    return SpiTransaction(command, sizeof(command), nullptr, 0, nullptr) ? 1 : 0;
}

// Codes that the power-on read collected are handed out first, without
// asking the SPI driver. Each read lands in the fetch's own buffer.
std::uint32_t FetchKeyCodes(KeyBatch& batch)
{
    std::uint8_t codes[kKeyBatchSize] = {};
    std::uint32_t count = TakePowerOnCodes(codes);
    if (count == 0)
        count = ReadKeyCodesSpi(codes);

    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t code = codes[i];
        batch.vkeys[i] = KeyNumberToVKey(kLayout, code & kKeyNumberMask);
        batch.scanCodes[i] = KeyNumberToScanCode(kLayout, code & kKeyNumberMask);
        batch.stateFlags[i] = (code & kReleaseBit) ? 0 : KeyStateDownFlag;
    }
    return count;
}

}  // namespace kbd
