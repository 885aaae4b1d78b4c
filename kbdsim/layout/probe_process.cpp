/*
 * Takes a layout's probe from a prober on demand and keeps it. The constructor starts the prober;
 * Get and GetWithModes then each send their question at most once, under one mutex, and later
 * calls return what was kept, a failure included. Asking with modes first also settles Get, whose
 * own question is then not sent.
 */
#include "kbdsim/layout/probe_process.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "kbdsim/layout/probe_text.h"

namespace kbdsim {

LayoutProbeProcess::LayoutProbeProcess(const DriverLibrary& library, std::string layout,
                                       std::string title)
    : layout_(std::move(layout)), title_(std::move(title))
{
    prober_ = StartProber(library, error_);
}

LayoutProbeProcess::~LayoutProbeProcess() = default;

std::optional<LayoutProbe> LayoutProbeProcess::AskProber(char question)
{
    std::string text = prober_ ? prober_->Ask(question) : "";
    if (text.empty()) {
        error_ = "the library of " + layout_ + " could not be asked about its keys";
        // Without the prober, a later question fails at once and is not sent over a link that has
        // already failed.
        prober_.reset();
        return std::nullopt;
    }
    std::optional<LayoutProbe> probe = ParseProbeText(text);
    if (!probe)
        error_ = "the probe of " + layout_ + " could not be read";
    else
        probe->title = title_;
    return probe;
}

const LayoutProbe* LayoutProbeProcess::Get()
{
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        probe_ = AskProber(kAskProbe);
    }
    return probe_ ? &*probe_ : nullptr;
}

const LayoutProbe* LayoutProbeProcess::GetWithModes()
{
    std::lock_guard lock(mutex_);
    if (!triedModes_) {
        triedModes_ = true;
        tried_ = true;
        // Only the modes' ways are new: the rest stays where readers of the
        // probe may hold it.
        std::optional<LayoutProbe> withModes = AskProber(kAskModes);
        if (probe_ && withModes)
            probe_->waysInModes = withModes->waysInModes;
        else if (!probe_)
            probe_ = std::move(withModes);
    }
    // When the question with modes fails after a plain probe was taken, that probe is still
    // returned, without new ways for the modes.
    return probe_ ? &*probe_ : nullptr;
}

}  // namespace kbdsim
