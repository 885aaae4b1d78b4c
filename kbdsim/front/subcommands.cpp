#include "kbdsim/front/subcommands.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kbdsim/front/exit.h"
#include "kbdsim/layout/probing.h"
#include "kbdsim/render/chart_svg.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {

namespace {

// The probe of a library that is started here and nowhere else.
LayoutProbe ProbeHere(const LibraryChoice& choice, bool ways)
{
    std::string path = LibraryPath(choice);
    DriverLibrary library = Load(path);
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

void AnswerHowTo(const LibraryChoice& library, const std::vector<std::string>& words)
{
    LayoutProbe probe = ProbeHere(library, true);
    std::vector<std::uint32_t> characters;
    for (const std::string& word : words) {
        std::vector<std::uint32_t> more = DecodeUtf8(word);
        characters.insert(characters.end(), more.begin(), more.end());
    }
    Print(HowTo(probe, characters));
}

void ListKeys(const LibraryChoice& library)
{
    LayoutProbe probe = ProbeHere(library, false);
    Print(probe.title + "\n" + KeysListing(probe));
}

}  // namespace kbdsim
