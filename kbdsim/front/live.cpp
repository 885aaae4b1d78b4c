// The live session runs readline's callback interface in a poll loop, so
// that trace text arriving between commands (auto-repeat with --realtime)
// can be printed above the prompt without tearing the line being typed.
// Everything that touches the terminal happens on this thread: other threads
// only queue text and wake the loop through a pipe.

#include "kbdsim/front/live.h"

#include <fcntl.h>
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kbdsim/front/line_runner.h"
#include "kbdsim/language/command_table.h"
#include "kbdsim/language/help_text.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

namespace kbdsim {

namespace {

constexpr int kHistoryLines = kLiveHistoryLines;

// Text from other threads, waiting for the loop to print it.
struct Pending {
    std::mutex mutex;
    std::string text;
    int wakeRead = -1;
    int wakeWrite = -1;
};

class LiveLines;

struct LiveState {
    LiveSession* live = nullptr;
    LiveLines* lines = nullptr;
    Pending pending;
    bool done = false;  // the input ended, or a line ended the session
    std::string historyFile;
    int lineNumber = 0;  // of the lines entered
    std::string prompt;  // readline keeps a pointer to it
};

LiveState* current = nullptr;

// Ctrl-C at the prompt clears the line being typed, as shells do, and lets
// go of the keys held down; during a wait it ends the wait; while another
// command runs (the terminal is in its normal mode then) it ends kbdsim.
volatile std::sig_atomic_t atPrompt = 0;
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t inWait = 0;
// Set from the signal handler, so it must never take a lock: it is lock-free
// where the processor has atomic instructions, and on ARMv5, which has none,
// through the Linux kernel's helpers, where the compiler can promise only
// "sometimes lock-free".
std::atomic<bool> stopWait{false};
static_assert(ATOMIC_BOOL_LOCK_FREE != 0, "set from a signal handler");
int interruptWake = -1;

void OnInterrupt(int)
{
    if (inWait != 0) {
        stopWait.store(true, std::memory_order_relaxed);
        return;
    }
    if (atPrompt == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    interrupted = 1;
    char byte = 2;
    [[maybe_unused]] ssize_t ignored = write(interruptWake, &byte, 1);
}

void ClearTheLine()
{
    rl_replace_line("", 0);
    rl_point = 0;
    std::fputs("^C\n", rl_outstream);
    rl_on_new_line();
    rl_redisplay();
}

// Messages that are not trace go where the prompt goes: beside the trace on
// the terminal, or on standard error when the trace is JSON or redirected.
void Tell(const std::string& text)
{
    std::fputs(text.c_str(), rl_outstream);
    std::fflush(rl_outstream);
}

std::string Paint(const LiveSession& live, const std::string& text)
{
    return live.colour ? "\x1b[1m" + text + "\x1b[0m" : text;
}

// ---------------------------------------------------------------- asynchronous text
void Queue(const std::string& text)
{
    Pending& pending = current->pending;
    {
        std::lock_guard lock(pending.mutex);
        pending.text += text;
    }
    char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost.
    [[maybe_unused]] ssize_t ignored = write(pending.wakeWrite, &byte, 1);
}

std::string TakePending()
{
    Pending& pending = current->pending;
    char buffer[64];
    while (read(pending.wakeRead, buffer, sizeof buffer) > 0) {
    }
    std::lock_guard lock(pending.mutex);
    std::string text;
    text.swap(pending.text);
    return text;
}

// Prints above the prompt and draws the prompt and the line again below.
void PrintAbovePrompt(const std::string& text)
{
    if (text.empty())
        return;
    rl_clear_visible_line();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    rl_on_new_line();
    rl_redisplay();
}

// ---------------------------------------------------------------- one line
// The lines of a live session, each run as it is entered.
class LiveLines final : public LineRunner {
public:
    explicit LiveLines(LiveSession& live)
        : LineRunner(live.simulator, live.layout, live.output, kLiveDialect), live_(live)
    {
    }

    void Say(const std::string& text) override { Tell(text); }

    // A wait can be cut short with Ctrl-C, and a long one says so.
    void RunOnHandheld(const HandheldCommand& command) override
    {
        bool wait = std::holds_alternative<WaitCommand>(command);
        stopWait.store(false, std::memory_order_relaxed);
        inWait = wait ? 1 : 0;
        constexpr std::uint32_t kLongWaitMs = 1000;
        if (wait && live_.realtime && std::get<WaitCommand>(command).ms >= kLongWaitMs)
            Say("waiting; Ctrl-C ends the wait\n");
        LineRunner::RunOnHandheld(command);
        inWait = 0;
        waited_ = wait;
        ranOnHandheld_ = true;
    }

private:
    void BeforeCommand(std::string_view) override
    {
        waited_ = false;
        ranOnHandheld_ = false;
        output_.CommandStarts();
        // Trace that arrived while the prompt waited goes out first.
        std::string earlier = TakePending();
        std::fwrite(earlier.data(), 1, earlier.size(), stdout);
    }

    void AfterCommand() override
    {
        if (waited_ && stopWait.load(std::memory_order_relaxed))
            Say("the wait ended early (Ctrl-C)\n");
        // What the command typed, so that it need not be picked out of the
        // trace; a long run of it is cut.
        std::vector<std::uint32_t> typed = simulator_.CommandDelivered();
        if (!live_.json && ranOnHandheld_ && !typed.empty())
            Say(Paint(live_, "typed " + CutQuotedText(typed, kShownTyped)) + "\n");
    }

    void NoCommand(std::string_view) override {}

    // What a command typed is shown up to this many characters.
    static constexpr std::size_t kShownTyped = 200;

    LiveSession& live_;
    bool waited_ = false;         // the command was a wait
    bool ranOnHandheld_ = false;  // the command ran on the simulated handheld
};

// A bad line says what is wrong, and the session goes on.
void RunLine(const std::string& line)
{
    LineRunner::Outcome outcome = current->lines->RunLine(line, ++current->lineNumber);
    for (const LineRunner::Failure& failure : outcome.failures)
        Tell("check failed: " + failure.message + "\n");
    if (!outcome.error.empty())
        Tell("error: " + outcome.error + "\n");
    if (current->lines->Ended())
        current->done = true;
}

// Keys left held (and repeating) are let go, as a person lets go of the
// keyboard to stop.
void ReleaseHeldKeys()
{
    LiveSession& live = *current->live;
    std::vector<std::uint8_t> held = live.simulator.HeldKeys();
    if (held.empty())
        return;
    rl_clear_visible_line();
    live.output.CommandStarts();
    std::string earlier = TakePending();
    std::fwrite(earlier.data(), 1, earlier.size(), stdout);
    std::string keys;
    for (std::uint8_t key : held)
        keys += " " + std::to_string(key);
    live.output.CommandLine("release" + keys + "  (Ctrl-C lets go of the held keys)");
    live.simulator.Run(KeysCommand{KeysCommand::Action::Release, held});
    live.output.CommandDone();
    rl_on_new_line();
    rl_redisplay();
}

// The prompt, with the modes that are on: "kbdsim (Caps Lock, AltGr lock)> ".
std::string Prompt()
{
    KeyboardState state = current->live->simulator.State();
    std::string modes;
    auto add = [&](bool on, const char* name) {
        if (on)
            modes += (modes.empty() ? "" : ", ") + std::string(name);
    };
    add(state.capsLock, "Caps Lock");
    add(state.altGrLock, "AltGr lock");
    add(state.numericOverlay, "overlay");
    add(state.letterSwitch != 0, "letter switch");
    return modes.empty() ? "kbdsim> " : "kbdsim (" + modes + ")> ";
}

void ShowPrompt()
{
    current->prompt = Prompt();
    rl_set_prompt(current->prompt.c_str());
}

void OnLine(char* text)
{
    atPrompt = 0;
    if (text == nullptr) {  // end of input
        current->done = true;
        rl_callback_handler_remove();  // or readline shows the prompt once more
        return;
    }
    std::string line = text;
    std::free(text);
    if (line.find_first_not_of(" \t") != std::string::npos) {
        HIST_ENTRY* last =
            history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
        if (last == nullptr || line != last->line)
            add_history(line.c_str());
    }
    RunLine(line);
    if (current->done) {
        rl_callback_handler_remove();
        return;
    }
    ShowPrompt();
    atPrompt = 1;
}

// ---------------------------------------------------------------- completion
// readline asks for the matches one at a time.
std::vector<std::string> candidates;
std::size_t nextCandidate = 0;

char* NextCandidate(const char* text, int state)
{
    if (state == 0)
        nextCandidate = 0;
    std::string_view prefix(text);
    while (nextCandidate < candidates.size()) {
        const std::string& word = candidates[nextCandidate++];
        if (word.size() >= prefix.size() && strncasecmp(word.c_str(), text, prefix.size()) == 0)
            return strdup(word.c_str());
    }
    return nullptr;
}

// The words Tab completes the word being typed with: a command's name, or
// what its row offers for the word's place after the name.
std::vector<std::string> CompletionWords(const std::vector<std::string_view>& before)
{
    if (before.empty()) {
        std::vector<std::string_view> names = CommandNames(kLiveDialect);
        return {names.begin(), names.end()};
    }
    for (const CommandRow& row : CommandTable())
        if (row.name == before[0] && row.complete != nullptr)
            return row.complete({before.begin() + 1, before.end()});
    return {};
}

char** Complete(const char* text, int start, int)
{
    rl_attempted_completion_over = 1;  // never file names
    candidates = CompletionWords(SplitWords(std::string_view(rl_line_buffer, start)));
    return rl_completion_matches(text, NextCandidate);
}

// ---------------------------------------------------------------- history
std::string HistoryFile()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return "";
    return std::string(home) + "/.kbdsim_history";
}

}  // namespace

void RunLiveSession(LiveSession live)
{
    LiveState session;
    session.live = &live;
    LiveLines lines(live);
    lines.CompareTraceWith(live.blocks);
    session.lines = &lines;

    int wake[2];
    if (pipe(wake) != 0) {
        std::fprintf(stderr, "kbdsim: cannot start the live session: %s\n", std::strerror(errno));
        return;
    }
    current = &session;
    for (int fd : wake)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    session.pending.wakeRead = wake[0];
    session.pending.wakeWrite = wake[1];
    live.output.DivertBetweenCommands(Queue);

    rl_readline_name = "kbdsim";
    // The prompt and the session's own messages share the terminal with the
    // trace, unless the trace goes elsewhere or must stay pure JSON.
    rl_outstream = live.json || !isatty(STDOUT_FILENO) ? stderr : stdout;
    rl_attempted_completion_function = Complete;
    session.historyFile = HistoryFile();
    stifle_history(kHistoryLines);
    if (!session.historyFile.empty())
        read_history(session.historyFile.c_str());

    Tell("kbdsim live session: " + live.about + ", " +
         (live.realtime ? "real time" : "simulated time (wait MS lets it pass)") + ".\n" +
         "Type a command and Enter, for example: tap h e l l o    press lshift    wait 600\n"
         "help lists the commands and key names; quit or Ctrl-D ends.\n");
    rl_catch_signals = 0;
    interruptWake = wake[1];
    live.simulator.InterruptibleWaits(&stopWait);
    std::signal(SIGINT, OnInterrupt);
    session.prompt = Prompt();
    rl_callback_handler_install(session.prompt.c_str(), OnLine);
    atPrompt = 1;

    while (!session.done) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {session.pending.wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if ((fds[1].revents & POLLIN) != 0)
            PrintAbovePrompt(TakePending());
        if (interrupted != 0) {
            interrupted = 0;
            ClearTheLine();
            ReleaseHeldKeys();
            ShowPrompt();
            rl_redisplay();
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            rl_callback_read_char();
    }
    atPrompt = 0;
    rl_callback_handler_remove();
    std::signal(SIGINT, SIG_DFL);
    for (const LineRunner::Failure& failure : lines.Finish())
        Tell("check failed: " + failure.message + "\n");

    if (!session.historyFile.empty()) {
        write_history(session.historyFile.c_str());
        history_truncate_file(session.historyFile.c_str(), kHistoryLines);
    }
    // The session ends as a command does: what is still queued goes out
    // before the typed text.
    live.output.CommandStarts();
    std::string rest = TakePending();
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    live.output.DivertBetweenCommands(nullptr);
    live.simulator.InterruptibleWaits(nullptr);
    interruptWake = -1;
    close(wake[0]);
    close(wake[1]);
    current = nullptr;
}

}  // namespace kbdsim
