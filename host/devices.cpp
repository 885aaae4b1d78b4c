// The handheld's devices, modelled: the keyboard microcontroller on the SSP
// with its busy and chip-select lines, the "SPI1:" bus driver in front of
// it, the utility driver "QZU1:", the display, the windows, the shared page
// and the power-sequence register.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "host/emulation.h"
#include "host/handheld.h"
#include "host/host.h"

namespace host {
namespace {

using namespace handheld;

// These masks repeat the bit positions on which the driver polls and drives the port, so they must
// match the levels returned by GpioLevel and the status built in ReadKernelLocked.
constexpr std::uint32_t kBusyLine = 1u << 10;
constexpr std::uint32_t kChipSelect = 1u << 25;
constexpr std::uint32_t kTransmitNotFull = 0x2;
constexpr std::uint32_t kReceiveNotEmpty = 0x4;

// Mirrors the bit order of one byte, so bit 0 lands in bit 7: 0x03 becomes 0xC0. Applying it twice
// gives the original value, which is why the same function serves both directions of the wire.
std::uint8_t Reverse(std::uint8_t value)
{
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit))
            reversed |= static_cast<std::uint8_t>(0x80u >> bit);
    }
    return reversed;
}

// Bytes in arrival order, taken from the front. A plain vector and the index
// of its front: an empty queue costs no allocation, so that resetting the
// models stays cheap, and the taken front is dropped once it is half the
// storage, so that a queue that never quite empties does not grow.
class ByteQueue {
public:
    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    // Needs a non-empty queue, as does pop_front; callers test empty() or bound their loop by
    // size() first.
    std::uint8_t front() const { return bytes_[head_]; }
    const std::uint8_t* begin() const { return bytes_.data() + head_; }
    const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }

    void push_back(std::uint8_t byte) { bytes_.push_back(byte); }
    void append(const std::vector<std::uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void pop_front()
    {
        ++head_;
        if (head_ == bytes_.size()) {
            bytes_.clear();
            head_ = 0;
        } else if (head_ * 2 >= bytes_.size() && head_ >= kCompactAfter) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

private:
    static constexpr std::size_t kCompactAfter = 64;
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;  // bytes before it are taken
};

// The microcontroller. Bytes here are in its own bit order; the SSP reverses
// them on the wire.
struct Controller {
    // A frame runs Command, Count, Codes for a key read, or Command, SettingHigh, SettingLow, Done
    // for a setting. Each exchanged byte is interpreted by the current phase, and selecting the
    // chip returns it to Command.
    enum class Phase { Command, Count, Codes, SettingHigh, SettingLow, Done };

    ByteQueue held;
    // Survives the end of a frame: it stays set until ControllerSetBusyStuck clears it or the
    // devices are reset.
    bool busyStuck = false;
    int announcedCount = -1;  // negative: announce what is held
    // The busy line sticks high once this many bytes of a frame have been
    // exchanged (negative: it never does).
    int busyStuckAfter = -1;
    std::uint32_t setting = 0;

    // The direct path: the chip select, the frame in progress, the SSP FIFO.
    bool selected = false;
    Phase phase = Phase::Command;
    // Codes announced in this frame and not clocked out yet; it can exceed what is held when
    // announcedCount overrides the count.
    std::uint32_t codesToClock = 0;
    std::uint8_t settingHigh = 0;
    // Both sides of the frame in the controller's bit order, one entry each per exchanged byte.
    // They are cleared when the chip is selected and traced when it is released.
    std::vector<std::uint8_t> frameSent, frameReceived;
    // Holds bytes in the port's bit order, already reversed. Selecting the chip does not empty it,
    // so bytes not read out of one frame come ahead of the next frame's answers.
    ByteQueue receiveFifo;
    int busyReads = 0;  // the busy line stays high for this many reads

    // The SPI read of the interrupt in service failed, or found no SPI
    // driver: what it left behind waits for the next interrupt.
    bool readFailed = false;
};

struct Spi {
    bool present = true;
    // How many further well-formed SPI transactions are to fail, counted down by SpiControlLocked.
    std::uint32_t failNext = 0;
};

struct Display {
    std::uint32_t powerState = 0;
    bool fail = false;
    // Index 0 belongs to kEscapeSetting1 and index 1 to kEscapeSetting2; the controls number them
    // 1 and 2.
    std::int32_t settings[2] = {0, 0};
};

struct Devices {
    Controller controller;
    Spi spi;
    bool utilityPresent = true;
    Display display;
    bool qzutilPresent = false;
    bool sharedWindowPresent = true;
    // Raw bytes, zeroed at reset, accessed by offset through SharedRead and SharedWrite, which
    // check the bounds.
    std::array<std::uint8_t, kSharedPageSize> sharedPage{};
    std::uint32_t powerSequence = 0;
    std::uint32_t activeConnections = 0;
};

// The one instance of all model state, built on first use and never destroyed, so code still
// running during process exit finds it alive. Callers hold the emulation lock; a reset assigns
// over the object, so references to it stay valid.
Devices& Models()
{
    static Devices* devices = new Devices;
    return *devices;
}

Controller& Ctl()
{
    return Models().controller;
}

// ---------------------------------------------------------------- controller

std::uint8_t ControllerAnswer(std::uint8_t received)
{
    Controller& c = Ctl();
    switch (c.phase) {
        case Controller::Phase::Command:
            if (received == kReadKeyCodes)
                c.phase = Controller::Phase::Count;
            else if (received == kKeyboardSetting)
                c.phase = Controller::Phase::SettingHigh;
            // An unrecognised command leaves the phase at Command, so the next byte of the frame
            // is tried as a command too.
            return 0x00;
        case Controller::Phase::Count: {
            // The count travels in one byte, so at most 255 codes are announced in a frame; the
            // rest stay held for a later one.
            std::uint32_t held =
                static_cast<std::uint32_t>(std::min<std::size_t>(c.held.size(), 255));
            c.codesToClock =
                c.announcedCount >= 0 ? static_cast<std::uint32_t>(c.announcedCount) : held;
            c.phase = Controller::Phase::Codes;
            return static_cast<std::uint8_t>(c.codesToClock);
        }
        case Controller::Phase::Codes:
            // Either limit ends the codes: the announced number has been clocked out, or nothing
            // is held. Announcing 5 with 2 held gives two codes and then 0xFF for each further
            // byte.
            if (c.codesToClock == 0 || c.held.empty())
                return 0xFF;
            --c.codesToClock;
            {
                std::uint8_t code = c.held.front();
                // A code leaves the queue as it is clocked out, so a frame cut short keeps the
                // codes it did not reach.
                c.held.pop_front();
                return code;
            }
        case Controller::Phase::SettingHigh:
            c.settingHigh = received;
            c.phase = Controller::Phase::SettingLow;
            return 0x00;
        case Controller::Phase::SettingLow:
            // The setting changes only once both bytes have arrived: 0x12 then 0x34 stores 0x1234.
            // A frame ended after the first byte leaves the old setting in place.
            c.setting = (std::uint32_t{c.settingHigh} << 8) | received;
            c.phase = Controller::Phase::Done;
            return 0x00;
        case Controller::Phase::Done:
            break;
    }
    return 0xFF;
}

void ChipSelectLow()
{
    Controller& c = Ctl();
    // Driving the line low again inside a frame must not restart it, or the phase and the recorded
    // bytes would be lost.
    if (c.selected)
        return;
    c.selected = true;
    c.phase = Controller::Phase::Command;
    c.frameSent.clear();
    c.frameReceived.clear();
}

void ChipSelectHigh()
{
    Controller& c = Ctl();
    if (!c.selected)
        return;
    c.selected = false;
    // The frame is traced once, when it ends, even if no byte was exchanged in it.
    detail::TraceLocked(FrameLine{c.frameSent, c.frameReceived});
}

// Models one full-duplex exchange: the byte going out is handed to the controller and its answer
// is queued for SspRead at once. The outgoing byte sits in bits 8 to 15 of the written word.
void SspWrite(std::uint32_t value)
{
    Controller& c = Ctl();
    std::uint8_t onWire = static_cast<std::uint8_t>(value >> 8);
    if (c.busyStuck)
        return;  // a busy controller clocks nothing
    // With no chip selected, the port still clocks a byte in, so a reader waiting for one gets
    // 0xFF; the controller's phase and busy line are untouched.
    if (!c.selected) {
        c.receiveFifo.push_back(0xFF);
        return;
    }
    std::uint8_t received = Reverse(onWire);
    std::uint8_t answer = ControllerAnswer(received);
    c.frameSent.push_back(received);
    c.frameReceived.push_back(answer);
    // The answer is reversed back into the port's order: a count of 3 is queued as 0xC0, and the
    // driver must reverse it again.
    c.receiveFifo.push_back(Reverse(answer));
    // The next GPIO read shows busy and the one after shows the line free, so a driver that polls
    // sees one busy period per byte. Assigning 1 rather than adding keeps unread periods from
    // piling up.
    c.busyReads = 1;
    if (c.busyStuckAfter >= 0 && c.frameSent.size() >= static_cast<std::size_t>(c.busyStuckAfter))
        c.busyStuck = true;
}

// Reading consumes the oldest byte. An empty FIFO reads as 0, which looks the same as a received
// 0x00; the status register tells them apart.
std::uint32_t SspRead()
{
    Controller& c = Ctl();
    if (c.receiveFifo.empty())
        return 0;
    std::uint8_t value = c.receiveFifo.front();
    c.receiveFifo.pop_front();
    return value;
}

// Reading has a side effect: it uses up one pending busy read. A stuck line is tested first, so it
// leaves that count alone.
std::uint32_t GpioLevel()
{
    Controller& c = Ctl();
    // The chip select is active low, so its bit is set while no frame is in progress.
    std::uint32_t level = c.selected ? 0 : kChipSelect;
    if (c.busyStuck) {
        level |= kBusyLine;
    } else if (c.busyReads > 0) {
        --c.busyReads;
        level |= kBusyLine;
    }
    return level;
}

// ---------------------------------------------------------------- shared page

std::uint32_t SharedRead(std::uint32_t offset, unsigned width)
{
    if (offset + width > kSharedPageSize)
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, &Models().sharedPage[offset], width);
    return value;
}

void SharedWrite(std::uint32_t offset, std::uint32_t value, unsigned width)
{
    // A write that would cross the end of the page is dropped whole, so no neighbouring bytes
    // change.
    if (offset + width <= kSharedPageSize)
        std::memcpy(&Models().sharedPage[offset], &value, width);
}

}  // namespace

namespace detail {

// Dispatches a driver's read by address; an address with no model reads as 0. Reading the data
// register or the GPIO level changes the controller's state, so one driver read must make exactly
// one call here.
std::uint32_t ReadKernelLocked(std::uint32_t address, unsigned width)
{
    if (address == kSspData)
        return SspRead();
    // The transmit side always reports room; the receive bit follows the FIFO that SspWrite fills
    // and SspRead drains.
    if (address == kSspStatus)
        return kTransmitNotFull | (Ctl().receiveFifo.empty() ? 0 : kReceiveNotEmpty);
    if (address == kGpioLevel)
        return GpioLevel();
    // Only the start address is checked here; SharedRead checks that the whole width fits. The
    // other registers ignore `width`.
    if (address >= kSharedPageBase && address < kSharedPageBase + kSharedPageSize)
        return SharedRead(address - kSharedPageBase, width);
    if (address == kPowerSequenceRegister)
        return Models().powerSequence;
    return 0;
}

// Writes to an address with no model are ignored. SSP and chip-select writes get no register line,
// since their bytes appear in the frame's own trace line.
void WriteKernelLocked(std::uint32_t address, std::uint32_t value)
{
    if (address == kSspData) {
        SspWrite(value);
    } else if (address == kGpioSet) {
        // The set and clear registers act only on the bits written as 1, so a write for other
        // lines leaves the chip select alone. Setting the line ends a frame and clearing it begins
        // one.
        if (value & kChipSelect)
            ChipSelectHigh();
    } else if (address == kGpioClear) {
        if (value & kChipSelect)
            ChipSelectLow();
    } else if (address == kGpioEdgeDetect) {
        TraceLocked(RegisterLine{address, value});
    } else if (address >= kSharedPageBase && address < kSharedPageBase + kSharedPageSize) {
        SharedWrite(address - kSharedPageBase, value, 4);
        TraceLocked(RegisterLine{address, value});
    } else if (address == kPowerSequenceRegister) {
        Models().powerSequence = value;
        TraceLocked(RegisterLine{address, value});
    }
}

bool SpiPresentLocked()
{
    return Models().spi.present;
}
bool UtilityPresentLocked()
{
    return Models().utilityPresent;
}

// Carries out one request to the SPI driver and returns whether it succeeded. It works on the same
// held codes and setting as the direct path, without frames or bit reversal. Each call is traced,
// failures included.
bool SpiControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    const auto* input = static_cast<const std::uint8_t*>(in);
    SpiLine line{{}, {}, false};
    if (input)
        line.in.assign(input, input + inSize);
    Spi& spi = Models().spi;
    Controller& c = Ctl();

    // A malformed request fails before failNext is looked at, so it does not use up one of the
    // failures asked for.
    bool ok = code == kSpiTransaction && input && inSize >= 1;
    if (ok && spi.failNext > 0) {
        --spi.failNext;
        ok = false;
    }
    if (ok && input[0] == kReadKeyCodes) {
        // With no output buffer there is no room: the read still succeeds, hands out nothing and
        // leaves the codes held.
        std::uint32_t room = out ? std::min(outSize, kSpiMaxCodes) : 0;
        // The smallest of the codes held, the caller's buffer and kSpiMaxCodes decides: 5 held
        // with room for 2 hands out the oldest 2 and keeps 3.
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(c.held.size(), room));
        for (std::uint32_t i = 0; i < n; ++i) {
            line.out.push_back(c.held.front());
            c.held.pop_front();
        }
        // `out` may be null when nothing was handed out, so the copy is made only for a positive
        // count.
        if (n > 0)
            std::memcpy(out, line.out.data(), n);
    } else if (ok && input[0] == kKeyboardSetting) {
        // A setting command shorter than three bytes succeeds but changes nothing.
        if (inSize >= 3)
            c.setting = (std::uint32_t{input[1]} << 8) | input[2];
    }
    // Only a failed key read sets the flag, because only that leaves codes behind that would raise
    // the interrupt again.
    if (!ok && input && inSize >= 1 && input[0] == kReadKeyCodes)
        c.readFailed = true;
    line.ok = ok;
    // The size is taken before the line is moved into the trace. On failure the caller's count is
    // not written.
    if (ok && bytesReturned)
        *bytesReturned = static_cast<std::uint32_t>(line.out.size());
    TraceLocked(std::move(line));
    return ok;
}

// A key read that reaches no SPI driver counts as a failed read, so KeyboardAcknowledgedLocked
// does not raise the interrupt again over the codes still held.
void RequestWithoutDeviceLocked(std::uint32_t code, const void* in, std::uint32_t inSize)
{
    const auto* input = static_cast<const std::uint8_t*>(in);
    if (code == kSpiTransaction && input && inSize >= 1 && input[0] == kReadKeyCodes)
        Ctl().readFailed = true;
}

// The controller's request line stays raised while it holds codes, so an
// acknowledged interrupt fires again at once; after a failed read the codes
// wait for the next interrupt instead, or a broken bus would spin the
// driver's thread.
bool KeyboardAcknowledgedLocked()
{
    Controller& c = Ctl();
    bool raiseAgain = !c.held.empty() && !c.readFailed;
    // The flag covers one acknowledgement only, and is cleared after the decision that uses it;
    // the next acknowledgement raises again if codes are still held.
    c.readFailed = false;
    return raiseAgain;
}

bool UtilityControlLocked(std::uint32_t code, const void* in, std::uint32_t inSize)
{
    if ((code != kModeOn && code != kModeOff) || !in || inSize < 4)
        return false;
    std::uint32_t id = 0;
    // Copied bytewise because the caller's buffer need not be aligned for a 32-bit read.
    std::memcpy(&id, in, 4);
    TraceLocked(ModeLine{id, code == kModeOn});
    return true;
}

bool WindowExistsLocked(std::uint32_t handle)
{
    // Zero must be refused first: a cleared shared page holds 0 at kSharedChordWindow, and the
    // comparison below would otherwise report a window there.
    if (handle == 0)
        return false;
    if (handle == kQzutilWindowHandle && Models().qzutilPresent)
        return true;
    // The shared window's handle is whatever the page holds now, so rewriting that word changes
    // which handle exists.
    return Models().sharedWindowPresent && handle == SharedRead(kSharedChordWindow, 4);
}

const char* WindowNameLocked(std::uint32_t handle)
{
    return handle == kQzutilWindowHandle && Models().qzutilPresent ? kQzutilWindowName : "";
}

bool QzutilPresentLocked()
{
    return Models().qzutilPresent;
}

std::uint32_t ActiveConnectionsLocked()
{
    return Models().activeConnections;
}

// The display's escapes: the power state, and two settings each read and
// written through its own escape with a pair of sub-codes.
std::int32_t DisplayEscapeLocked(std::uint32_t escape, std::uint32_t inSize, const void* in,
                                 std::uint32_t outSize, void* out)
{
    Display& display = Models().display;
    std::optional<std::uint32_t> inWord;
    if (in && inSize >= 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, in, 4);
        inWord = word;
    }
    // The word that matters: the power state, or the setting read or written.
    std::uint32_t valueOffset = escape == kEscapePowerState ? 8 : 0;
    std::int32_t result = -1;
    if (display.fail) {
        result = -1;
    } else if (escape == kEscapePowerState && out && outSize >= 12) {
        std::uint32_t words[3] = {0, 0, display.powerState};
        std::memcpy(out, words, sizeof words);
        result = 1;
    } else if ((escape == kEscapeSetting1 || escape == kEscapeSetting2) && inWord && out &&
               outSize >= 4) {
        int which = escape == kEscapeSetting1 ? 0 : 1;
        // Setting 1 is read with sub-code 0 and written with 1; setting 2 uses 10 and 11.
        std::uint32_t readCode = which == 0 ? 0 : 10;
        if (*inWord == readCode) {
            std::memcpy(out, &display.settings[which], 4);
            result = 1;
        } else if (*inWord == readCode + 1) {
            // The new value comes from the `out` buffer, since the input word carries the
            // sub-code.
            std::memcpy(&display.settings[which], out, 4);
            result = 1;
        }
    }
    std::int32_t value = 0;
    // Read after the request is handled, so the trace shows the value returned. A buffer too small
    // for the word is traced as 0.
    if (out && outSize >= valueOffset + 4)
        std::memcpy(&value, static_cast<const std::uint8_t*>(out) + valueOffset, 4);
    TraceLocked(EscapeLine{escape, inWord, value, result});
    return result;
}

void ResetDevicesLocked()
{
    Devices& models = Models();
    // The frame in progress, if any, ends with the reset.
    models = Devices{};
}

}  // namespace detail

// ---------------------------------------------------------------- controls

namespace {
// Runs `f` under the emulation lock. The mutex is not recursive, so `f` must not call another
// control. The `auto` return type yields a copy, so no reference into the models outlives the
// lock.
template <typename F>
auto Locked(F f)
{
    std::lock_guard<std::mutex> lock(detail::EmulationLock());
    return f();
}
}  // namespace

void ControllerQueue(const std::vector<std::uint8_t>& codes)
{
    // This only adds to the held codes; it does not raise the keyboard interrupt.
    Locked([&] { Ctl().held.append(codes); });
}

std::vector<std::uint8_t> ControllerHeldCodes()
{
    return Locked([] { return std::vector<std::uint8_t>(Ctl().held.begin(), Ctl().held.end()); });
}

void ControllerSetBusyStuck(bool stuck)
{
    Locked([&] { Ctl().busyStuck = stuck; });
}

void ControllerSetAnnouncedCount(int count)
{
    Locked([&] { Ctl().announcedCount = count; });
}

void ControllerStickBusyAfter(int bytes)
{
    Locked([&] { Ctl().busyStuckAfter = bytes; });
}

void ControllerLeaveInReceiveFifo(const std::vector<std::uint8_t>& bytes)
{
    // The bytes are stored as given, without reversal, and are read before later answers.
    Locked([&] { Ctl().receiveFifo.append(bytes); });
}

std::uint32_t ControllerKeyboardSetting()
{
    return Locked([] { return Ctl().setting; });
}

void SpiSetPresent(bool present)
{
    Locked([&] { Models().spi.present = present; });
}

void SpiFailNext(std::uint32_t transactions)
{
    // Replaces the remaining count rather than adding to it, so 0 cancels pending failures.
    Locked([&] { Models().spi.failNext = transactions; });
}

void UtilitySetPresent(bool present)
{
    Locked([&] { Models().utilityPresent = present; });
}

void DisplaySetPowerState(std::uint32_t state)
{
    Locked([&] { Models().display.powerState = state; });
}

void DisplaySetFail(bool fail)
{
    Locked([&] { Models().display.fail = fail; });
}

void DisplaySetSetting(int which, std::int32_t value)
{
    // Settings are numbered from 1; another number is ignored here and reads as 0 in
    // DisplaySetting.
    if (which == 1 || which == 2)
        Locked([&] { Models().display.settings[which - 1] = value; });
}

std::int32_t DisplaySetting(int which)
{
    if (which != 1 && which != 2)
        return 0;
    return Locked([&] { return Models().display.settings[which - 1]; });
}

void WindowQzutilSetPresent(bool present)
{
    Locked([&] { Models().qzutilPresent = present; });
}

void WindowSharedSetPresent(bool present)
{
    Locked([&] { Models().sharedWindowPresent = present; });
}

void SharedPageWrite16(std::uint32_t offset, std::uint16_t value)
{
    // Unlike a driver's write through WriteKernelLocked, writes made by these controls leave no
    // trace line.
    Locked([&] { SharedWrite(offset, value, 2); });
}

void SharedPageWrite32(std::uint32_t offset, std::uint32_t value)
{
    Locked([&] { SharedWrite(offset, value, 4); });
}

std::uint32_t SharedPageRead32(std::uint32_t offset)
{
    return Locked([&] { return SharedRead(offset, 4); });
}

void RasSetActiveConnections(std::uint32_t count)
{
    Locked([&] { Models().activeConnections = count; });
}

}  // namespace host
