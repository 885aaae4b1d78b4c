// kbdsim: loads a keyboard driver library the way the windowing subsystem
// does, surrounds it with the simulated handheld and runs a scenario, tracing
// everything the driver does to the outside world.
//
//   kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] [--realtime] [SCRIPT | -]
//   kbdsim chart [--layout NAME | --driver PATH] [--out FILE]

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
#include "kbdsim/chart.h"
#include "kbdsim/driver_library.h"
#include "kbdsim/help.h"
#include "kbdsim/live.h"
#include "kbdsim/script.h"
#include "kbdsim/simulator.h"
#include "kbdsim/trace_output.h"

namespace {

// The statuses the process ends with: a help request or finished run, a library that cannot be
// found or loaded, and bad options, scenarios or output files.
constexpr int kExitRanToEnd = 0;
constexpr int kExitNoLibrary = 1;
constexpr int kExitBadInput = 2;

const std::vector<std::string> kLayouts = {"nordic", "brazil", "latam"};

// What the command line asks for, filled in by ParseOptions. A "-" means standard input for script
// and standard output for chartOut, and a driver path that is not empty wins over layout.
struct Options {
    std::string layout = "nordic";
    std::string driver;
    bool json = false;
    bool realtime = false;
    std::string script = "-";
    bool chart = false;
    std::string chartOut = "-";
};

// The driver's interrupt thread never ends, so the process does not wait for
// it: whatever is buffered goes out and the process ends at once.
[[noreturn]] void Exit(int status)
{
    // _Exit flushes no C stream and runs no destructor, so a file stream has to be closed before
    // this is called, as DrawChart does.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

[[noreturn]] void Fail(int status, const std::string& message)
{
    // Standard output goes first, so that on a shared terminal the message comes after what was
    // already printed.
    std::fflush(stdout);
    std::fprintf(stderr, "kbdsim: %s\n", message.c_str());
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
        // A flag such as --json has no option text and shows nothing after its name; --layout
        // shows NAME.
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }

private:
    std::string usage_;
};

// --layout and --driver, on the main command and on `chart`.
void AddLibraryOptions(CLI::App& app, std::string& layout, std::string& driver)
{
    // The option writes through the reference when the line is parsed, so layout and driver must
    // live at least until then.
    CLI::Option* layoutOption =
        app.add_option("--layout", layout,
                       "load the built library of this layout: nordic (default), brazil or latam")
            ->check(CLI::IsMember(kLayouts))
            ->option_text("NAME");
    // Giving both --layout and --driver is a parse error rather than a matter of precedence.
    app.add_option("--driver", driver, "load the driver library at PATH instead")
        ->excludes(layoutOption)
        ->option_text("PATH");
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    CLI::App app(
        "kbdsim: loads a keyboard driver library the way the windowing subsystem does, runs a\n"
        "scenario against the simulated handheld and traces what the driver does.",
        "kbdsim");
    AddLibraryOptions(app, options.layout, options.driver);
    app.add_flag("--json", options.json,
                 "the trace as JSON Lines on standard output, and nothing else there");
    app.add_flag("--realtime", options.realtime,
                 "time is the machine's clock and wait sleeps (default: simulated time)");
    app.add_option("script", options.script,
                   "the scenario file; - or nothing reads standard input (a live session on a "
                   "terminal)")
        ->option_text("SCRIPT");
    app.formatter(std::make_shared<HelpFormatter>(
        "Usage: kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] [--realtime] "
        "[SCRIPT | -]\n"
        "       kbdsim chart [--layout NAME | --driver PATH] [--out FILE]\n"));
    app.get_formatter()->column_width(22);
    app.footer(kbdsim::ScenarioHelp());

    // These start empty, unlike options.layout, so that an option given after chart can be told
    // from one left out.
    std::string chartLayout, chartDriver;
    CLI::App* chart = app.add_subcommand(
        "chart", "draw a layout's keyboard as an SVG picture (kbdsim chart --help)");
    AddLibraryOptions(*chart, chartLayout, chartDriver);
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

    // CallForHelp derives from ParseError, so its handler has to come first, or asking for help
    // would end as bad input.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The short description set above serves the list in the main help; only the help of chart
        // itself gets this one.
        if (chart->parsed())
            chart->description("kbdsim chart: draws a layout's keyboard as an SVG picture.");
        const CLI::App* which = chart->parsed() ? chart : &app;
        std::fputs(which->help().c_str(), stdout);
        Exit(kExitRanToEnd);
    } catch (const CLI::ParseError& error) {
        std::string where = chart->parsed() ? "kbdsim chart --help" : "kbdsim --help";
        Fail(kExitBadInput, std::string(error.what()) + "\n(" + where + " describes the options)");
    }
    if (chart->parsed()) {
        options.chart = true;
        // Options before chart count as well, but not together with options after it: "--layout
        // brazil chart" draws brazil, while "--layout brazil chart --layout latam" is refused.
        if (!options.driver.empty() || options.layout != "nordic") {
            if (!chartLayout.empty() || !chartDriver.empty())
                Fail(kExitBadInput, "give --layout or --driver once, after chart");
        }
        if (!chartLayout.empty())
            options.layout = chartLayout;
        if (!chartDriver.empty())
            options.driver = chartDriver;
    }
    return options;
}

// A driver path is returned as given and proves itself only when it is loaded; a layout name is
// looked up, and the process ends here if that finds nothing.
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

// The heading of the chart: "kbdnordic: the Nordic layout", or the bare file name for a driver
// given by path. The last name is the fallback, so a layout added to kLayouts needs a case here
// too.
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
    kbdsim::LayoutChart chart = kbdsim::ProbeLayout(library, LayoutTitle(options, path));
    std::string svg = kbdsim::ChartSvg(chart);
    if (options.chartOut == "-") {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        Exit(kExitRanToEnd);
    }
    std::ofstream file(options.chartOut, std::ios::binary);
    file << svg;
    // Closing writes out what is buffered, so the one test below covers a failed open, a failed
    // write and a full disk.
    file.close();
    if (!file)
        Fail(kExitBadInput,
             "cannot write the chart to " + options.chartOut + ": " + std::strerror(errno));
    Exit(kExitRanToEnd);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    if (options.chart)
        DrawChart(options);
    // The clock is chosen before the library is loaded and the simulator built, so that neither
    // starts on the other one.
    if (options.realtime)
        host::SetClockMode(host::ClockMode::Real);

    bool fromStdin = options.script == "-";
    std::ifstream file;
    if (!fromStdin) {
        // On Linux a directory can be opened for reading and fails only at the first read, so it
        // is turned away by name here.
        if (std::filesystem::is_directory(options.script))
            Fail(kExitBadInput, "the scenario " + options.script + " is a directory, not a file");
        file.open(options.script);
        if (!file)
            Fail(kExitBadInput,
                 "cannot open the scenario " + options.script + ": " + std::strerror(errno));
    }
    std::istream& input = fromStdin ? std::cin : file;
    std::string scriptName = fromStdin ? "<stdin>" : options.script;
    // Piped input is run like a file and ends at its first bad line; only a terminal gets the live
    // session.
    bool live = fromStdin && isatty(STDIN_FILENO);

    std::string path = LibraryPath(options);
    kbdsim::DriverLibrary library = Load(path);

    // NO_COLOR counts as soon as it is set, even to nothing.
    bool colour = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    kbdsim::TraceOutput output(options.json, colour, options.realtime);
    // Installed before the simulator is built, so that records made during its construction are
    // printed too. The lambda keeps a reference to output, which stays valid because main leaves
    // through Exit and never unwinds.
    host::SetTraceListener([&output](const host::TraceRecord& record) { output.Record(record); });
    kbdsim::Simulator simulator(library);

    if (live) {
        std::string about =
            options.driver.empty() ? "the " + options.layout + " layout (" + path + ")" : path;
        kbdsim::RunLiveSession({simulator, output, about, options.json, options.realtime, colour});
        output.End(simulator.TypedText());
        Exit(kExitRanToEnd);
    }

    std::string line;
    // Blank lines and comments are counted too, so the number in a message is the line's place in
    // the file.
    for (int number = 1; std::getline(input, line); ++number) {
        // getline leaves the carriage return of a file with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        kbdsim::ParsedLine parsed = kbdsim::ParseLine(line);
        // Lines are parsed one at a time as they run, so the commands before a bad line have
        // already taken effect when the process ends here.
        if (!parsed.error.empty()) {
            output.CommandDone();
            Fail(kExitBadInput,
                 scriptName + ":" + std::to_string(number) + ": " + parsed.error + "\n    " + line);
        }
        // A line may hold neither an error nor a command. Past this point it has a character that
        // is not blank; without one, substr would get npos and throw.
        if (!parsed.command)
            continue;
        // A file's lines are echoed so that the trace reads against them.
        output.CommandLine(line.substr(line.find_first_not_of(" \t")));
        simulator.Run(*parsed.command);
        output.CommandDone();
    }

    // getline stops both at the end of the input and on a read error; bad() tells them apart, so
    // that a scenario cut short is not reported as run to its end.
    if (input.bad())
        Fail(kExitBadInput, "cannot read the scenario " + scriptName);
    output.End(simulator.TypedText());
    Exit(kExitRanToEnd);
}
