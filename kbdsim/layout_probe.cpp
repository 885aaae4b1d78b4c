/*
 * Starts kbdsim a second time as a child that probes the library, reads its standard output to the
 * end and parses that into a chart kept for later calls. PrepareLine then asks for the chart when
 * a line needs it: to turn a type command's text into key moves, or to hint at the key for a word
 * that is one character. The outcome, good or bad, is settled by the first request.
 */
#include "kbdsim/layout_probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kbdsim/script.h"
#include "kbdsim/typing.h"

extern char** environ;

namespace kbdsim {

LayoutKnowledge::LayoutKnowledge(std::string libraryPath, std::string layout)
    : libraryPath_(std::move(libraryPath)), layout_(std::move(layout))
{
}

const LayoutChart* LayoutKnowledge::Get()
{
    // Held while the child runs, so a second thread waits for the first answer instead of starting
    // its own probe.
    std::lock_guard lock(mutex_);
    if (tried_)
        return chart_ ? &*chart_ : nullptr;
    // Set before the attempt, so a failure is final too: later calls return null at once and
    // error_ keeps its reason.
    tried_ = true;

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("cannot ask the layout: ") + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard output lacks the close-on-exec flag, so it alone of the pipe survives
    // into the child.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"kbdsim", kProbeCommand, "--driver", libraryPath_};
    // Run by a user-mode emulator, /proc/self/exe starts the emulator, not
    // kbdsim: the emulator's wrapper names itself, and kbdsim starts through it.
    std::string program = "/proc/self/exe";
    if (const char* emulator = std::getenv("KBDSIM_EMULATOR"); emulator && *emulator) {
        program = emulator;
        std::error_code error;
        words.front() = std::filesystem::read_symlink("/proc/self/exe", error).string();
        words.insert(words.begin(), program);
    }
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change from here on.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, the read loop below would never see the end of
    // the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        error_ = std::string("cannot ask the layout: ") + std::strerror(spawned);
        return nullptr;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "the library " + libraryPath_ + " could not be asked about its keys";
        return nullptr;
    }
    chart_ = ParseProbeText(text);
    if (!chart_)
        error_ = "the probe of " + libraryPath_ + " could not be read";
    return chart_ ? &*chart_ : nullptr;
}

std::string PrepareLine(ParsedLine& parsed, LayoutKnowledge& layout)
{
    if (!parsed.error.empty()) {
        // A longer unknown word is a plain error and starts no probe.
        if (!parsed.unknownKey.empty() && DecodeUtf8(parsed.unknownKey).size() == 1)
            if (const LayoutChart* chart = layout.Get())
                return parsed.error + CharacterKeyHint(*chart, parsed.unknownKey, layout.Layout());
        return parsed.error;
    }
    auto* type = parsed.command ? std::get_if<TypeCommand>(&*parsed.command) : nullptr;
    if (type == nullptr)
        return "";
    const LayoutChart* chart = layout.Get();
    if (chart == nullptr)
        return "cannot type: " + layout.Error();
    TypingPlan plan = PlanTyping(*chart, type->text, layout.Layout());
    if (!plan.error.empty())
        return plan.error;
    // The moves are appended, so preparing the same line twice would type its text twice.
    for (const KeyMove& move : plan.moves)
        type->moves.emplace_back(move.key, move.press);
    return "";
}

}  // namespace kbdsim
