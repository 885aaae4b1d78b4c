/*
 * Answers a question about a layout by loading its library into this process, probing it and
 * printing the result. The three commands share ProbeHere, and each ends the process through Exit
 * or Fail, so none returns to its caller.
 */
#include "kbdsim/front/subcommands.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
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
#include "kbdsim/text/format.h"
#include "kbdsim/text/utf8.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

namespace {

// The probe of a library that is started here and nowhere else.
LayoutProbe ProbeHere(const LibraryChoice& choice, bool ways)
{
    // The path is worked out once and serves both the loading and the title.
    std::string path = LibraryPath(choice);
    DriverLibrary library = LoadPrepared(choice, path);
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
    // Print does not return, so the file code below runs just for a real file name.
    if (out == "-")
        Print(svg);
    std::ofstream file(out, std::ios::binary);
    file << svg;
    // Closed before the test, because a failed write of buffered text may show only when it is
    // flushed.
    file.close();
    if (!file)
        Fail(kExitBadInput, "cannot write the chart to " + out + ": " + std::strerror(errno));
    Exit(kExitRanToEnd);
}

void AnswerHowTo(const LibraryChoice& library, const std::vector<std::string>& words, bool json)
{
    std::vector<std::uint32_t> characters;
    for (const std::string& word : words) {
        std::vector<std::uint32_t> more = CharactersAskedFor(word);
        // Characters keep the order of the words, and repeats are not dropped here.
        characters.insert(characters.end(), more.begin(), more.end());
    }
    // Checked before the probe, so that an empty question loads no library.
    if (characters.empty())
        Fail(kExitBadInput,
             "no characters given; the line reads: kbdsim howto CHAR...\n(kbdsim howto --help "
             "describes it)");
    LayoutProbe probe = ProbeHere(library, true);
    std::string answer = json ? HowToJson(probe, characters) : HowTo(probe, characters);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::string note = SplitWordsNote(words);
    std::vector<std::uint32_t> none = Untypeable(probe, characters);
    // The code is padded to at least four hex digits: 65 gives U+0041, while 0x1F600 keeps its
    // five as U+1F600.
    for (std::uint32_t c : none)
        note += "howto: " + ShownCharacter(c) + " (" + Format("U+%04" PRIX32, c) +
                ") cannot be typed on " + LayoutName(library, LibraryPath(library)) + "\n";
    // The answer is flushed first, so that the notes follow it where both streams reach the same
    // terminal.
    std::fflush(stdout);
    std::fwrite(note.data(), 1, note.size(), stderr);
    // One character that cannot be typed is enough for the failing status, though the answer has
    // been printed by then.
    Exit(none.empty() ? kExitRanToEnd : kExitBadInput);
}

void ListKeys(const LibraryChoice& library, bool json)
{
    LayoutProbe probe = ProbeHere(library, false);
    // The title line goes before the text form alone; the JSON is printed as KeysJson gives it.
    Print(json ? KeysJson(probe) : probe.title + "\n" + KeysListing(probe));
}

}  // namespace kbdsim
