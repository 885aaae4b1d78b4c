#include "kbdsim/front/subcommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kbdsim/front/exit.h"
#include "kbdsim/language/parse_line.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/probe_process.h"
#include "kbdsim/layout/probing.h"
#include "kbdsim/layout/typing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_json.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// The probe of a library that is started here and nowhere else.
LayoutProbe ProbeHere(const LibraryChoice& choice, bool ways)
{
    std::string path = LibraryPath(choice);
    DriverLibrary library = Load(choice, path);
    PrepareHandheldFor(choice);
    return ProbeLayout(library, LayoutTitle(choice, path), ways);
}

[[noreturn]] void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    Exit(kExitRanToEnd);
}

}  // namespace

void DrawChart(const LibraryChoice& library, const std::string& out)
{
    std::string svg = ChartSvg(ProbeHere(library, false));
    if (out == "-")
        Print(svg);
    std::ofstream file(out, std::ios::binary);
    file << svg;
    file.close();
    if (!file)
        Fail(kExitBadInput, "cannot write the chart to " + out + ": " + std::strerror(errno));
    Exit(kExitRanToEnd);
}

// The characters a howto word asks about: its blanks part them, unless it
// is all blanks.
std::vector<std::uint32_t> CharactersAskedFor(const std::string& word)
{
    std::vector<std::uint32_t> characters = DecodeUtf8(word);
    auto blank = [](std::uint32_t c) { return c == ' ' || c == '\t'; };
    if (std::all_of(characters.begin(), characters.end(), blank))
        return characters;
    std::erase_if(characters, blank);
    return characters;
}

void AnswerHowTo(const LibraryChoice& library, const std::vector<std::string>& words, bool json)
{
    std::vector<std::uint32_t> characters;
    for (const std::string& word : words) {
        std::vector<std::uint32_t> more = CharactersAskedFor(word);
        characters.insert(characters.end(), more.begin(), more.end());
    }
    if (characters.empty())
        Fail(kExitBadInput,
             "no characters given; the line reads: kbdsim howto CHAR...\n(kbdsim howto --help "
             "describes it)");
    LayoutProbe probe = ProbeHere(library, true);
    Print(json ? HowToJson(probe, characters) : HowTo(probe, characters));
}

namespace {

// The bad lines of one file, each as the scenario runner would stop on it;
// the count of them, one for a file that cannot be read.
std::size_t CheckScenario(const std::string& file, LayoutProbeProcess& layout, std::string& report)
{
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        report += VisibleText(file) + ": cannot open it: " + std::strerror(errno) + "\n";
        return 1;
    }
    LayoutKeys keys(layout);
    std::size_t bad = 0;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ParsedLine parsed = ParseLine(line, kScenarioDialect, &keys);
        std::string error = PrepareLine(parsed, layout);
        if (error.empty())
            continue;
        ++bad;
        report += VisibleText(file) + ":" + std::to_string(number) + ": " + error + "\n    " +
                  VisibleText(line, 200) + "\n";
    }
    return bad;
}

}  // namespace

void CheckScenarios(const LibraryChoice& library, const std::vector<std::string>& files)
{
    std::string path = LibraryPath(library);
    DriverLibrary loaded = Load(library, path);
    PrepareHandheldFor(library);
    LayoutProbeProcess layout(loaded, LayoutName(library, path));
    std::string report;
    std::size_t bad = 0;
    for (const std::string& file : files)
        bad += CheckScenario(file, layout, report);
    if (bad == 0)
        report += std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") +
                  ", no bad line\n";
    else
        report += std::to_string(bad) + (bad == 1 ? " bad line" : " bad lines") + "\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    Exit(bad == 0 ? kExitRanToEnd : kExitBadInput);
}

void ListKeys(const LibraryChoice& library, bool json)
{
    LayoutProbe probe = ProbeHere(library, false);
    Print(json ? KeysJson(probe) : probe.title + "\n" + KeysListing(probe));
}

}  // namespace kbdsim
