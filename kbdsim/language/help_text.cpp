/*
 * Builds the help texts as strings and leaves the printing to the caller. There are two ways in:
 * one gives the long reference on scenario files and the program's options, the other answers a
 * topic asked for at the live prompt. Both take the command lines from the command table and the
 * set-up lines from SetHelp, and lay them out with the same column routine, so a new row shows up
 * in both without a change here. The prose around them is written by hand and has to be kept in
 * step with the behaviour it describes. No state is kept between calls.
 */
#include "kbdsim/language/help_text.h"

#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/command_help.h"
#include "kbdsim/language/command_table.h"
#include "kbdsim/language/key_names.h"
#include "kbdsim/language/set_lines.h"
#include "kbdsim/text/close_words.h"
#include "kbdsim/text/visible.h"
#include "kbdsim/text/words.h"

// Where the installed tree keeps the documentation, below its prefix.
#ifndef KBDSIM_DOC_DIR
#define KBDSIM_DOC_DIR "share/doc/kbddriver"
#endif

namespace kbdsim {

namespace {

// The help lines of the commands a scenario may hold, in the table's order.
std::vector<CommandHelp> ScenarioCommandHelp()
{
    std::vector<CommandHelp> lines;
    // The dialect test leaves out the live session's own commands, which kSessionParagraph tells
    // of instead. A command with several forms adds all its lines, kept together and in their
    // order.
    for (const CommandRow& row : CommandTable())
        if (InDialect(row, kScenarioDialect))
            lines.insert(lines.end(), row.help.begin(), row.help.end());
    return lines;
}

// Ends in a colon and a newline because the key names are appended straight after it, both in the
// full list and in the help of press, release and tap.
const char* const kKeysParagraph =
    "K is a key: a key number 0..127, one of these names (any case), or on the layout loaded\n"
    "the key's label, the character it gives alone (tap ö), or its virtual key (tap VK_OEM_3):\n";

// Lists the session's commands by hand, since the scenario filter drops their table rows from the
// full list. A command added for live sessions only has to be named here too, or a plain help will
// not mention it.
const char* const kSessionParagraph =
    "In a live session: help [COMMAND | set | keys], howto CHAR..., keys, chart FILE, quit (or\n"
    "Ctrl-D). Up and Down recall earlier lines, kept in ~/.kbdsim_history; Tab completes\n"
    "commands and key names. Ctrl-C clears the line and lets go of held keys; during a wait\n"
    "it ends the wait.\n";

std::string AllCommands()
{
    // The first + joins a literal to a std::string, which makes the rest of the chain string
    // additions; two bare literals or char pointers side by side could not be added.
    return "Commands, one per line as in a scenario file (# starts a comment):\n\n" +
           HelpColumns(ScenarioCommandHelp()) + "\nSet-up lines (help set):\n\n" +
           HelpColumns(SetHelp()) + "\n" + kKeysParagraph + KeyNamesSummary() + "\n" +
           kSessionParagraph;
}

// The help lines of one command of a live session: its usage lines and
// the lines that go on from them.
std::vector<CommandHelp> LinesOf(std::string_view command)
{
    // Compares the main name exactly and not the alias, so the caller must pass lower case, and a
    // command asked for by its alias finds nothing. The live dialect is used, so that the
    // session's own commands have help as well as the scenario ones.
    for (const CommandRow& row : CommandTable())
        if (InDialect(row, kLiveDialect) && row.name == command)
            return row.help;
    // Empty means that no such command exists; LiveHelp takes it that way, so a row without help
    // lines would be reported as an unknown topic.
    return {};
}

}  // namespace

// The layouts text is put in unchanged between the controller link and the driver DLLs. The
// paragraph after it starts with a newline, so layouts should end with one of its own; without it
// the blank line between the two is lost.
std::string ScenarioHelp(const std::string& layouts)
{
    // Starts with a newline, so that it can follow other text. Most figures in the prose, such as
    // the 200 characters, the 100000 lines and the exit statuses, are plain text and must be
    // changed by hand along with the code they describe; the history length is taken from
    // kLiveHistoryLines and follows it. The documentation directory stands between "PREFIX/" and
    // "/", so KBDSIM_DOC_DIR is a relative path without a slash at either end.
    return "\nScenario lines: one command per line; # starts a comment. Numbers are decimal or 0x\n"
           "hexadecimal 32-bit words (a leading minus for setmode, getinfo ids and the display\n"
           "settings). K is a key number, 0..127, or a key name (below); B a raw code byte,\n"
           "0..255.\n\n" +
           HelpColumns(ScenarioCommandHelp()) +
           "\nThe driver is started first, once, when press, release, tap, type, codes, "
           "interrupt,\n"
           "wait or power comes before any start. Every command runs until the driver is idle\n"
           "again.\n"
           "\nSet-up lines, allowed at any point (before the start they shape the start-up):\n\n" +
           HelpColumns(SetHelp()) + "\nKey names, any case, the same keys in every layout:\n" +
           KeyNamesSummary() +
           "\nKeys by their labels, on the layout loaded: the character a key gives alone, in any\n"
           "case (tap ö, press ñ, tap ´), or the virtual key it delivers as the trace names it\n"
           "(tap VK_OEM_3). A number is always a key number, a key name keeps its key, and a "
           "label\n"
           "or virtual key that two keys share names neither (the message lists both); kbdsim\n"
           "keys shows each key's label.\n" +
           "\nThe windowing model: one key-state array and one info block; for every key event\n"
           "the simulator asks KeybdDriverVKeyToUnicode for its character, as the windowing\n"
           "subsystem does. The readable trace ends with the text that was typed (a backspace\n"
           "takes the character before it away).\n"
           "\nReadable trace: brief on a terminal (one line per key event with its key number and\n"
           "name, press, re-press (a key the windowing model holds down, pressed again by the\n"
           "driver), repeat (an auto-repeat) or release, the character or dead key and the\n"
           "modifiers; the device's actions in words; a start that failed or stopped short, and\n"
           "what it left out; the scenario's comment lines), in full with --verbose or when\n"
           "written to a file or pipe.\n"
           "\nJSON trace kinds: key, char, call, thread, ack, pulse, spi, frame, register, mode,\n"
           "escape, message, stall; each line has t (milliseconds since the run began) and kind.\n"
           "Every kind's fields, their types and when they are null: trace-format.md and its\n"
           "JSON Schema trace.schema.json, in docs/ of the sources and in PREFIX/" +
           std::string(KBDSIM_DOC_DIR) +
           "/\n"
           "where kbdsim is installed.\n"
           "\nLive session: with no SCRIPT (or -) on a terminal, kbdsim shows a prompt and runs\n"
           "each line as it is entered; help lists the commands there (howto, keys and chart\n"
           "among them). The prompt shows the modes that are on (kbdsim (Caps Lock, AltGr lock,\n"
           "overlay, letter switch)>), and after each command the text it typed (the first 200\n"
           "characters of a long one). With --realtime a held key repeats on the screen until\n"
           "it is released.\n"
           "\nTyping by character: type TEXT presses the keys a person would on the layout "
           "loaded;\n"
           "kbdsim howto CHAR... --layout NAME says every way to type each character, and\n"
           "kbdsim keys --layout NAME lists every key with its number, label, name and layers;\n"
           "with --json both answer in JSON Lines, for tools.\n"
           "\ntype plans from the keyboard's state: the letter switch (the registry's value as "
           "the\n"
           "driver reads it: set letterswitch, or nordic-dk's from the start), Caps Lock (as the\n"
           "windowing model's key state holds it), and the AltGr lock and the numeric overlay as\n"
           "the driver last reported them to QZU1: (off when it is absent). It types on every\n"
           "layer (Shift, Ctrl+Alt with and without Shift, the AltGr lock with and without right\n"
           "Shift, Ctrl, dead keys, else Alt+number), with the modes that are on (Shift for a "
           "small\n"
           "letter under Caps Lock), switches Caps Lock or the overlay off and on again around "
           "the\n"
           "characters they stand in the way of, leaving them as found, and cancels a tapped "
           "AltGr\n"
           "lock first. A character it cannot type, or keys held, make the line a bad one (exit\n"
           "2); a text that does not come out as asked is a failed check (exit 1), told with the\n"
           "state the keys were planned in.\n"
           "\nChecks: expect typed TEXT compares the text typed since the previous expect typed\n"
           "(or the start), as a screen empty then would show it; type and expect typed read the\n"
           "escapes the typed text is shown with (\\\" \\\\ \\a \\b \\t \\n \\v \\f \\r \\e \\xHH "
           "\\u{H...}).\n"
           "expect capslock|altgrlock|overlay on|off checks a mode as the driver last reported it\n"
           "(a mode never reported reads as off, and a failure says it was never reported);\n"
           "expect keystate capslock on|off the windowing subsystem's Caps Lock, which the\n"
           "characters follow. A failed check is told on standard error with its file and line,\n"
           "the rest runs, and the exit status is 1.\n"
           "\nTrace blocks: expect trace, then | lines, one per trace line, holds the trace since\n"
           "the previous expect trace of either form (or the start) as the brief trace shows it;\n"
           "expect trace full [KIND...] as the full trace shows it (--verbose), only the lines\n"
           "of those kinds (key, char, spi, frame, register ...) where kinds are given. Lines\n"
           "compare word by word, blanks aside; a failure names the file and line and shows both\n"
           "lines. A block is compared with at most 100000 lines.\n"
           "kbdsim check --update FILE... runs the files and writes their blocks from what they\n"
           "traced (an expect trace line without | lines is filled), for review with git diff.\n"
           "kbdsim check FILE... reports every bad line of the files without running any, each\n"
           "file on the layout of its name (NAME.LAYOUT.kbd) or folder unless --layout is given.\n"
           "\nThe controller link: the driver polls the port before and after each byte of a "
           "direct\n"
           "exchange and gives a poll up after 100000 reads (a few milliseconds on the handheld);\n"
           "a frame it gave up on has a stall line before its frame line in the trace.\n"
           "\n" +
           layouts +
           "\nDriver DLLs: --driver FILE.dll loads a driver DLL of the device builds as the\n"
           "handheld's system does, on an emulation of its core library (the arm preset's\n"
           "kbdsim runs the ARM DLLs, under qemu-arm); --layout beside it names the layout the\n"
           "DLL was built for. A debug DLL's lines, one per system call, are in the full trace.\n"
           "\nLayout charts: kbdsim chart --layout NAME [--out FILE] draws the keyboard of a\n"
           "layout as SVG, from what the library answers (kbdsim chart --help).\n"
           "\nExit status:\n"
           "  0  the scenario ran to its end and every check held; kbdsim check: no bad line\n"
           "     (warnings allowed); howto: every character can be typed\n"
           "  1  a check failed: an expect line, a trace block, or a type line whose text did\n"
           "     not come out (the scenario ran to its end); or the library cannot be loaded or\n"
           "     lacks an export\n"
           "  2  a bad option, a bad script line (nothing after that line runs: an unknown\n"
           "     command or key, a bad number, a character type cannot type, type while keys\n"
           "     are held), or a file that cannot be read or written; howto: a character that\n"
           "     nothing types\n"
           "  3  a driver DLL made a system call or a register access that the emulation\n"
           "     refuses (the message names it)\n"
           "\nExamples:\n"
           "  kbdsim --layout nordic examples/dead_keys.kbd  the readable trace of a scenario\n"
           "  kbdsim --layout latam --json case.kbd          the trace as JSON Lines\n"
           "  echo 'tap ö' | kbdsim -                        a scenario from standard input\n"
           "  kbdsim --layout nordic-dk                      a live session, Danish letters\n"
           "  kbdsim howto é € --layout nordic               every way to type é and €\n"
           "  kbdsim keys --layout brazil --json             every key, for a tool\n"
           "  kbdsim chart --layout latam --out latam.svg    the chart of a layout\n"
           "  kbdsim check examples/*.kbd                    every bad line, none run\n"
           "  kbdsim check --update tests/scenarios/*/*.kbd  their trace blocks written anew\n"
           "  kbdsim plan examples/caps_lock.kbd             a scenario as steps for a person\n"
           "\nFiles:\n"
           "  ~/.kbdsim_history                              the live session's last " +
           std::to_string(kLiveHistoryLines) +
           " lines,\n"
           "                                                 read at its start, written at its "
           "end\n";
}

// Sets each usage two blanks in and its summary at column 36, which is 2 + 34. An entry with an
// empty usage becomes all padding, so its summary reads as going on from the line above. No lines
// give an empty string. A summary is expected to be a single line: a newline inside one would send
// the rest of it to the left edge.
std::string HelpColumns(const std::vector<CommandHelp>& lines)
{
    std::string text;
    for (const CommandHelp& line : lines) {
        std::string usage = line.usage;
        // "tap K" has 5 characters and gets 29 blanks, so its summary follows on the same line. A
        // usage of 33 still keeps one blank before the summary; at 34 none would be left, so from
        // there on the summary moves to the next line, behind 36 blanks that bring it to the same
        // column. The size is in bytes, so the columns line up for usages in plain ASCII.
        if (usage.size() < 34)
            usage.append(34 - usage.size(), ' ');
        else
            usage += "\n" + std::string(36, ' ');
        text += "  " + usage + line.summary + "\n";
    }
    return text;
}

// Tries the topics in a fixed order: none, the keys, the set-up lines, a command, and last the
// unknown topic. An unknown topic comes back as ordinary text too, so the caller cannot tell it
// from help by the result's type.
std::string LiveHelp(const std::string& topic)
{
    // The lowered copy is for matching only; the message at the end quotes the topic as it was
    // entered.
    std::string word = Lower(topic);
    if (word.empty())
        return AllCommands();
    // Comes before the command lookup because keys is also a command of the live session: help
    // keys is to show the key names, not that command's usage line. The singular is accepted as
    // well.
    if (word == "keys" || word == "key")
        return "Keys: a key number 0..127, a name (any case), or on the layout loaded the key's\n"
               "label or virtual key (keys lists them):\n\n" +
               KeyNamesTable();
    // Also ahead of the lookup, so that the whole table of set-up lines is shown and not just what
    // a command row of that name would hold.
    if (word == "set")
        return "Set-up lines change the simulated handheld; before the start they shape it:\n\n" +
               HelpColumns(SetHelp());
    std::vector<CommandHelp> entries = LinesOf(word);
    if (!entries.empty()) {
        std::string text = HelpColumns(entries);
        // These three take keys, so the ways to name one are added below their usage. Another
        // command that takes keys has to be added to this test to get the same paragraph. The
        // paragraph is wrapped in std::string because a literal and a char pointer cannot be
        // added.
        if (word == "press" || word == "release" || word == "tap")
            text += "\n" + std::string(kKeysParagraph) + KeyNamesSummary();
        return text;
    }
    std::vector<std::string> topics = HelpTopics();
    // The views point into the strings of topics, which therefore has to stay alive and unchanged
    // until DidYouMean has returned.
    std::vector<std::string_view> known(topics.begin(), topics.end());
    // What DidYouMean returns goes straight between the closing quote and the semicolon, so it has
    // to bring its own leading punctuation.
    return "no help for '" + VisibleText(topic, 40) + "'" + DidYouMean(topic, known) +
           "; the topics are " +
           [&] {
               std::string list;
               // The comma goes before every topic but the first, so three topics a, b and c read
               // "a, b, c" with nothing trailing, and an empty list adds nothing.
               for (std::size_t i = 0; i < topics.size(); ++i)
                   list += (i > 0 ? ", " : "") + topics[i];
               return list;
           }() +
           "\n";
}

}  // namespace kbdsim
