/*
 * Grows one probe in place as questions need it, and answers each with its whole text.
 */
#include "kbdsim/layout/prober_link.h"

#include <memory>
#include <string>

#include "host/host.h"
#include "kbdsim/layout/probe_text.h"

namespace kbdsim {

std::string ProbeAnswers::Answer(char question)
{
    if (!prober_) {
        // Comes before the prober, whose constructor already runs StartCommand.
        host::SetClockMode(host::ClockMode::Simulated);
        prober_ = std::make_unique<LayoutProber>(library_);
        probe_ = prober_->Probe("", true);
    }
    // The ways stay in probe_, so later kAskProbe answers come from the fuller probe.
    if (question == kAskModes && !modes_) {
        prober_->AddWaysInModes(*probe_);
        modes_ = true;
    }
    return ProbeText(*probe_);
}

}  // namespace kbdsim
