// The keyboard microcontroller.

#include "host/controller.h"

#include <algorithm>
#include <utility>

#include "host/faults.h"
#include "host/handheld.h"
#include "host/lock.h"
#include "host/trace.h"

namespace host {
namespace {

// The GPIO lines and the SSP status bits the controller's path uses.
constexpr std::uint32_t kBusyLine = 1u << 10;
constexpr std::uint32_t kChipSelect = 1u << 25;

// Reads of the port in one frame with no byte through: a working exchange
// takes a few, a driver that polls for what never comes many more.
constexpr std::uint32_t kStalledReads = 1000;
constexpr std::uint32_t kTransmitNotFull = 0x2;
constexpr std::uint32_t kReceiveNotEmpty = 0x4;

// What noise on the receive line reads as, in the port's bit order.
constexpr std::uint32_t kNoise = 0x5A;

std::uint8_t Reverse(std::uint8_t value)
{
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit))
            reversed |= static_cast<std::uint8_t>(0x80u >> bit);
    }
    return reversed;
}

}  // namespace

// ---------------------------------------------------------------- controls

void Controller::Queue(const std::vector<std::uint8_t>& codes)
{
    Guard lock;
    held_.append(codes);
}

std::vector<std::uint8_t> Controller::HeldCodes()
{
    Guard lock;
    return std::vector<std::uint8_t>(held_.begin(), held_.end());
}

void Controller::LeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes)
{
    Guard lock;
    receiveFifo_.append(bytes);
}

std::uint32_t Controller::KeyboardSetting()
{
    Guard lock;
    return setting_;
}

std::uint32_t Controller::WritesOutOfTurn()
{
    Guard lock;
    return writesOutOfTurn_;
}

bool Controller::Selected()
{
    Guard lock;
    return selected_;
}

// ---------------------------------------------------------------- the direct path

// The controller's answer to a byte of the frame, as the frame's phase says.
std::uint8_t Controller::AnswerLocked(std::uint8_t received)
{
    switch (phase_) {
        case Phase::Command:
            if (received == handheld::kReadKeyCodes)
                phase_ = Phase::Count;
            else if (received == handheld::kKeyboardSetting)
                phase_ = Phase::SettingHigh;
            return 0x00;
        case Phase::Count: {
            int announced = FaultsLocked().announcedCount;
            std::uint32_t held =
                static_cast<std::uint32_t>(std::min<std::size_t>(held_.size(), 255));
            codesToClock_ = announced >= 0 ? static_cast<std::uint32_t>(announced) : held;
            phase_ = Phase::Codes;
            return static_cast<std::uint8_t>(codesToClock_);
        }
        case Phase::Codes:
            if (codesToClock_ == 0 || held_.empty())
                return 0xFF;
            --codesToClock_;
            {
                std::uint8_t code = held_.front();
                held_.pop_front();
                return code;
            }
        case Phase::SettingHigh:
            settingHigh_ = received;
            phase_ = Phase::SettingLow;
            return 0x00;
        case Phase::SettingLow:
            setting_ = (std::uint32_t{settingHigh_} << 8) | received;
            phase_ = Phase::Done;
            return 0x00;
        case Phase::Done:
            break;
    }
    return 0xFF;
}

// Chip select low: a frame begins.
void Controller::SelectLocked()
{
    if (selected_)
        return;
    selected_ = true;
    phase_ = Phase::Command;
    readsWithoutProgress_ = 0;
    frameSent_.clear();
    frameReceived_.clear();
}

// Chip select high: the frame ends, whatever it exchanged.
void Controller::DeselectLocked()
{
    if (!selected_)
        return;
    selected_ = false;
    // A frame the driver ended while it polled a port that did not move: it
    // gave up.
    if (readsWithoutProgress_ >= kStalledReads && TracingLocked())
        TraceLocked(StallLine{readsWithoutProgress_});
    if (TracingLocked())
        TraceLocked(FrameLine{frameSent_, frameReceived_});
}

// Noise on the receive line takes the place of a byte as soon as it is read.
void Controller::CountReadLocked()
{
    if (selected_)
        ++readsWithoutProgress_;
}

std::uint32_t Controller::ReadSspDataLocked()
{
    CountReadLocked();
    if (receiveFifo_.empty())
        return FaultsLocked().receiveNoise ? kNoise : 0;
    std::uint8_t value = receiveFifo_.front();
    receiveFifo_.pop_front();
    return value;
}

std::uint32_t Controller::ReadSspStatusLocked()
{
    CountReadLocked();
    const Faults& faults = FaultsLocked();
    std::uint32_t status = faults.transmitFull ? 0 : kTransmitNotFull;
    if (!receiveFifo_.empty() || faults.receiveNoise)
        status |= kReceiveNotEmpty;
    return status;
}

bool Controller::BusyLocked() const
{
    return FaultsLocked().busyStuck || busyReads_ > 0;
}

// A byte written when the port had no room, or the controller was busy, goes
// nowhere; one written with the clock stopped, or lost to a glitch, never
// leaves the port. Either way nothing comes back.
void Controller::WriteSspDataLocked(std::uint32_t value)
{
    Faults& faults = FaultsLocked();
    if (faults.transmitFull || BusyLocked()) {
        ++writesOutOfTurn_;
        return;
    }
    if (faults.clockStopped)
        return;
    if (faults.bytesUntilLost != 0 && --faults.bytesUntilLost == 0)
        return;
    ExchangeLocked(static_cast<std::uint8_t>(value >> 8));
}

// One byte clocked out, and the controller's answer clocked in; with the
// chip select high the controller ignores it, and the line reads 0xFF.
void Controller::ExchangeLocked(std::uint8_t onWire)
{
    if (!selected_) {
        receiveFifo_.push_back(0xFF);
        return;
    }
    std::uint8_t received = Reverse(onWire);
    std::uint8_t answer = AnswerLocked(received);
    frameSent_.push_back(received);
    frameReceived_.push_back(answer);
    readsWithoutProgress_ = 0;
    receiveFifo_.push_back(Reverse(answer));
    busyReads_ = 1;
    Faults& faults = FaultsLocked();
    if (faults.busyStuckAfterBytes >= 0 &&
        frameSent_.size() >= static_cast<std::size_t>(faults.busyStuckAfterBytes))
        faults.busyStuck = true;
}

std::uint32_t Controller::ReadGpioLevelLocked()
{
    CountReadLocked();
    std::uint32_t level = selected_ ? 0 : kChipSelect;
    if (FaultsLocked().busyStuck) {
        level |= kBusyLine;
    } else if (busyReads_ > 0) {
        --busyReads_;
        level |= kBusyLine;
    }
    return level;
}

void Controller::SetGpioLocked(std::uint32_t lines)
{
    if (lines & kChipSelect)
        DeselectLocked();
}

void Controller::ClearGpioLocked(std::uint32_t lines)
{
    if (lines & kChipSelect)
        SelectLocked();
}

// ---------------------------------------------------------------- through the SPI driver

std::uint32_t Controller::HandOutCodesLocked(std::uint8_t* codes, std::uint32_t most)
{
    std::uint32_t n = 0;
    for (; n < most && !held_.empty(); ++n) {
        codes[n] = held_.front();
        held_.pop_front();
    }
    return n;
}

void Controller::TakeSettingLocked(std::uint32_t setting)
{
    setting_ = setting;
}

void Controller::ReadFailedLocked()
{
    readFailed_ = true;
}

// ---------------------------------------------------------------- the interrupt line

// The controller's request line stays raised while it holds codes, so an
// acknowledged interrupt fires again at once; after a failed read the codes
// wait for the next interrupt instead, or a broken bus would spin the
// driver's thread.
bool Controller::InterruptAcknowledgedLocked()
{
    TraceLocked(AckLine{});
    bool raiseAgain = !held_.empty() && !readFailed_;
    readFailed_ = false;
    return raiseAgain;
}

// ---------------------------------------------------------------- reset

// The models are reset before every fuzz input; growing the byte stores
// again each time would cost more, under AddressSanitizer, than the input's
// steps. So a fresh controller takes over the old one's storage, emptied.
void Controller::ResetLocked()
{
    Controller fresh;
    auto keepStorage = [](auto& to, auto& from) {
        from.clear();
        to = std::move(from);
    };
    keepStorage(fresh.held_, held_);
    keepStorage(fresh.receiveFifo_, receiveFifo_);
    keepStorage(fresh.frameSent_, frameSent_);
    keepStorage(fresh.frameReceived_, frameReceived_);
    *this = std::move(fresh);
}

}  // namespace host
