// The C interface of a WebAssembly module, for the playground's page and
// its tests: a session on the layout linked in (page_session.h), a scenario
// run as kbdsim runs one, and the prober's side of a second instance
// (probe_instance.cpp).
//
// Under Asyncify a call during which the driver's threads ran (a switch of
// fibers) gives JavaScript no result: the calls that run the driver return
// nothing, and the page reads what they did with kbdsim_report. A pointer
// returned stays valid until the next call.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host/scheduler.h"
#include "kbdsim/front/library.h"
#include "kbdsim/front/page_session.h"
#include "kbdsim/front/script_runner.h"
#include "kbdsim/layout/prober_link.h"
#include "kbdsim/text/json_string.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {
namespace {

std::unique_ptr<PageSession> session;
LineRunner::Outcome lastOutcome;  // of the last line run
std::string answer;               // what the last call returns

// The layout as --layout names it: "nordic", "nordic-dk" ...
LibraryChoice ChoiceOf(const char* layout)
{
    LibraryChoice choice;
    choice.layout = layout;
    return choice;
}

void AppendField(std::string& json, const char* name, const std::string& value)
{
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += "\":";
    AppendJsonString(json, value);
}

void AppendField(std::string& json, const char* name, bool value)
{
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += value ? "\":true" : "\":false";
}

// The checks that failed with a line, one message after another.
std::string FailureText(const std::vector<LineRunner::Failure>& failures)
{
    std::string text;
    for (const LineRunner::Failure& failure : failures)
        text += (text.empty() ? "" : "\n") + failure.message;
    return text;
}

std::string Utf8Text(const std::vector<std::uint32_t>& characters)
{
    std::string text;
    for (std::uint32_t character : characters)
        text += Utf8(character);
    return text;
}

}  // namespace
}  // namespace kbdsim

using kbdsim::answer;
using kbdsim::session;

extern "C" {

// Starts a session on the layout ("nordic", "nordic-dk" ...): its library
// loaded and the handheld set up, the driver not yet started. A layout
// whose library this module does not link ends the program, with kbdsim's
// message on standard error.
EMSCRIPTEN_KEEPALIVE void kbdsim_start(const char* layout)
{
    session = std::make_unique<kbdsim::PageSession>(kbdsim::ChoiceOf(layout));
}

// Runs one line of a scenario or, with `live`, of the live session.
EMSCRIPTEN_KEEPALIVE void kbdsim_run_line(const char* line, int live)
{
    if (session)
        kbdsim::lastOutcome = session->Run(line, live != 0);
}

// ms milliseconds pass on the handheld without a line.
EMSCRIPTEN_KEEPALIVE void kbdsim_pass_time(std::uint32_t ms)
{
    if (session)
        session->PassTime(ms);
    kbdsim::lastOutcome = {};
}

// The traces' closing lines; nothing runs after.
EMSCRIPTEN_KEEPALIVE void kbdsim_end()
{
    if (session)
        session->End();
    kbdsim::lastOutcome = {};
}

// What the last call did, as one JSON object: the line's error (nothing
// of it ran), its failed expectation and whether a command ran; what it
// said; the trace in each form since the last report; the whole typed
// text; the keys held; the modes; the handheld's time.
EMSCRIPTEN_KEEPALIVE const char* kbdsim_report()
{
    answer = "{";
    if (!session) {
        answer += "}";
        return answer.c_str();
    }
    const kbdsim::LineRunner::Outcome& outcome = kbdsim::lastOutcome;
    kbdsim::AppendField(answer, "error", outcome.error);
    kbdsim::AppendField(answer, "failed", kbdsim::FailureText(outcome.failures));
    kbdsim::AppendField(answer, "ran", outcome.ran);
    kbdsim::AppendField(answer, "said", session->TakeSaid());
    kbdsim::AppendField(answer, "brief", session->TakeTrace(kbdsim::PageTrace::Brief));
    kbdsim::AppendField(answer, "full", session->TakeTrace(kbdsim::PageTrace::Full));
    kbdsim::AppendField(answer, "json", session->TakeTrace(kbdsim::PageTrace::Json));
    kbdsim::AppendField(answer, "typed", kbdsim::Utf8Text(session->Typed()));
    kbdsim::KeyboardState state = session->State();
    answer += ",\"held\":[";
    for (std::size_t i = 0; i < state.heldKeys.size(); ++i)
        answer += (i == 0 ? "" : ",") + std::to_string(state.heldKeys[i]);
    answer += "]";
    kbdsim::AppendField(answer, "capsLock", state.capsLock);
    kbdsim::AppendField(answer, "altGrLock", state.altGrLock);
    kbdsim::AppendField(answer, "numericOverlay", state.numericOverlay);
    kbdsim::AppendField(answer, "ended", session->Ended());
    answer += ",\"t\":" + std::to_string(host::Now()) + "}";
    return answer.c_str();
}

// The layout's chart as SVG; empty when the probe failed (the report says
// why).
EMSCRIPTEN_KEEPALIVE void kbdsim_draw_chart()
{
    answer = session ? session->Chart() : "";
}

// Every key of the layout, as JSON Lines; empty when the probe failed.
EMSCRIPTEN_KEEPALIVE void kbdsim_list_keys()
{
    answer = session ? session->KeysJson() : "";
}

// Every way to type the characters (UTF-8) with the modes on now, as
// JSON Lines; empty when the probe failed (the report says why).
EMSCRIPTEN_KEEPALIVE void kbdsim_find_ways(const char* characters)
{
    answer = session ? session->HowToJson(kbdsim::DecodeUtf8(characters)) : "";
}

// The text the last kbdsim_draw_chart, kbdsim_list_keys, kbdsim_find_ways
// or kbdsim_probe_answer gave.
EMSCRIPTEN_KEEPALIVE const char* kbdsim_answer()
{
    return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE std::size_t kbdsim_answer_size()
{
    return answer.size();
}

// Runs a scenario as `kbdsim [--layout LAYOUT] [--json] [--brief]
// [--verbose] FILE` does, with the file's bytes given (null: there is no
// such file): its trace on standard output, its messages on standard
// error, and the end of the program with kbdsim's exit status.
EMSCRIPTEN_KEEPALIVE void kbdsim_run_scenario(const char* layout, const char* path,
                                              const char* bytes, std::size_t size, int json,
                                              int brief, int verbose)
{
    if (bytes != nullptr) {
        std::error_code ignored;
        std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream(file, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
    }
    kbdsim::ScenarioOptions options;
    options.library = kbdsim::ChoiceOf(layout);
    options.json = json != 0;
    options.brief = brief != 0;
    options.verbose = verbose != 0;
    options.script = path;
    kbdsim::RunScenario(options);
}

// The prober's side, in an instance of its own: the probe of the layout as
// ProbeText, for kbdsim_answer. The first question sets the handheld up for
// the layout, as the asking instance set up its own.
EMSCRIPTEN_KEEPALIVE void kbdsim_probe_answer(const char* layout, int question)
{
    static std::unique_ptr<kbdsim::ProbeAnswers> answers;
    if (!answers) {
        kbdsim::LibraryChoice choice = kbdsim::ChoiceOf(layout);
        kbdsim::DriverLibrary library = kbdsim::LoadPrepared(choice, kbdsim::LibraryPath(choice));
        answers = std::make_unique<kbdsim::ProbeAnswers>(library);
    }
    answer = answers->Answer(static_cast<char>(question));
}

}  // extern "C"
