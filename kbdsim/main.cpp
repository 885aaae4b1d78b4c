// kbdsim: loads a keyboard driver library the way the windowing subsystem
// does, surrounds it with the simulated handheld and runs a scenario, tracing
// everything the driver does to the outside world.
//
//   kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] [--realtime] [SCRIPT | -]

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/trace.h"
#include "kbdsim/driver_library.h"
#include "kbdsim/script.h"
#include "kbdsim/simulator.h"
#include "kbdsim/trace_format.h"

namespace {

constexpr int kExitRanToEnd = 0;
constexpr int kExitNoLibrary = 1;
constexpr int kExitBadInput = 2;

struct Options {
    std::string layout = "nordic";
    std::string driver;
    bool json = false;
    bool realtime = false;
    std::string script = "-";
};

// The driver's interrupt thread never ends, so the process does not wait for
// it: whatever is buffered goes out and the process ends at once.
[[noreturn]] void Exit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

[[noreturn]] void Fail(int status, const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "kbdsim: %s\n", message.c_str());
    Exit(status);
}

std::string Columns(const std::vector<kbdsim::CommandHelp>& entries)
{
    std::string text;
    for (const kbdsim::CommandHelp& entry : entries) {
        std::string usage = entry.usage;
        if (usage.size() < 34)
            usage.append(34 - usage.size(), ' ');
        else
            usage += "\n" + std::string(36, ' ');
        text += "  " + usage + entry.summary + "\n";
    }
    return text;
}

std::string HelpFooter()
{
    return "\nScenario lines: one command per line; # starts a comment. Numbers are decimal or 0x\n"
           "hexadecimal 32-bit words (a leading minus for setmode, getinfo ids and the display\n"
           "settings). K is a key number, 0..127; B a raw code byte, 0..255.\n\n" +
           Columns(kbdsim::kCommandHelp) +
           "\nThe driver is started first, once, when press, release, tap, codes, interrupt, wait\n"
           "or power comes before any start. Every command runs until the driver is idle again.\n"
           "\nSet-up lines, allowed at any point (before the start they shape the start-up):\n\n" +
           Columns(kbdsim::kSetHelp) +
           "\nThe windowing model: one key-state array and one info block; for every key event\n"
           "the simulator asks KeybdDriverVKeyToUnicode for its character, as the windowing\n"
           "subsystem does. The readable trace ends with the text that was typed.\n"
           "\nJSON trace kinds: key, char, call, thread, ack, pulse, spi, frame, register, mode,\n"
           "escape, message; each line has t (milliseconds since the run began) and kind.\n"
           "\nExit status: 0 the scenario ran to its end; 1 the library cannot be loaded or lacks\n"
           "an export; 2 a bad option or a bad script line (nothing after that line runs).\n";
}

// The usage line as people write the command, and option values named for
// what they are rather than their type.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return "Usage: kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] "
               "[--realtime] [SCRIPT | -]\n";
    }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    CLI::App app(
        "kbdsim: loads a keyboard driver library the way the windowing subsystem does, runs a\n"
        "scenario against the simulated handheld and traces what the driver does.",
        "kbdsim");
    CLI::Option* layout =
        app.add_option("--layout", options.layout,
                       "load the built library of this layout: nordic (default), brazil or latam")
            ->check(CLI::IsMember({"nordic", "brazil", "latam"}))
            ->option_text("NAME");
    app.add_option("--driver", options.driver, "load the driver library at PATH instead")
        ->excludes(layout)
        ->option_text("PATH");
    app.add_flag("--json", options.json,
                 "the trace as JSON Lines on standard output, and nothing else there");
    app.add_flag("--realtime", options.realtime,
                 "time is the machine's clock and wait sleeps (default: simulated time)");
    app.add_option("script", options.script, "the scenario file; - or nothing reads standard input")
        ->option_text("SCRIPT");
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(22);
    app.footer(HelpFooter());

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        Exit(kExitRanToEnd);
    } catch (const CLI::ParseError& error) {
        Fail(kExitBadInput, std::string(error.what()) + "\n(kbdsim --help describes the options)");
    }
    return options;
}

// Writes the trace as it happens. Records arrive on whichever thread made
// them (the driver's interrupt thread for most key events).
class TraceOutput {
public:
    TraceOutput(bool json, bool colour, bool flushEachRecord)
        : json_(json), flushEachRecord_(flushEachRecord), readable_(colour)
    {
    }

    void Record(const host::TraceRecord& record)
    {
        std::lock_guard lock(mutex_);
        Write(json_ ? kbdsim::JsonLine(record) + "\n" : readable_.Add(record));
        if (flushEachRecord_)
            std::fflush(stdout);
    }

    void CommandLine(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        if (!json_)
            Write(readable_.CommandLine(text));
    }

    void CommandDone()
    {
        std::lock_guard lock(mutex_);
        if (!json_)
            Write(readable_.Flush());
        std::fflush(stdout);
    }

    void End(const std::vector<std::uint32_t>& typed)
    {
        std::lock_guard lock(mutex_);
        if (!json_)
            Write(readable_.TypedText(typed));
    }

private:
    static void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    std::mutex mutex_;
    bool json_;
    bool flushEachRecord_;
    kbdsim::ReadableTrace readable_;
};

std::string LibraryPath(const Options& options)
{
    if (!options.driver.empty())
        return options.driver;
    std::string error;
    std::string path = kbdsim::FindLayoutLibrary(options.layout, error);
    if (path.empty())
        Fail(kExitNoLibrary, error);
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    if (options.realtime)
        host::SetClockMode(host::ClockMode::Real);

    bool fromStdin = options.script == "-";
    std::ifstream file;
    if (!fromStdin) {
        if (std::filesystem::is_directory(options.script))
            Fail(kExitBadInput, "the scenario " + options.script + " is a directory, not a file");
        file.open(options.script);
        if (!file)
            Fail(kExitBadInput,
                 "cannot open the scenario " + options.script + ": " + std::strerror(errno));
    }
    std::istream& input = fromStdin ? std::cin : file;
    std::string scriptName = fromStdin ? "<stdin>" : options.script;
    bool typedLive = fromStdin && isatty(STDIN_FILENO);

    std::string error;
    std::optional<kbdsim::DriverLibrary> library =
        kbdsim::LoadDriverLibrary(LibraryPath(options), error);
    if (!library)
        Fail(kExitNoLibrary, error);

    bool colour = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    TraceOutput output(options.json, colour, options.realtime);
    host::SetTraceListener([&output](const host::TraceRecord& record) { output.Record(record); });
    kbdsim::Simulator simulator(*library);

    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        kbdsim::ParsedLine parsed = kbdsim::ParseLine(line);
        if (!parsed.error.empty()) {
            output.CommandDone();
            Fail(kExitBadInput,
                 scriptName + ":" + std::to_string(number) + ": " + parsed.error + "\n    " + line);
        }
        if (!parsed.command)
            continue;
        // Someone typing sees their own line; a file's lines are echoed so the
        // trace reads against them.
        if (!typedLive)
            output.CommandLine(line.substr(line.find_first_not_of(" \t")));
        simulator.Run(*parsed.command);
        output.CommandDone();
    }

    if (input.bad())
        Fail(kExitBadInput, "cannot read the scenario " + scriptName);
    output.End(simulator.TypedText());
    Exit(kExitRanToEnd);
}
