// kbdsim: loads a keyboard driver library the way the windowing subsystem
// does, surrounds it with the simulated handheld and runs a scenario, tracing
// everything the driver does to the outside world.
//
//   kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json] [--realtime] [SCRIPT | -]
//   kbdsim chart [--layout NAME | --driver PATH] [--out FILE]
//   kbdsim howto CHAR... [--layout NAME | --driver PATH]
//   kbdsim keys [--layout NAME | --driver PATH]
//   kbdsim check SCRIPT... [--layout NAME | --driver PATH]
//
// The command line is declared here; once it is read, the first command given
// (in the order below) runs, and with none the scenario.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kbdsim/front/exit.h"
#include "kbdsim/front/library.h"
#include "kbdsim/front/script_runner.h"
#include "kbdsim/front/subcommands.h"
#include "kbdsim/language/help_text.h"

namespace {

using kbdsim::Fail;
using kbdsim::kExitBadInput;
using kbdsim::kExitRanToEnd;
using kbdsim::LibraryChoice;

constexpr const char* kVersion = "kbdsim " KBDSIM_VERSION;

// The usage line as people write the command, its own heading above its
// help, and option values named for what they are rather than their type.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter(std::string usage, std::string heading)
        : usage_(std::move(usage)), heading_(std::move(heading))
    {
        column_width(22);
    }
    std::string make_usage(const CLI::App*, std::string) const override { return usage_; }
    std::string make_description(const CLI::App* app) const override
    {
        return heading_.empty() ? CLI::Formatter::make_description(app) : heading_ + "\n";
    }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }

private:
    std::string usage_;
    std::string heading_;
};

// A command's help, set up once: its usage line, the heading of its own help
// (empty: its description) and what follows the options.
void DescribeHelp(CLI::App& app, std::string usage, std::string heading, std::string footer)
{
    app.formatter(std::make_shared<HelpFormatter>(std::move(usage), std::move(heading)));
    app.footer(std::move(footer));
}

// --layout and --driver, on the main command and on `chart`, `howto` and
// `keys`: a command's library is named before it or after it (LibraryOf).
struct LibraryOptions {
    CLI::Option* layout;
    CLI::Option* driver;
    bool Given() const { return layout->count() > 0 || driver->count() > 0; }
};

LibraryOptions AddLibraryOptions(CLI::App& app, LibraryChoice& library)
{
    CLI::Option* layout =
        app.add_option("--layout", library.layout,
                       "load the built library of this layout: nordic (default), brazil or latam")
            ->check(CLI::IsMember(kbdsim::kLayouts))
            ->option_text("NAME");
    CLI::Option* driver =
        app.add_option("--driver", library.driver, "load the driver library at PATH instead")
            ->excludes(layout)
            ->option_text("PATH");
    return {layout, driver};
}

// A command other than the scenario: the trace's options are refused, not
// ignored, so that nobody waits for JSON that never comes; and the library
// is named once, before the command or after it.
void CheckCommandOptions(const CLI::App& command, const std::vector<CLI::Option*>& traceOptions,
                         const LibraryOptions& before, const LibraryOptions& after)
{
    for (CLI::Option* option : traceOptions)
        if (option->count() > 0)
            Fail(kExitBadInput, option->get_name() + " does not go with " + command.get_name() +
                                    "\n(kbdsim " + command.get_name() +
                                    " --help describes its options)");
    if (before.Given() && after.Given())
        Fail(kExitBadInput, "give --layout or --driver once, after " + command.get_name());
}

// A command other than the scenario: the library named after it, and what
// it does once the command line is read.
struct Command {
    CLI::App* app = nullptr;
    LibraryChoice library;
    LibraryOptions libraryOptions{};
    std::function<void(const LibraryChoice&)> run;  // ends kbdsim
};

void AddCommand(CLI::App& app, Command& command, const char* name, const char* summary)
{
    command.app = app.add_subcommand(name, summary);
    command.libraryOptions = AddLibraryOptions(*command.app, command.library);
}

// The library a command works on: the one named before it, unless one is
// named after it.
LibraryChoice LibraryOf(const Command& command, LibraryChoice library)
{
    if (command.libraryOptions.layout->count() > 0)
        library.layout = command.library.layout;
    if (command.libraryOptions.driver->count() > 0)
        library.driver = command.library.driver;
    return library;
}

// `kbdsim help`: the word, where a person would try it first.
bool AsksForHelpByWord(int argc, char** argv)
{
    std::error_code unseen;
    return argc == 2 && std::string(argv[1]) == "help" && !std::filesystem::exists(argv[1], unseen);
}

[[noreturn]] void RunCommandLine(int argc, char** argv)
{
    if (AsksForHelpByWord(argc, argv)) {
        std::puts(
            "kbdsim --help describes the options, the scenario commands and the key names;\n"
            "kbdsim chart --help, kbdsim howto --help and kbdsim keys --help the other\n"
            "commands. In a live session (kbdsim on a terminal), help lists the commands.");
        kbdsim::Exit(kExitRanToEnd);
    }
    kbdsim::ScenarioOptions scenario;
    CLI::App app(
        "kbdsim: loads a keyboard driver library the way the windowing subsystem does, runs a\n"
        "scenario against the simulated handheld and traces what the driver does.",
        "kbdsim");
    LibraryOptions mainLibrary = AddLibraryOptions(app, scenario.library);
    // The options that shape the trace, which mean nothing to the other
    // commands, in the order their refusal is looked for.
    std::vector<CLI::Option*> traceOptions;
    traceOptions.push_back(
        app.add_flag("--json", scenario.json,
                     "the trace as JSON Lines on standard output, and nothing else there"));
    traceOptions.push_back(
        app.add_flag("--realtime", scenario.realtime,
                     "time is the machine's clock and wait sleeps (default: simulated time)"));
    CLI::Option* brief = app.add_flag(
        "--brief", scenario.brief,
        "the readable trace one line per key event and device action (default on a terminal)");
    traceOptions.push_back(brief);
    app.add_flag("--verbose", scenario.verbose,
                 "the readable trace in full: SPI reads, frames, acknowledgements, raw words\n"
                 "(default when standard output is not a terminal)")
        ->excludes(brief);
    app.set_version_flag("--version", kVersion, "print kbdsim's version and end");
    app.add_option("script", scenario.script,
                   "the scenario file; - or nothing reads standard input (a live session on a "
                   "terminal)")
        ->option_text("SCRIPT");
    DescribeHelp(app,
                 "Usage: kbdsim [--layout nordic|brazil|latam | --driver PATH] [--json | --brief | "
                 "--verbose]\n"
                 "              [--realtime] [SCRIPT | -]\n"
                 "       kbdsim chart [--layout NAME | --driver PATH] [--out FILE]\n"
                 "       kbdsim howto CHAR... [--layout NAME | --driver PATH]\n"
                 "       kbdsim keys [--layout NAME | --driver PATH]\n"
                 "       kbdsim check SCRIPT... [--layout NAME | --driver PATH]\n"
                 "       kbdsim --version\n",
                 "", kbdsim::ScenarioHelp());

    std::string chartOut = "-";
    Command chart;
    AddCommand(app, chart, "chart",
               "draw a layout's keyboard as an SVG picture (kbdsim chart --help)");
    chart.app->add_option("--out", chartOut, "write the picture to FILE (default: standard output)")
        ->option_text("FILE");
    DescribeHelp(
        *chart.app,
        "Usage: kbdsim chart [--layout nordic|brazil|latam | --driver PATH] [--out FILE]\n",
        "kbdsim chart: draws a layout's keyboard as an SVG picture.",
        "\nThe picture is drawn from what the library answers: each key at its place with its\n"
        "base, Shift and AltGr characters, the AltGr-lock character where it differs, dead keys\n"
        "in red, the numeric overlay on its sixteen keys, the keys without characters named by\n"
        "what they do, and each key's number for scenarios.\n"
        "\nExample: kbdsim chart --layout brazil --out chart-brazil.svg\n"
        "tools/charts.sh draws the charts of all three layouts into docs/.");
    chart.run = [&](const LibraryChoice& library) { kbdsim::DrawChart(library, chartOut); };

    std::vector<std::string> characters;
    Command howto;
    AddCommand(app, howto, "howto",
               "every way to type each character on a layout (kbdsim howto --help)");
    howto.app->add_option("characters", characters, "the characters, one or more in a word")
        ->option_text("CHAR...")
        ->required();
    DescribeHelp(
        *howto.app, "Usage: kbdsim howto CHAR... [--layout nordic|brazil|latam | --driver PATH]\n",
        "kbdsim howto: every way to type each character on a layout.",
        "\nThe library is asked by typing: every key on every layer, and every dead key before\n"
        "every key. The ways come shortest first; a character no key gives is typed by\n"
        "Alt+number entry. Example: kbdsim howto é € --layout nordic");
    howto.run = [&](const LibraryChoice& library) { kbdsim::AnswerHowTo(library, characters); };

    Command keys;
    AddCommand(app, keys, "keys",
               "every key of a layout with its number, name and layers (kbdsim keys --help)");
    DescribeHelp(*keys.app, "Usage: kbdsim keys [--layout nordic|brazil|latam | --driver PATH]\n",
                 "kbdsim keys: every key of a layout, one a line.",
                 "\nOne key a line: its number, its name in scenarios, its virtual key, and the\n"
                 "character of each layer (base, Shift, AltGr with Ctrl+Alt, lock with the AltGr "
                 "lock\n"
                 "where it differs, pad on the numeric overlay), as the library answers them.");
    keys.run = [](const LibraryChoice& library) { kbdsim::ListKeys(library); };

    std::vector<std::string> scripts;
    Command check;
    AddCommand(app, check, "check",
               "read scenario files and report every bad line, running none (kbdsim check --help)");
    check.app->add_option("scripts", scripts, "the scenario files")
        ->option_text("SCRIPT...")
        ->required();
    DescribeHelp(
        *check.app,
        "Usage: kbdsim check SCRIPT... [--layout nordic|brazil|latam | --driver PATH]\n",
        "kbdsim check: every bad line of the scenario files, none of them run.",
        "\nEach line is read as kbdsim would read it before running it: an unknown command or\n"
        "key, a bad number, a type line with a character that the layout cannot type. Every\n"
        "bad line is reported as FILE:LINE, then the count. Exit status 0 when there is none,\n"
        "2 otherwise. Example: kbdsim check examples/*.kbd --layout brazil");
    check.run = [&](const LibraryChoice& library) { kbdsim::CheckScenarios(library, scripts); };

    // The first command given, in this order; none for the scenario.
    const Command* commands[] = {&chart, &howto, &keys, &check};
    auto given = [&]() -> const Command* {
        for (const Command* command : commands)
            if (command->app->parsed())
                return command;
        return nullptr;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs((given() ? given()->app : &app)->help().c_str(), stdout);
        kbdsim::Exit(kExitRanToEnd);
    } catch (const CLI::CallForVersion&) {
        std::puts(kVersion);
        kbdsim::Exit(kExitRanToEnd);
    } catch (const CLI::ParseError& error) {
        std::string where =
            given() ? "kbdsim " + given()->app->get_name() + " --help" : "kbdsim --help";
        Fail(kExitBadInput, std::string(error.what()) + "\n(" + where + " describes the options)");
    }
    if (const Command* command = given()) {
        CheckCommandOptions(*command->app, traceOptions, mainLibrary, command->libraryOptions);
        command->run(LibraryOf(*command, scenario.library));
    }
    kbdsim::RunScenario(scenario);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        RunCommandLine(argc, argv);
    } catch (const std::exception& error) {
        // kbdsim throws nothing on purpose: what comes here is its own fault.
        std::fprintf(stderr, "kbdsim: %s\n", error.what());
        std::abort();
    }
}
