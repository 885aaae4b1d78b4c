// The keyboard microcontroller: the codes it holds for the driver, the
// frames it exchanges over the SSP with its busy and chip-select lines (the
// direct path), the reads and settings the SPI driver passes on to it, and
// its interrupt line. Bytes here are in its own bit order; the SSP reverses
// them on the wire.
#pragma once

#include <cstdint>
#include <vector>

#include "host/byte_queue.h"

namespace host {

// The system interrupt the controller raises when it holds codes.
inline constexpr std::uint32_t kKeyboardInterrupt = 29;

class Controller {
public:
    // ---------------------------------------------------------------- controls
    // Codes the controller holds for the driver, oldest first.
    void Queue(const std::vector<std::uint8_t>& codes);
    std::vector<std::uint8_t> HeldCodes();
    // Bytes left waiting in the SSP's receive FIFO, as the port holds them (in
    // its own bit order), as if an earlier exchange had not been read out.
    void LeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes);
    // The last keyboard setting the controller received (the setting command and two bytes).
    std::uint32_t KeyboardSetting();
    // Bytes written to the SSP out of turn, while its transmit FIFO showed
    // full or the busy line was high: the port or the controller dropped them.
    std::uint32_t WritesOutOfTurn();
    // Whether the chip select is low: a frame is in progress.
    bool Selected();

    // ------------------------------------------------ the direct path, under the lock
    std::uint32_t ReadSspDataLocked();
    std::uint32_t ReadSspStatusLocked();
    void WriteSspDataLocked(std::uint32_t value);
    std::uint32_t ReadGpioLevelLocked();
    void SetGpioLocked(std::uint32_t lines);
    void ClearGpioLocked(std::uint32_t lines);

    // ------------------------------------------------ through the SPI driver, under the lock
    // Hands out at most `most` held codes, oldest first, into `codes`; how
    // many it handed out.
    std::uint32_t HandOutCodesLocked(std::uint8_t* codes, std::uint32_t most);
    void TakeSettingLocked(std::uint32_t setting);
    // The SPI read of the interrupt in service failed, or found no SPI
    // driver: what it left behind waits for the next interrupt.
    void ReadFailedLocked();

    // ------------------------------------------------ the interrupt line, under the lock
    // The driver acknowledged the keyboard interrupt: whether the line is
    // still raised, so that the interrupt fires again at once.
    bool InterruptAcknowledgedLocked();

    // Back to its defaults (a frame in progress ends unseen), keeping the
    // storage of its bytes.
    void ResetLocked();

private:
    enum class Phase { Command, Count, Codes, SettingHigh, SettingLow, Done };

    std::uint8_t AnswerLocked(std::uint8_t received);
    bool BusyLocked() const;
    void ExchangeLocked(std::uint8_t onWire);
    void SelectLocked();
    void DeselectLocked();
    void CountReadLocked();  // a read of the port

    ByteQueue held_;             // the codes for the driver, oldest first
    std::uint32_t setting_ = 0;  // the last keyboard setting received

    // The direct path: the chip select, the frame in progress, the SSP FIFO.
    bool selected_ = false;
    Phase phase_ = Phase::Command;
    std::uint32_t codesToClock_ = 0;  // codes the frame announced and has not clocked out yet
    std::uint8_t settingHigh_ = 0;    // a setting's first byte, until the second comes
    std::vector<std::uint8_t> frameSent_, frameReceived_;
    std::uint32_t readsWithoutProgress_ = 0;  // in the frame, since its last byte went through
    ByteQueue receiveFifo_;                   // in the port's bit order
    int busyReads_ = 0;                       // the busy line stays high for this many reads
    std::uint32_t writesOutOfTurn_ = 0;       // see WritesOutOfTurn()

    // The SPI read of the interrupt in service failed.
    bool readFailed_ = false;
};

}  // namespace host
