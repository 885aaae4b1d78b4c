// The simulator: runs scenario commands against the host emulation and one
// loaded driver, playing the windowing subsystem's part with the windowing
// model (host/windowing.h): a character request for every key event the
// driver delivers, each traced.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/trace.h"
#include "host/windowing.h"
#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/language/commands.h"
#include "platform/keyboard_driver.h"

namespace kbdsim {

// Commands that start the driver first when no start came before them.
bool StartsDriverFirst(const HandheldCommand& command);

// The modes as the driver last reported them to "QZU1:"; empty for a mode
// never reported (with that device absent no report comes).
struct ReportedModes {
    std::optional<bool> capsLock;
    std::optional<bool> altGrLock;
    std::optional<bool> numericOverlay;
};

// The letter switch as the driver reads it now: the registry's value, 0
// when there is none.
std::uint32_t LetterSwitchNow();

// What the simulator knows of the keyboard's state, for typing by
// character: the letter switch as the driver reads it at that moment, Caps
// Lock from the windowing model's key-state array (its toggle is what the
// characters follow, even where the driver's own report differs), the AltGr
// lock and the overlay as reported, and the keys the scenario holds.
struct KeyboardState {
    std::uint32_t letterSwitch = 0;  // the registry value, 0 when there is none
    bool capsLock = false;
    bool altGrLock = false;
    bool numericOverlay = false;
    std::vector<std::uint8_t> heldKeys;  // pressed by commands, not released
};

// How much of the typed text a simulator keeps: a long run's memory grows
// with what it keeps.
enum class TypedTextKept {
    Whole,      // all of it: TypedText() and TakeTypedSinceMark()
    SinceMark,  // only what TakeTypedSinceMark() will give; TypedText() gives that much
    Nothing,    // none: both stay empty
};

class Simulator {
public:
    // One simulator per process: the driver's callback has no context word.
    explicit Simulator(const DriverLibrary& driver, TypedTextKept kept = TypedTextKept::Whole);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Runs one command until the driver is idle again.
    void Run(const HandheldCommand& command);

    // The characters typed so far, as on a screen: those the windowing
    // model's requests produced, with a backspace taking the character
    // before it away.
    std::vector<std::uint32_t> TypedText() const;

    // The keys pressed and not yet released, by the scenario's commands.
    std::vector<std::uint8_t> HeldKeys() const;

    // Takes in a record of the trace, from whichever thread made it: the
    // driver's mode reports are its state.
    void Observe(const host::TraceRecord& record);
    ReportedModes Reported() const;
    KeyboardState State() const;

    // The characters delivered while the last command ran, each as the
    // windowing model's request gave it (a backspace as one, too): what a
    // type line typed, and what a live session shows after each command.
    std::vector<std::uint32_t> CommandDelivered() const;

    // The typed text since the last call (or the start), as a screen that
    // was empty then would show it; the next call starts from nothing.
    std::vector<std::uint32_t> TakeTypedSinceMark();

    // While set, a wait passes in steps and ends early once it turns true:
    // for a live session, where Ctrl-C ends a wait.
    void InterruptibleWaits(const std::atomic<bool>* stop) { stopWait_ = stop; }

private:
    static void OnKeyEvent(std::uint32_t vk, std::uint32_t scan, std::uint32_t flags);
    void DeliverKeyEvent(std::uint32_t vk, std::uint32_t scan, std::uint32_t flags);

    void Start();
    void Do(const StartCommand&);
    void Do(const KeysCommand& command);
    void Do(const CodesCommand& command);
    void Do(const InterruptCommand&);
    void Do(const WaitCommand& command);
    void Do(const PowerCommand& command);
    void Do(const GetInfoCommand& command);
    void Do(const SetModeCommand& command);
    void Do(const InitStatesCommand& command);
    void Do(const ToUnicodeCommand& command);
    void Do(const SetCommand& command);
    void Do(const TypeCommand& command);
    void Move(std::uint8_t key, bool press);

    DriverLibrary driver_;
    bool started_ = false;
    std::array<bool, 128> held_{};  // keys pressed by commands, not released
    const std::atomic<bool>* stopWait_ = nullptr;

    // The windowing model. Key events arrive on the driver's interrupt thread,
    // export calls come from the scenario's thread; the windowing subsystem
    // handles one at a time. The driver is asked with this lock held, so
    // nothing that runs under the emulation's lock (a trace listener) may
    // take it.
    mutable std::mutex windowingLock_;
    host::Windowing windowing_;
    TypedTextKept kept_;
    // The typed text as a screen shows it: the whole of it, or with
    // TypedTextKept::SinceMark what came since the mark.
    std::vector<std::uint32_t> typed_;
    // Where the text since the mark starts in typed_. A backspace that takes
    // away a character from before the mark brings the mark back with it: on
    // a screen that was empty at the mark, it had nothing to take away.
    std::size_t mark_ = 0;
    // The characters delivered since the last command began.
    std::vector<std::uint32_t> commandDelivered_;

    // The modes as the driver last reported them (kNeverReported, 0 off, 1
    // on); written on the driver's thread, read between commands.
    static constexpr int kNeverReported = -1;
    std::atomic<int> capsLock_{kNeverReported};
    std::atomic<int> altGrLock_{kNeverReported};
    std::atomic<int> numericOverlay_{kNeverReported};
};

}  // namespace kbdsim
