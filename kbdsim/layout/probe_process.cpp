#include "kbdsim/layout/probe_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// The forked process: it waits for the question, answers it on its own copy
// of the library, never started before, and ends without running anything of
// the parent's at exit (no buffered output written twice).
[[noreturn]] void ServeProbe(const DriverLibrary& library, int request, int answer)
{
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    char question = 0;
    ssize_t got = 0;
    do {
        got = read(request, &question, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        _exit(0);
    host::SetClockMode(host::ClockMode::Simulated);
    std::string text = ProbeText(ProbeLayout(library, "", true));
    _exit(WriteAll(answer, text) ? 0 : 1);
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

void LayoutProbeProcess::AskProber()
{
    char question = '?';
    bool asked = WriteAll(requestFd_, std::string(1, question));
    CloseFd(requestFd_);
    std::string text = asked ? ReadAll(answerFd_) : std::string();
    CloseFd(answerFd_);
    int status = 0;
    while (waitpid(proberPid_, &status, 0) < 0 && errno == EINTR) {
    }
    proberPid_ = -1;
    if (!asked || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "the library of " + layout_ + " could not be asked about its keys";
        return;
    }
    probe_ = ParseProbeText(text);
    if (!probe_)
        error_ = "the probe of " + layout_ + " could not be read";
    else
        probe_->title = title_;
}

// Unasked, the prober reads the end of its question and goes.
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
        if (proberPid_ > 0)
            AskProber();
    }
    return probe_ ? &*probe_ : nullptr;
}

}  // namespace kbdsim
