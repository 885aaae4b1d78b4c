#include "kbdsim/layout/probe_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "kbdsim/layout/probe_text.h"
#include "kbdsim/layout/probing.h"

namespace kbdsim {
namespace {

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Each answer ends with this line.
constexpr std::string_view kAnswerEnd = "end\n";

// One answer: the text up to its end line, or empty when the prober went.
std::string ReadAnswer(int fd)
{
    std::string text;
    char buffer[65536];
    while (!text.ends_with(kAnswerEnd)) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return "";
        text.append(buffer, static_cast<std::size_t>(got));
    }
    text.resize(text.size() - kAnswerEnd.size());
    return text;
}

// The forked process: it answers each question on its own copy of the
// library, started at the first, until the question pipe closes, and ends
// without running anything of the parent's at exit (no buffered output
// written twice). kAskProbe asks for the probe with its ways, kAskModes for
// it again with the ways with each combination of modes on.
[[noreturn]] void ServeProbe(const DriverLibrary& library, int request, int answer)
{
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    std::unique_ptr<LayoutProber> prober;
    std::optional<LayoutProbe> probe;
    bool modes = false;
    for (;;) {
        char question = 0;
        ssize_t got = 0;
        do {
            got = read(request, &question, 1);
        } while (got < 0 && errno == EINTR);
        if (got != 1)
            _exit(0);
        if (!prober) {
            host::SetClockMode(host::ClockMode::Simulated);
            prober = std::make_unique<LayoutProber>(library);
            probe = prober->Probe("", true);
        }
        if (question == LayoutProbeProcess::kAskModes && !modes) {
            prober->AddWaysInModes(*probe);
            modes = true;
        }
        if (!WriteAll(answer, ProbeText(*probe) + std::string(kAnswerEnd)))
            _exit(1);
    }
}

}  // namespace

LayoutProbeProcess::LayoutProbeProcess(const DriverLibrary& library, std::string layout,
                                       std::string title)
    : layout_(std::move(layout)), title_(std::move(title))
{
    ForkProber(library);
}

LayoutProbeProcess::~LayoutProbeProcess()
{
    EndProber();
}

void LayoutProbeProcess::ForkProber(const DriverLibrary& library)
{
    int request[2], answer[2];
    if (pipe2(request, O_CLOEXEC) != 0) {
        error_ = std::string("cannot ask the layout: ") + std::strerror(errno);
        return;
    }
    if (pipe2(answer, O_CLOEXEC) != 0) {
        error_ = std::string("cannot ask the layout: ") + std::strerror(errno);
        close(request[0]);
        close(request[1]);
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        close(request[1]);
        close(answer[0]);
        ServeProbe(library, request[0], answer[1]);
    }
    close(request[0]);
    close(answer[1]);
    if (child < 0) {
        error_ = std::string("cannot ask the layout: ") + std::strerror(errno);
        close(request[1]);
        close(answer[0]);
        return;
    }
    proberPid_ = child;
    requestFd_ = request[1];
    answerFd_ = answer[0];
}

std::optional<LayoutProbe> LayoutProbeProcess::AskProber(char question)
{
    std::string text;
    if (proberPid_ > 0 && WriteAll(requestFd_, std::string(1, question)))
        text = ReadAnswer(answerFd_);
    if (text.empty()) {
        error_ = "the library of " + layout_ + " could not be asked about its keys";
        EndProber();
        return std::nullopt;
    }
    std::optional<LayoutProbe> probe = ParseProbeText(text);
    if (!probe)
        error_ = "the probe of " + layout_ + " could not be read";
    else
        probe->title = title_;
    return probe;
}

// The prober reads the end of its questions and goes.
void LayoutProbeProcess::EndProber()
{
    CloseFd(requestFd_);
    CloseFd(answerFd_);
    if (proberPid_ > 0) {
        int status = 0;
        while (waitpid(proberPid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    proberPid_ = -1;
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
    return probe_ ? &*probe_ : nullptr;
}

}  // namespace kbdsim
