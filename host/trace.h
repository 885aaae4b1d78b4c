// The trace: everything the driver does to the outside world, in the order it
// happens, stamped with the emulation's clock. The device models record their
// own lines; kbdsim adds the key, char and call lines of its windowing model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace host {

struct KeyLine {  // a call of the key-event callback
    std::uint32_t vk, scan, flags;
};
struct CharLine {  // a KeybdDriverVKeyToUnicode call of the windowing model
    std::uint32_t vk, event, result, error;
    std::optional<std::uint32_t> count, character, shift;  // empty: unwritten
};
struct CallLine {  // any other export called by the simulator
    std::string fn;
    std::optional<std::uint32_t> result;  // empty for the power handler
    std::uint32_t error;
    std::optional<std::vector<std::int32_t>> words;  // KeybdDriverGetInfo
    // What was asked, in words, where the result does not say it: "power
    // off" or "power on" for the power handler. For people's traces only.
    std::string asked = {};
};
struct ThreadLine {  // an attempt to set a thread's priority
    std::int32_t priority;
    bool ok;
};
struct AckLine {};    // acknowledgement of the keyboard interrupt
struct PulseLine {};  // a pulse of a named event
struct SpiLine {      // a control request received by "SPI1:"
    std::vector<std::uint8_t> in, out;
    bool ok;
};
struct FrameLine {  // one chip-select cycle of the direct path
    std::vector<std::uint8_t> sent, received;
};
struct RegisterLine {  // a write to a traced register or the shared page
    std::uint32_t addr, value;
};
struct ModeLine {  // a control request received by "QZU1:"
    std::uint32_t id;
    bool on;
};
struct EscapeLine {  // a display escape
    std::uint32_t code;
    std::optional<std::uint32_t> in;
    std::int32_t value;
    std::int32_t result;
};
struct StallLine {        // a frame the driver ended while the port made no progress
    std::uint32_t reads;  // its reads of the port since the last byte went through
};
struct MessageLine {  // a window message
    std::uint32_t hwnd;
    std::string name;
    std::uint32_t msg;
    bool delivered;
};

struct DebugLine {  // a line of the driver's debug output (a debug build of its DLL)
    std::string text;
};

using TraceBody =
    std::variant<KeyLine, CharLine, CallLine, ThreadLine, AckLine, PulseLine, SpiLine, FrameLine,
                 RegisterLine, ModeLine, EscapeLine, MessageLine, StallLine, DebugLine>;

struct TraceRecord {
    std::uint64_t t;  // milliseconds since the run began
    TraceBody body;
};

// One lambda per kind, for std::visit on a TraceBody.
template <class... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
template <class... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

// The kind's name as the trace spells it ("key", "char", ...).
const char* TraceKindName(const TraceBody& body);

// Appends a record stamped with the current time.
void Trace(TraceBody body);

// Records are kept until taken, unless a listener is set: then each record
// goes to the listener as it happens (on the thread that made it, in order)
// and is not kept. The listener runs under the emulation's lock: it must not
// call back into the emulation or the driver.
std::vector<TraceRecord> TakeTrace();
void SetTraceListener(std::function<void(const TraceRecord&)> listener);

// Tracing is on from the start. Off, no record is made, kept or heard, and
// the models skip building the lines that cost an allocation: for runs that
// read no trace, such as the fuzzers.
void SetTracing(bool on);

// ---------------------------------------------------------------- for the models
// Trace, under the lock: the device models and the platform's objects record
// their lines this way.
void TraceLocked(TraceBody body);
// Whether a record would be made; a model checks it before it builds a line
// with byte lists or names.
bool TracingLocked();
// Forgets the records not taken yet.
void DiscardTraceLocked();

}  // namespace host
