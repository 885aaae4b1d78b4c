// kbdsim: loads a keyboard driver library the way the windowing subsystem
// does, surrounds it with the simulated handheld and runs a scenario, tracing
// everything the driver does to the outside world.
//
//   kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] [--realtime] [SCRIPT | -]
//   kbdsim chart [--layout NAME | --driver PATH] [--out FILE]
//   kbdsim howto CHAR... [--layout NAME | --driver PATH]
//   kbdsim keys [--layout NAME | --driver PATH]

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/trace.h"
#include "kbdsim/front/live.h"
#include "kbdsim/handheld/driver_library.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/language/help_text.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/layout/probe_text.h"
#include "kbdsim/layout/probing.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/render/trace_output.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace {

constexpr int kExitRanToEnd = 0;
constexpr int kExitNoLibrary = 1;
constexpr int kExitBadInput = 2;

const std::vector<std::string> kLayouts = {"nordic", "brazil", "latam"};

// What kbdsim was asked to do besides running a scenario.
enum class Task { Scenario, Chart, HowTo, Keys, Probe };

struct Options {
    std::string layout = "nordic";
    std::string driver;
    bool json = false;
    bool realtime = false;
    bool brief = false;
    bool verbose = false;
    std::string script = "-";
    Task task = Task::Scenario;
    std::string chartOut = "-";
    std::vector<std::string> characters;  // howto
};

constexpr std::size_t kTraceBufferBytes = 1 << 16;

constexpr const char* kVersion = "kbdsim " KBDSIM_VERSION;

// The driver's interrupt thread never ends, so the process does not wait for
// it: whatever is buffered goes out and the process ends at once.
[[noreturn]] void Exit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

bool IsRegularFile(int fd)
{
    struct stat about {};
    return fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
}

// The message is written whole, a NUL byte in it included, and a control
// byte that came from the command line is shown escaped: it must not act on
// the terminal.
[[noreturn]] void Fail(int status, const std::string& message)
{
    std::fflush(stdout);
    std::string line = "kbdsim: ";
    for (char c : message) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    Exit(status);
}

// The usage line as people write the command, and option values named for
// what they are rather than their type.
class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(std::string usage) : usage_(std::move(usage)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return usage_; }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }

private:
    std::string usage_;
};

// --layout and --driver, on the main command and on `chart`, `howto` and
// `keys`. Returns the two options, so that one can tell whether they were
// given rather than comparing their values with the defaults.
std::pair<CLI::Option*, CLI::Option*> AddLibraryOptions(CLI::App& app, std::string& layout,
                                                        std::string& driver)
{
    CLI::Option* layoutOption =
        app.add_option("--layout", layout,
                       "load the built library of this layout: nordic (default), brazil or latam")
            ->check(CLI::IsMember(kLayouts))
            ->option_text("NAME");
    CLI::Option* driverOption =
        app.add_option("--driver", driver, "load the driver library at PATH instead")
            ->excludes(layoutOption)
            ->option_text("PATH");
    return {layoutOption, driverOption};
}

bool Given(const std::pair<CLI::Option*, CLI::Option*>& options)
{
    return options.first->count() > 0 || options.second->count() > 0;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    // `kbdsim help`: the word, where a person would try it first.
    if (argc == 2 && std::string(argv[1]) == "help" && !std::filesystem::exists(argv[1])) {
        std::puts(
            "kbdsim --help describes the options, the scenario commands and the key names;\n"
            "kbdsim chart --help, kbdsim howto --help and kbdsim keys --help the other\n"
            "commands. In a live session (kbdsim on a terminal), help lists the commands.");
        Exit(kExitRanToEnd);
    }
    CLI::App app(
        "kbdsim: loads a keyboard driver library the way the windowing subsystem does, runs a\n"
        "scenario against the simulated handheld and traces what the driver does.",
        "kbdsim");
    auto mainLibrary = AddLibraryOptions(app, options.layout, options.driver);
    CLI::Option* json =
        app.add_flag("--json", options.json,
                     "the trace as JSON Lines on standard output, and nothing else there");
    CLI::Option* realtime =
        app.add_flag("--realtime", options.realtime,
                     "time is the machine's clock and wait sleeps (default: simulated time)");
    CLI::Option* brief = app.add_flag(
        "--brief", options.brief,
        "the readable trace one line per key event and device action (default on a terminal)");
    app.add_flag("--verbose", options.verbose,
                 "the readable trace in full: SPI reads, frames, acknowledgements, raw words\n"
                 "(default when standard output is not a terminal)")
        ->excludes(brief);
    app.set_version_flag("--version", kVersion, "print kbdsim's version and end");
    app.add_option("script", options.script,
                   "the scenario file; - or nothing reads standard input (a live session on a "
                   "terminal)")
        ->option_text("SCRIPT");
    app.formatter(std::make_shared<HelpFormatter>(
        "Usage: kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json | --brief | "
        "--verbose]\n"
        "              [--realtime] [SCRIPT | -]\n"
        "       kbdsim chart [--layout NAME | --driver PATH] [--out FILE]\n"
        "       kbdsim howto CHAR... [--layout NAME | --driver PATH]\n"
        "       kbdsim keys [--layout NAME | --driver PATH]\n"
        "       kbdsim --version\n"));
    app.get_formatter()->column_width(22);
    app.footer(kbdsim::ScenarioHelp());

    std::string chartLayout, chartDriver;
    CLI::App* chart = app.add_subcommand(
        "chart", "draw a layout's keyboard as an SVG picture (kbdsim chart --help)");
    auto chartLibrary = AddLibraryOptions(*chart, chartLayout, chartDriver);
    chart
        ->add_option("--out", options.chartOut,
                     "write the picture to FILE (default: standard output)")
        ->option_text("FILE");
    chart->formatter(std::make_shared<HelpFormatter>(
        "Usage: kbdsim chart [--layout nordic|brazil|latam | --driver PATH] [--out FILE]\n"));
    chart->get_formatter()->column_width(22);
    chart->footer(
        "\nThe picture is drawn from what the library answers: each key at its place with its\n"
        "base, Shift and AltGr characters, the AltGr-lock character where it differs, dead keys\n"
        "in red, the numeric overlay on its sixteen keys, the keys without characters named by\n"
        "what they do, and each key's number for scenarios.\n"
        "\nExample: kbdsim chart --layout brazil --out chart-brazil.svg\n"
        "tools/charts.sh draws the charts of all three layouts into docs/.");

    std::string howtoLayout, howtoDriver;
    CLI::App* howto = app.add_subcommand(
        "howto", "every way to type each character on a layout (kbdsim howto --help)");
    auto howtoLibrary = AddLibraryOptions(*howto, howtoLayout, howtoDriver);
    howto->add_option("characters", options.characters, "the characters, one or more in a word")
        ->option_text("CHAR...")
        ->required();
    howto->formatter(std::make_shared<HelpFormatter>(
        "Usage: kbdsim howto CHAR... [--layout nordic|brazil|latam | --driver PATH]\n"));
    howto->get_formatter()->column_width(22);
    howto->footer(
        "\nThe library is asked by typing: every key on every layer, and every dead key before\n"
        "every key. The ways come shortest first; a character no key gives is typed by\n"
        "Alt+number entry. Example: kbdsim howto é € --layout nordic");

    std::string keysLayout, keysDriver;
    CLI::App* keys = app.add_subcommand(
        "keys", "every key of a layout with its number, name and layers (kbdsim keys --help)");
    auto keysLibrary = AddLibraryOptions(*keys, keysLayout, keysDriver);
    keys->formatter(std::make_shared<HelpFormatter>(
        "Usage: kbdsim keys [--layout nordic|brazil|latam | --driver PATH]\n"));
    keys->get_formatter()->column_width(22);
    keys->footer(
        "\nOne key a line: its number, its name in scenarios, its virtual key, and the\n"
        "character of each layer (base, Shift, AltGr with Ctrl+Alt, lock with the AltGr lock\n"
        "where it differs, pad on the numeric overlay), as the library answers them.");

    // The probe that `type` and the key hints ask for, printed as the text
    // that passes between kbdsim's processes: for the tests, not for people.
    std::string probeLayout, probeDriver;
    CLI::App* probe = app.add_subcommand("probe-for-typing", "");
    probe->group("");
    auto probeLibrary = AddLibraryOptions(*probe, probeLayout, probeDriver);

    const std::vector<std::pair<CLI::App*, Task>> tasks = {
        {chart, Task::Chart}, {howto, Task::HowTo}, {keys, Task::Keys}, {probe, Task::Probe}};
    auto parsedTask = [&]() -> CLI::App* {
        for (const auto& [command, task] : tasks)
            if (command->parsed())
                return command;
        return nullptr;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        CLI::App* which = parsedTask();
        if (which == chart)
            chart->description("kbdsim chart: draws a layout's keyboard as an SVG picture.");
        if (which == howto)
            howto->description("kbdsim howto: every way to type each character on a layout.");
        if (which == keys)
            keys->description("kbdsim keys: every key of a layout, one a line.");
        std::fputs((which ? which : &app)->help().c_str(), stdout);
        Exit(kExitRanToEnd);
    } catch (const CLI::CallForVersion&) {
        std::puts(kVersion);
        Exit(kExitRanToEnd);
    } catch (const CLI::ParseError& error) {
        CLI::App* which = parsedTask();
        std::string where = which ? "kbdsim " + which->get_name() + " --help" : "kbdsim --help";
        Fail(kExitBadInput, std::string(error.what()) + "\n(" + where + " describes the options)");
    }
    CLI::App* command = parsedTask();
    if (command == nullptr)
        return options;
    for (const auto& [c, task] : tasks)
        if (c == command)
            options.task = task;
    // The trace's options mean nothing to the other commands: refused, not
    // ignored, so that nobody waits for JSON that never comes.
    for (CLI::Option* option : {json, realtime, brief})
        if (option->count() > 0)
            Fail(kExitBadInput, option->get_name() + " does not go with " + command->get_name() +
                                    "\n(kbdsim " + command->get_name() +
                                    " --help describes its options)");
    const std::pair<std::string*, std::string*> given[] = {{&chartLayout, &chartDriver},
                                                           {&howtoLayout, &howtoDriver},
                                                           {&keysLayout, &keysDriver},
                                                           {&probeLayout, &probeDriver}};
    const std::pair<CLI::Option*, CLI::Option*> commandLibrary[] = {chartLibrary, howtoLibrary,
                                                                    keysLibrary, probeLibrary};
    std::size_t index = static_cast<std::size_t>(options.task) - 1;
    if (Given(mainLibrary) && Given(commandLibrary[index]))
        Fail(kExitBadInput, "give --layout or --driver once, after " + command->get_name());
    if (!given[index].first->empty())
        options.layout = *given[index].first;
    if (!given[index].second->empty())
        options.driver = *given[index].second;
    return options;
}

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

std::string LayoutTitle(const Options& options, const std::string& path)
{
    if (!options.driver.empty())
        return std::filesystem::path(path).filename().string();
    const char* name = options.layout == "nordic"   ? "Nordic"
                       : options.layout == "brazil" ? "Brazilian Portuguese"
                                                    : "Latin American Spanish";
    return std::string("kbd") + options.layout + ": the " + name + " layout";
}

kbdsim::DriverLibrary Load(const std::string& path)
{
    std::string error;
    std::optional<kbdsim::DriverLibrary> library = kbdsim::LoadDriverLibrary(path, error);
    if (!library)
        Fail(kExitNoLibrary, error);
    return *library;
}

[[noreturn]] void DrawChart(const Options& options)
{
    std::string path = LibraryPath(options);
    kbdsim::DriverLibrary library = Load(path);
    kbdsim::LayoutProbe chart = kbdsim::ProbeLayout(library, LayoutTitle(options, path));
    std::string svg = kbdsim::ChartSvg(chart);
    if (options.chartOut == "-") {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        Exit(kExitRanToEnd);
    }
    std::ofstream file(options.chartOut, std::ios::binary);
    file << svg;
    file.close();
    if (!file)
        Fail(kExitBadInput,
             "cannot write the chart to " + options.chartOut + ": " + std::strerror(errno));
    Exit(kExitRanToEnd);
}

// The probe of a library that is started here and nowhere else.
kbdsim::LayoutProbe ProbeHere(const Options& options, bool ways)
{
    std::string path = LibraryPath(options);
    kbdsim::DriverLibrary library = Load(path);
    return kbdsim::ProbeLayout(library, LayoutTitle(options, path), ways);
}

[[noreturn]] void AnswerHowTo(const Options& options)
{
    kbdsim::LayoutProbe chart = ProbeHere(options, true);
    std::vector<std::uint32_t> characters;
    for (const std::string& word : options.characters) {
        std::vector<std::uint32_t> more = kbdsim::DecodeUtf8(word);
        characters.insert(characters.end(), more.begin(), more.end());
    }
    std::string text = kbdsim::HowTo(chart, characters);
    std::fwrite(text.data(), 1, text.size(), stdout);
    Exit(kExitRanToEnd);
}

[[noreturn]] void ListKeys(const Options& options)
{
    kbdsim::LayoutProbe chart = ProbeHere(options, false);
    std::string text = chart.title + "\n" + kbdsim::KeysListing(chart);
    std::fwrite(text.data(), 1, text.size(), stdout);
    Exit(kExitRanToEnd);
}

[[noreturn]] void PrintProbe(const Options& options)
{
    std::string text = kbdsim::ProbeText(ProbeHere(options, true));
    std::fwrite(text.data(), 1, text.size(), stdout);
    Exit(kExitRanToEnd);
}

std::string LayoutName(const Options& options, const std::string& path)
{
    return options.driver.empty() ? options.layout
                                  : std::filesystem::path(path).filename().string();
}

// A comment line that stands alone says what the scenario does next; the
// expectation lines of test cases (#> and #=) are for the tests.
bool IsShownComment(std::string_view line)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != '#')
        return false;
    std::string_view comment = line.substr(start);
    return !comment.starts_with("#>") && !comment.starts_with("#=");
}

}  // namespace

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    switch (options.task) {
        case Task::Chart:
            DrawChart(options);
        case Task::HowTo:
            AnswerHowTo(options);
        case Task::Keys:
            ListKeys(options);
        case Task::Probe:
            PrintProbe(options);
        case Task::Scenario:
            break;
    }
    if (options.realtime)
        host::SetClockMode(host::ClockMode::Real);

    bool fromStdin = options.script == "-";
    std::ifstream file;
    if (!fromStdin) {
        if (std::filesystem::is_directory(options.script))
            Fail(kExitBadInput, "the scenario " + kbdsim::VisibleText(options.script) +
                                    " is a directory, not a file");
        file.open(options.script, std::ios::binary);
        if (!file)
            Fail(kExitBadInput, "cannot open the scenario " + kbdsim::VisibleText(options.script) +
                                    ": " + std::strerror(errno));
    }
    std::istream& input = fromStdin ? std::cin : file;
    std::string scriptName = fromStdin ? "<stdin>" : kbdsim::VisibleText(options.script);
    bool live = fromStdin && isatty(STDIN_FILENO);

    std::string path = LibraryPath(options);
    kbdsim::DriverLibrary library = Load(path);
    // Before anything runs: the probe's process is a copy of this one with
    // the driver not yet started.
    kbdsim::LayoutProbeProcess layout(library, LayoutName(options, path));

    bool terminal = isatty(STDOUT_FILENO);
    bool colour = terminal && std::getenv("NO_COLOR") == nullptr;
    bool brief = options.brief || (terminal && !options.verbose);
    // A reader at a terminal, or a program feeding commands through a pipe,
    // waits on each command's trace; a script read from a file has its trace
    // go out in large writes.
    bool flushEachCommand =
        terminal || options.realtime || (fromStdin && !IsRegularFile(STDIN_FILENO));
    if (!flushEachCommand)
        std::setvbuf(stdout, nullptr, _IOFBF, kTraceBufferBytes);
    kbdsim::TraceOutput output({.json = options.json,
                                .colour = colour,
                                .brief = brief,
                                .flushEachRecord = options.realtime,
                                .flushEachCommand = flushEachCommand,
                                .layout = [&layout] { return layout.Get(); }});
    host::SetTraceListener([&output](const host::TraceRecord& record) { output.Record(record); });
    // The typed text is shown only by the readable trace and the live session.
    kbdsim::Simulator simulator(library, !options.json || live);
    // With the machine's clock, the trace's time starts with the session.
    if (options.realtime)
        output.StartClock(host::Now());

    if (live) {
        std::string about =
            options.driver.empty() ? "the " + options.layout + " layout (" + path + ")" : path;
        kbdsim::RunLiveSession(
            {simulator, output, layout, about, options.json, options.realtime, colour});
        output.End(simulator.TypedText());
        Exit(kExitRanToEnd);
    }

    std::string line;
    bool ranAny = false;
    for (int number = 1; std::getline(input, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        kbdsim::ParsedLine parsed = kbdsim::ParseLine(line);
        std::string error = kbdsim::PrepareLine(parsed, layout);
        if (!error.empty()) {
            output.CommandDone();
            // What was typed up to the bad line is part of what the run shows.
            output.End(simulator.TypedText());
            Fail(kExitBadInput, scriptName + ":" + std::to_string(number) + ": " + error +
                                    "\n    " + kbdsim::VisibleText(line, 200));
        }
        if (!parsed.command) {
            if (IsShownComment(line))
                output.CommentLine(kbdsim::VisibleText(line.substr(line.find('#')), 200));
            continue;
        }
        // A file's lines are echoed so that the trace reads against them.
        output.CommandLine(kbdsim::VisibleText(line.substr(line.find_first_not_of(" \t")), 200));
        simulator.Run(std::get<kbdsim::HandheldCommand>(*parsed.command));
        output.CommandDone();
        ranAny = true;
    }

    if (input.bad())
        Fail(kExitBadInput, "cannot read the scenario " + scriptName);
    if (!ranAny) {
        std::fflush(stdout);
        std::string note = "kbdsim: " + scriptName + " holds no commands: nothing ran\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
    }
    output.End(simulator.TypedText());
    Exit(kExitRanToEnd);
}
