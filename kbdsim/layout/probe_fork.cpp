// The prober in a forked process. It is forked when the probe's owner is
// made, before the scenario starts the driver, and waits until it is asked:
// a fork needs no second program, so it works where kbdsim itself runs under
// an emulator that cannot start one.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "kbdsim/layout/prober_link.h"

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

// The forked process: it answers each question until the question pipe
// closes, and ends without running anything of the parent's at exit (no
// buffered output written twice).
[[noreturn]] void ServeProbe(const DriverLibrary& library, int request, int answer)
{
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    ProbeAnswers answers(library);
    for (;;) {
        char question = 0;
        ssize_t got = 0;
        do {
            got = read(request, &question, 1);
        } while (got < 0 && errno == EINTR);
        if (got != 1)
            _exit(0);
        if (!WriteAll(answer, answers.Answer(question) + std::string(kAnswerEnd)))
            _exit(1);
    }
}

class ForkedProber final : public ProberLink {
public:
    ForkedProber(int pid, int request, int answer)
        : pid_(pid), requestFd_(request), answerFd_(answer)
    {
    }
    // The prober reads the end of its questions and goes.
    ~ForkedProber() override
    {
        CloseFd(requestFd_);
        CloseFd(answerFd_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    std::string Ask(char question) override
    {
        if (!WriteAll(requestFd_, std::string(1, question)))
            return "";
        return ReadAnswer(answerFd_);
    }

private:
    int pid_;        // the forked process that takes the probe
    int requestFd_;  // a byte here asks it; closing it lets it go
    int answerFd_;   // where it writes the probe as ProbeText
};

}  // namespace

std::unique_ptr<ProberLink> StartProber(const DriverLibrary& library, std::string& error)
{
    int request[2], answer[2];
    if (pipe2(request, O_CLOEXEC) != 0) {
        error = std::string("cannot ask the layout: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(answer, O_CLOEXEC) != 0) {
        error = std::string("cannot ask the layout: ") + std::strerror(errno);
        close(request[0]);
        close(request[1]);
        return nullptr;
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
        error = std::string("cannot ask the layout: ") + std::strerror(errno);
        close(request[1]);
        close(answer[0]);
        return nullptr;
    }
    return std::make_unique<ForkedProber>(child, request[1], answer[0]);
}

}  // namespace kbdsim
