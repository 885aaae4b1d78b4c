#include "kbdsim/front/test_plan.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "kbdsim/front/exit.h"
#include "kbdsim/front/line_runner.h"
#include "kbdsim/handheld/simulator.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/render/device_plan.h"
#include "kbdsim/render/trace_output.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// The comment of a line that holds nothing else, without its mark; nullopt
// for any other line and for the test cases' expectation lines (#> and #=).
std::optional<std::string> StandAloneComment(std::string_view line)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != '#')
        return std::nullopt;
    std::string_view comment = line.substr(start);
    if (comment.starts_with("#>") || comment.starts_with("#="))
        return std::nullopt;
    comment.remove_prefix(1);
    std::size_t text = comment.find_first_not_of(" \t");
    return std::string(text == std::string_view::npos ? "" : comment.substr(text));
}

// A script's lines, each kept as a step of the plan with what it did.
class PlanLines final : public LineRunner {
public:
    PlanLines(Simulator& simulator, LayoutProbeProcess& layout, TraceOutput& output,
              ScenarioPlan& plan)
        : LineRunner(simulator, layout, output, kScenarioDialect), plan_(plan)
    {
        host::SetTraceListener([this](const host::TraceRecord& record) {
            std::lock_guard<std::mutex> lock(traceLock_);
            trace_.push_back(record);
        });
    }
    ~PlanLines() { host::SetTraceListener(nullptr); }

    void RunOnHandheld(const HandheldCommand& command) override
    {
        step_.command = command;
        LineRunner::RunOnHandheld(command);
    }
    void Say(const std::string& text) override { std::fputs(text.c_str(), stderr); }

private:
    void BeforeCommand(std::string_view line) override
    {
        step_ = PlanStep{};
        step_.line = line;
        screenBefore_ = simulator_.TypedText();
    }
    void AfterCommand() override
    {
        step_.screen = simulator_.TypedText();
        step_.screenChanged = step_.screen != screenBefore_;
        {
            std::lock_guard<std::mutex> lock(traceLock_);
            step_.trace = std::move(trace_);
            trace_.clear();
        }
        plan_.steps.push_back(std::move(step_));
    }
    // The comments above the first command say what the scenario is for.
    void NoCommand(std::string_view line) override
    {
        std::optional<std::string> comment = StandAloneComment(line);
        if (comment && plan_.steps.empty())
            plan_.about.push_back(*comment);
    }

    ScenarioPlan& plan_;
    PlanStep step_;
    std::vector<std::uint32_t> screenBefore_;
    std::mutex traceLock_;  // records come from the driver's threads
    std::vector<host::TraceRecord> trace_;
};

// Runs one script and prints its plan; the end of this process.
[[noreturn]] void WriteTestPlan(const LibraryChoice& choice, const std::string& script)
{
    std::string shownName = VisibleText(script);
    std::ifstream file(script, std::ios::binary);
    std::error_code unseen;
    if (std::filesystem::is_directory(script, unseen))
        Fail(kExitBadInput, "the scenario " + shownName + " is a directory, not a file");
    if (!file)
        Fail(kExitBadInput, "cannot open the scenario " + shownName + ": " + std::strerror(errno));

    std::string path = LibraryPath(choice);
    DriverLibrary library = LoadPrepared(choice, path);
    LayoutProbeProcess layout(library, LayoutName(choice, path));
    TraceOutput::Options quiet;
    quiet.json = true;  // and nothing is recorded to it: the trace goes to the plan
    TraceOutput output(quiet);
    Simulator simulator(library);
    ScenarioPlan plan;
    plan.name = VisibleText(std::filesystem::path(script).filename().string());
    PlanLines lines(simulator, layout, output, plan);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LineRunner::Outcome outcome = lines.RunLine(line, number);
        if (!outcome.error.empty())
            Fail(kExitBadInput, shownName + ":" + std::to_string(number) + ": " + outcome.error +
                                    "\n    " + VisibleText(line, 200));
        // A plan whose scenario does not type what it says it does would
        // send a person after the wrong text.
        if (!outcome.failures.empty())
            Fail(kExitCheckFailed, shownName + ":" + std::to_string(outcome.failures[0].line) +
                                       ": " + outcome.failures[0].message);
    }
    if (file.bad())
        Fail(kExitBadInput, "cannot read the scenario " + shownName);
    const LayoutProbe* probe = layout.Get();
    if (probe == nullptr)
        Fail(kExitNoLibrary, layout.Error());
    std::string text = PlanMarkdown(plan, *probe);
    std::fwrite(text.data(), 1, text.size(), stdout);
    Exit(kExitRanToEnd);
}

}  // namespace

void WriteTestPlans(const LibraryChoice& library, const std::vector<std::string>& scripts)
{
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (i > 0)
            std::fputs("\n", stdout);
        // A driver starts once per process: each script has one of its own.
        std::fflush(stdout);
        pid_t child = fork();
        if (child < 0)
            Fail(kExitNoLibrary, std::string("cannot start a process: ") + std::strerror(errno));
        if (child == 0)
            WriteTestPlan(library, scripts[i]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status))
            Fail(kExitNoLibrary, "the plan of " + VisibleText(scripts[i]) + " could not be made");
        if (WEXITSTATUS(status) != kExitRanToEnd)
            Exit(WEXITSTATUS(status));
    }
    Exit(kExitRanToEnd);
}

}  // namespace kbdsim
