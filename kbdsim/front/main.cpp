// kbdsim: loads a keyboard driver library the way the windowing subsystem
// does, surrounds it with the simulated handheld and runs a scenario, tracing
// everything the driver does to the outside world.
//
//   kbdsim [--layout NAME | --driver PATH] [--json] [--realtime]
//          [SCRIPT | -]
//   kbdsim chart [--layout NAME | --driver PATH] [--out FILE]
//   kbdsim howto CHAR... [--layout NAME | --driver PATH] [--json]
//   kbdsim keys [--layout NAME | --driver PATH] [--json]
//   kbdsim plan SCRIPT... [--layout NAME | --driver PATH]
//   kbdsim check [--update] SCRIPT... [--layout NAME | --driver PATH]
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

#include "kbdsim/front/check_scenarios.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/front/library.h"
#include "kbdsim/front/script_runner.h"
#include "kbdsim/front/subcommands.h"
#include "kbdsim/front/test_plan.h"
#include "kbdsim/language/arguments.h"
#include "kbdsim/language/help_text.h"
#include "kbdsim/text/close_words.h"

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

// How a usage line writes --layout and --driver.
std::string LibraryUsage()
{
    return "[--layout " + kbdsim::LayoutUsage() + " | --driver PATH]";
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
        app.add_option("--layout", library.layout, kbdsim::LayoutOptionHelp())->option_text("NAME");
    CLI::Option* driver =
        app.add_option("--driver", library.driver,
                       "load the driver library at PATH instead: a Linux library, or a\n"
                       "driver DLL of the device builds (the ARM kbdsim runs the ARM DLLs);\n"
                       "--layout beside it names the layout it was built for")
            ->option_text("PATH");
    return {layout, driver};
}

// A command other than the scenario: the trace's options are refused, not
// ignored, so that nobody waits for JSON that never comes (--json is the
// command's own where it has a JSON form); and the library is named once,
// before the command or after it.
void CheckCommandOptions(const CLI::App& command, const std::vector<CLI::Option*>& traceOptions,
                         const LibraryOptions& before, const LibraryOptions& after)
{
    for (CLI::Option* option : traceOptions)
        if (option->count() > 0 &&
            !(option->get_name() == "--json" && command.get_option_no_throw("--json") != nullptr))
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
    bool json = false;                              // its JSON form, for a command that has one
    std::function<void(const LibraryChoice&)> run;  // ends kbdsim
};

// --json after a command that has a JSON form; before it, the main
// command's --json says the same.
void AddJsonForm(Command& command, const char* what)
{
    command.app->add_flag("--json", command.json, what);
}

void AddCommand(CLI::App& app, Command& command, const char* name, const char* summary)
{
    command.app = app.add_subcommand(name, summary);
    command.libraryOptions = AddLibraryOptions(*command.app, command.library);
}

// The library a command works on: the one named before it, unless one is
// named after it.
LibraryChoice LibraryOf(const Command& command, LibraryChoice library)
{
    if (command.libraryOptions.layout->count() > 0) {
        library.layout = command.library.layout;
        library.layoutNamed = true;
    }
    if (command.libraryOptions.driver->count() > 0)
        library.driver = command.library.driver;
    return library;
}

// The layout named is one that is built; kbdsim says which are.
void CheckLayout(const LibraryChoice& library)
{
    if (!library.driver.empty() && !library.layoutNamed)
        return;
    std::vector<std::string_view> names = kbdsim::LayoutNames();
    for (std::string_view layout : names)
        if (library.layout == layout)
            return;
    Fail(kExitBadInput, "there is no layout " + kbdsim::QuoteWord(library.layout) +
                            kbdsim::DidYouMean(library.layout, names) + "; the layouts are " +
                            kbdsim::LayoutChoices() + ", or --driver PATH loads a library");
}

std::string HelpCommandOf(const CLI::App& app)
{
    return app.get_parent() == nullptr ? "kbdsim --help" : "kbdsim " + app.get_name() + " --help";
}

// The option a message of the argument library begins with ("--out: ..."),
// or empty.
std::string OptionOfMessage(const std::string& message)
{
    std::size_t colon = message.find(':');
    if (!message.starts_with("--") || colon == std::string::npos)
        return "";
    return message.substr(0, colon);
}

// The kind of an error of the argument library, by its type: it names
// some after the command instead.
template <typename Kind>
bool Is(const CLI::ParseError& error)
{
    return dynamic_cast<const Kind*>(&error) != nullptr;
}

// The argument library's message about the command line, said as kbdsim
// says the rest: what is wrong, and what would be right.
std::string InOwnWords(const CLI::ParseError& error, const CLI::App& app)
{
    std::string message = error.what();
    std::string option = OptionOfMessage(message);
    if (Is<CLI::ArgumentMismatch>(error) && !option.empty())
        return option + " needs a value after it";
    if (Is<CLI::RequiredError>(error) && app.get_name() == "howto")
        return "no characters given; the line reads: kbdsim howto CHAR...";
    if (Is<CLI::RequiredError>(error) && (app.get_name() == "plan" || app.get_name() == "check"))
        return "no scenarios given; the line reads: kbdsim " + app.get_name() + " SCRIPT...";
    if (Is<CLI::ExtrasError>(error)) {
        std::vector<std::string> extras = app.remaining();
        std::string first = extras.empty() ? message : extras.front();
        if (first.starts_with("-") && first != "-") {
            std::vector<std::string_view> known;
            std::vector<std::string> names;
            for (const CLI::Option* o : app.get_options())
                for (const std::string& longName : o->get_lnames())
                    names.push_back("--" + longName);
            known.assign(names.begin(), names.end());
            return "there is no option " + kbdsim::QuoteWord(first) +
                   kbdsim::DidYouMean(first, known);
        }
        return "unexpected " + kbdsim::QuoteWord(first) + " after " +
               (app.get_parent() == nullptr ? "the scenario" : "kbdsim " + app.get_name());
    }
    return message;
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
            "kbdsim chart --help, kbdsim howto --help, kbdsim keys --help, kbdsim plan --help\n"
            "and kbdsim check --help the other commands. In a live session (kbdsim on a\n"
            "terminal), help lists the commands.");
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
                 "Usage: kbdsim " + LibraryUsage() +
                     "\n"
                     "              [--json | --brief | --verbose] [--realtime] [SCRIPT | -]\n"
                     "       kbdsim chart [--layout NAME | --driver PATH] [--out FILE]\n"
                     "       kbdsim howto CHAR... [--layout NAME | --driver PATH] [--json]\n"
                     "       kbdsim keys [--layout NAME | --driver PATH] [--json]\n"
                     "       kbdsim plan SCRIPT... [--layout NAME | --driver PATH]\n"
                     "       kbdsim check [--update] SCRIPT... [--layout NAME | --driver PATH]\n"
                     "       kbdsim --version\n",
                 "", kbdsim::ScenarioHelp(kbdsim::LayoutsHelp()));

    std::string chartOut = "-";
    Command chart;
    AddCommand(app, chart, "chart",
               "draw a layout's keyboard as an SVG picture (kbdsim chart --help)");
    chart.app->add_option("--out", chartOut, "write the picture to FILE (default: standard output)")
        ->option_text("FILE");
    DescribeHelp(
        *chart.app, "Usage: kbdsim chart " + LibraryUsage() + " [--out FILE]\n",
        "kbdsim chart: draws a layout's keyboard as an SVG picture.",
        "\nThe picture is drawn from what the library answers: each key at its place with its\n"
        "base, Shift and AltGr characters, the AltGr-lock character where it differs, dead keys\n"
        "in red, the numeric overlay on its sixteen keys, the keys without characters named by\n"
        "what they do, and each key's number for scenarios.\n"
        "\nExample: kbdsim chart --layout brazil --out chart-brazil.svg\n"
        "\ntools/charts.sh draws the charts of every layout into docs/.");
    chart.run = [&](const LibraryChoice& library) { kbdsim::DrawChart(library, chartOut); };

    std::vector<std::string> characters;
    Command howto;
    AddCommand(app, howto, "howto",
               "every way to type each character on a layout (kbdsim howto --help)");
    howto.app->add_option("characters", characters, "the characters, one or more in a word")
        ->option_text("CHAR...");
    AddJsonForm(howto, "one JSON object a line: each character's ways, with their keys");
    DescribeHelp(
        *howto.app, "Usage: kbdsim howto CHAR... " + LibraryUsage() + " [--json]\n",
        "kbdsim howto: every way to type each character on a layout.",
        "\nThe library is asked by typing every key on every layer, and every dead key "
        "before\n"
        "every key. The ways come shortest first, each key by its label and number; a\n"
        "character no key gives is typed by Alt+number entry. Blanks part the characters.\n"
        "\nExample: kbdsim howto é € --layout nordic");
    howto.run = [&](const LibraryChoice& library) {
        kbdsim::AnswerHowTo(library, characters, howto.json || scenario.json);
    };

    Command keys;
    AddCommand(
        app, keys, "keys",
        "every key of a layout with its number, label, name and layers (kbdsim keys --help)");
    AddJsonForm(keys, "one JSON object a line: each key's number, label, names and layers");
    DescribeHelp(
        *keys.app, "Usage: kbdsim keys " + LibraryUsage() + " [--json]\n",
        "kbdsim keys: every key of a layout, one a line.",
        "\nOne key a line, with its number, its label (the character it gives alone, which\n"
        "names it in scenarios), its fixed name, its virtual key, and the character of\n"
        "each layer (base, Shift, AltGr with Ctrl+Alt, lock with the AltGr lock where it\n"
        "differs, pad on the numeric overlay), as the library answers them.");
    keys.run = [&](const LibraryChoice& library) {
        kbdsim::ListKeys(library, keys.json || scenario.json);
    };

    std::vector<std::string> planScripts;
    Command plan;
    AddCommand(app, plan, "plan",
               "scenarios as test plans for a person at the handheld (kbdsim plan --help)");
    plan.app->add_option("scripts", planScripts, "the scenario files")
        ->option_text("SCRIPT...")
        ->required();
    DescribeHelp(
        *plan.app, "Usage: kbdsim plan SCRIPT... " + LibraryUsage() + "\n",
        "kbdsim plan: scenarios as test plans for a person at the handheld.",
        "\nEach scenario runs on the simulated handheld, and its plan, in Markdown, has a\n"
        "row for each command: the keys to press in order (by label and number), the\n"
        "text the screen must then show, what else the handheld must do (a lock told\n"
        "to the utility driver, a window message, a display setting) and the line's\n"
        "comment. The comment lines above the first command introduce the plan.\n"
        "Example: kbdsim plan --layout brazil examples/*.kbd");
    plan.run = [&](const LibraryChoice& library) { kbdsim::WriteTestPlans(library, planScripts); };

    std::vector<std::string> checkScripts;
    bool update = false;
    Command check;
    AddCommand(app, check, "check",
               "read scenario files and report every bad line, running none, or with --update "
               "run them and write their expect trace blocks (kbdsim check --help)");
    check.app->add_option("scripts", checkScripts, "the scenario files")
        ->option_text("SCRIPT...")
        ->required();
    check.app->add_flag("--update", update,
                        "run each file and write its expect trace blocks from what it traced");
    DescribeHelp(
        *check.app,
        "Usage: kbdsim check SCRIPT... " + LibraryUsage() +
            "\n"
            "       kbdsim check --update SCRIPT... [--layout NAME | --driver PATH]\n",
        "kbdsim check: every bad line of the scenario files, none of them run; with --update,\n"
        "each file run and its expect trace blocks written from what it traced.",
        "\nEach line is read as kbdsim would read it before running it: an unknown command or\n"
        "key, a bad number, a type line with a character that the layout cannot type or while\n"
        "the lines above hold a key down, a | line outside an expect trace block. Every bad\n"
        "line is reported as FILE:LINE, then the count. A key number 0..9 in press, release or\n"
        "tap is told as a warning: a number is always a key number, and keys 1..9 are Esc and\n"
        "chord keys; the digits are digit0..digit9.\n"
        "\nEach file is read on its own layout: the one --layout or --driver gives, else the\n"
        "layout of its name, NAME.LAYOUT.kbd (tests.latam.kbd), else of its folder,\n"
        "LAYOUT/NAME.kbd, else nordic.\n"
        "\n--update runs each file, in a process of its own, and writes each expect trace\n"
        "block's | lines from what the run traced since the block before (an expect trace line\n"
        "with no | lines is filled): review the change with git diff. A file with a bad line is\n"
        "left as it was; other checks (expect lines, type lines) are told as a run tells them.\n"
        "\nExit status: 0 no bad line (warnings allowed), and with --update every file updated\n"
        "and its other checks held; 1 with --update, another check failed; 2 a bad line, or a\n"
        "file that cannot be read or written.\n"
        "\nExamples:\n"
        "  kbdsim check examples/*.kbd --layout brazil     every bad line of the examples\n"
        "  kbdsim check --update tests/scenarios/*/*.kbd   the scenarios' blocks written anew\n");
    check.run = [&](const LibraryChoice& library) {
        bool given = mainLibrary.Given() || check.libraryOptions.Given();
        if (update)
            kbdsim::UpdateScenarios(library, given, checkScripts);
        kbdsim::CheckScenarios(library, given, checkScripts);
    };

    // The first command given, in this order; none for the scenario.
    const Command* commands[] = {&chart, &howto, &keys, &plan, &check};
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
        const CLI::App& where = given() ? *given()->app : app;
        Fail(kExitBadInput,
             InOwnWords(error, where) + "\n(" + HelpCommandOf(where) + " describes the options)");
    }
    scenario.library.layoutNamed = mainLibrary.layout->count() > 0;
    if (const Command* command = given()) {
        CheckCommandOptions(*command->app, traceOptions, mainLibrary, command->libraryOptions);
        LibraryChoice library = LibraryOf(*command, scenario.library);
        CheckLayout(library);
        command->run(library);
    }
    CheckLayout(scenario.library);
    if (scenario.json && (scenario.brief || scenario.verbose))
        Fail(kExitBadInput,
             std::string(scenario.brief ? "--brief" : "--verbose") +
                 " shapes the readable trace and does not go with --json\n(kbdsim --help "
                 "describes the options)");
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
