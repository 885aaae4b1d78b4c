// Where the layout probe is taken: a prober, away from the scenario's own
// driver, that answers questions with the probe as ProbeText. Natively it is
// a forked process (probe_fork.cpp); in the WebAssembly build, another
// instance of the same module (probe_instance.cpp). Both answer through
// ProbeAnswers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/layout/layout_probe.h"
#include "kbdsim/layout/probing.h"

namespace kbdsim {

// The questions a prober answers.
inline constexpr char kAskProbe = '?';  // the probe with its ways
inline constexpr char kAskModes = '*';  // the same, with the ways with each combination of modes on

class ProberLink {
public:
    virtual ~ProberLink() = default;
    // The answer to a question, as ProbeText; empty when the prober has
    // gone, and then it answers nothing more.
    virtual std::string Ask(char question) = 0;
};

// Starts the prober of `library`, loaded and not started, with the
// simulated handheld as it is set up now; null, with the reason in `error`,
// when it cannot be.
std::unique_ptr<ProberLink> StartProber(const DriverLibrary& library, std::string& error);

// The prober's side: it starts its own copy of the library at the first
// question and keeps what it found for the next.
class ProbeAnswers {
public:
    explicit ProbeAnswers(const DriverLibrary& library) : library_(library) {}
    std::string Answer(char question);

private:
    DriverLibrary library_;
    std::unique_ptr<LayoutProber> prober_;
    std::optional<LayoutProbe> probe_;
    bool modes_ = false;  // probe_ has the ways in the modes
};

}  // namespace kbdsim
