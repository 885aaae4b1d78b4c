// kbdsim's command line as people meet it: exit codes, the messages on
// standard error, where the script comes from, and what standard output holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// kbdsim's command: its path, after the emulator that a cross build runs it
// through (KBDSIM_EMULATOR, words separated by spaces, empty on the host).
std::vector<std::string> KbdsimCommand()
{
    std::vector<std::string> command;
    // Extraction splits at any run of blanks, so an empty setting gives no words and the command
    // is then the path alone. A single emulator argument cannot hold a space.
    std::istringstream emulator(KBDSIM_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
    // Added as one word, so the path itself may contain spaces.
    command.push_back(KBDSIM_PATH);
    return command;
}

// What one run of kbdsim left behind. The status stays -1 unless the process ended by exiting, so
// a crash cannot match any of the exit codes expected below.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the bytes as they are, including NUL and control bytes. A file that cannot be opened gives
// an empty string and no error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The newline at the end of the text does not add an empty last line: "a\nb\n" gives two lines.
// Blank lines in the middle are kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class KbdsimCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name together keep tests that run at the same time from
        // sharing a directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("kbdsim_cli_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes a script into the test's own directory and returns its path. The name matters to the
    // tests that look for it in a message, such as "bad.kbd:4:".
    std::string Script(const std::string& name, const std::string& text)
    {
        std::filesystem::path path = dir_ / name;
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before kbdsim is started.
        std::ofstream(path) << text;
        return path.string();
    }

    // Runs kbdsim with these arguments, `input` on standard input. With
    // `oneFile`, standard error goes to the same file as standard output, as
    // with 2>&1, and `out` holds both.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
                bool oneFile = false)
    {
        // Plain files rather than pipes: kbdsim can write as much as it likes without anyone
        // reading meanwhile, and it sees that its output is not a terminal.
        std::filesystem::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        std::ofstream(in) << input;
        pid_t child = fork();
        if (child == 0) {
            int inFd = open(in.c_str(), O_RDONLY);
            int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Sharing one descriptor means sharing one file position, so the two streams land in
            // the order they are written. Opening the same file twice would give two positions,
            // and the streams would overwrite each other.
            int errFd = oneFile ? outFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Descriptors 0 to 2 survive the exec, so kbdsim finds the files as its standard
            // streams.
            dup2(inFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            std::vector<std::string> command = KbdsimCommand();
            // The arguments follow the emulator and the path, so under an emulator they still
            // reach kbdsim.
            command.insert(command.end(), args.begin(), args.end());
            std::vector<char*> argv;
            argv.reserve(command.size() + 1);
            // The pointers lead into the strings of command, which must not be changed or moved
            // between here and the exec.
            for (std::string& word : command)
                argv.push_back(word.data());
            // The exec functions find the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached only when the exec failed. _exit ends the child without running the test
            // program's exit handlers or flushing its copied buffers a second time; 127 is what a
            // shell reports for a command it cannot run.
            _exit(127);
        }
        int status = 0;
        // The output files are read after the child has ended, so they are complete.
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }

    // Holds the scripts, the redirected streams and whatever kbdsim writes for one test; TearDown
    // removes it with its contents.
    std::filesystem::path dir_;
};

// ---------------------------------------------------------------- bad script lines
TEST_F(KbdsimCli, BadLineStopsTheRunAfterTheLinesBeforeIt)
{
    std::string script = Script("bad.kbd", "getinfo 0\n# a comment\n\npres 49\ngetinfo 2\n");
    Outcome run = Run({"--json", script});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bad.kbd:4:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("unknown command 'pres'"), std::string::npos) << run.err;
    // The message also offers the command that the misspelt word comes close to.
    EXPECT_NE(run.err.find("'press'"), std::string::npos) << run.err;
    // getinfo 0 ran and its line is out; getinfo 2 never ran.
    std::vector<std::string> lines = Lines(run.out);
    // Stops the test if the count is wrong, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_NE(lines[0].find("\"words\": [36, 2]"), std::string::npos) << lines[0];
}

// The trace is written in large blocks; a message must still come after the
// trace of every line that ran before it.
TEST_F(KbdsimCli, BadLineMessageComesAfterTheTraceInOneFile)
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "tap 33\n";
    // A run without the bad line gives the trace to compare with.
    Outcome good = Run({"--json", Script("good.kbd", lines)});
    Outcome run = Run({"--json", Script("bad.kbd", lines + "bogus\n")}, "", true);

    EXPECT_EQ(run.status, 2);
    ASSERT_NE(run.out.find("bad.kbd:301:"), std::string::npos) << run.out.substr(0, 400);
    // The last "kbdsim: " begins the message. Everything before it has to equal the good run's
    // output byte for byte, so neither a late block of trace nor a message in the middle would
    // pass.
    std::size_t message = run.out.rfind("kbdsim: ");
    EXPECT_EQ(run.out.substr(0, message), good.out) << "the trace before the message";
}

TEST_F(KbdsimCli, BadLineMessageSaysWhatWouldBeRight)
{
    // With "-" the script has no file name, so messages call it <stdin>. 128 is one past the
    // highest key number.
    Outcome run = Run({"-"}, "tap 49\npress 128\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("<stdin>:2:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0..127"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------- options
TEST_F(KbdsimCli, BadOptionsExitWithTwo)
{
    // Run gives an empty standard input, so a command line that was wrongly accepted would end
    // with status 0 as an empty scenario and not sit waiting for a script.
    const std::vector<std::vector<std::string>> cases = {
        {"--jsn"},
        {"--layout", "klingon"},
        {"--layout"},
        {"--layout", "klingon", "--driver", "x.so"},
        {"one.kbd", "two.kbd"},
    };
    for (const std::vector<std::string>& args : cases) {
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_FALSE(run.err.empty()) << args[0];
        // A refused command line must leave standard output empty, so that a program reading it
        // does not take the message for data.
        EXPECT_TRUE(run.out.empty()) << args[0];
    }
}

// The library is named once: before the command or after it, not both; and
// the trace's options do not go with the commands that draw or list.
TEST_F(KbdsimCli, CommandsRefuseOptionsThatDoNotApply)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--layout", "nordic", "chart", "--driver", "x.so"},
        {"--layout", "latam", "chart", "--layout", "brazil"},
        {"--driver", "x.so", "keys", "--layout", "brazil"},
        {"--json", "chart"},
        {"--realtime", "keys"},
        {"--realtime", "howto", "a"},
        {"--json", "--brief"},  // --brief and --verbose shape the readable trace only
        {"--json", "--verbose"},
        {"--brief", "chart"},
        {"--brief", "--verbose"},
    };
    // Every case has at least two words, which the message below relies on when it prints args[1].
    for (const std::vector<std::string>& args : cases) {
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
        EXPECT_FALSE(run.err.empty()) << args[0];
        EXPECT_TRUE(run.out.empty()) << args[0];
    }
}

TEST_F(KbdsimCli, VersionAndTheWordHelp)
{
    Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the text.
    EXPECT_EQ(version.out.rfind("kbdsim ", 0), 0u) << version.out;

    Outcome help = Run({"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kbdsim --help"), std::string::npos) << help.out;
}

TEST_F(KbdsimCli, UnknownLayoutNamesTheLayouts)
{
    // A wrong name is answered with the names that would work; one of them is enough to show that
    // the list is there.
    Outcome run = Run({"--layout", "klingon"});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("nordic"), std::string::npos) << run.err;
}

TEST_F(KbdsimCli, MissingScriptFileExitsWithTwo)
{
    // The file is never created, so opening it fails. A script that cannot be opened counts as a
    // mistake in the command line, status 2, and not as a library failure, status 1.
    Outcome run = Run({(dir_ / "nosuch.kbd").string()});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("nosuch.kbd"), std::string::npos) << run.err;
}

// A path the system refuses to look at is a script that cannot be opened,
// said in a line of its own.
TEST_F(KbdsimCli, AScriptPathTooLongToOpenExitsWithTwo)
{
    // Two characters 3000 times make 6000, longer than the 4096 that Linux accepts for a path, so
    // the system refuses the path itself instead of reporting a missing file.
    std::string path;
    for (int i = 0; i < 3000; ++i)
        path += "a/";
    Outcome run = Run({path + "x.kbd"});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot open the scenario"), std::string::npos) << run.err;
    // The path alone is some 6000 bytes, so the message can stay under 400 only by cutting it.
    EXPECT_LT(run.err.size(), 400u) << run.err;
}

TEST_F(KbdsimCli, HelpDescribesOptionsCommandsAndSetLines)
{
    Outcome run = Run({"--help"});

    EXPECT_EQ(run.status, 0);
    // Looks for words and not for whole lines, so the help may be reworded and laid out afresh,
    // but an option or command that drops out of it is noticed and named.
    for (const char* word : {"--layout",
                             "--driver",
                             "--json",
                             "--realtime",
                             "SCRIPT",
                             "start",
                             "press K",
                             "release K",
                             "tap K",
                             "codes B",
                             "queue B",
                             "interrupt",
                             "wait MS",
                             "power off|on",
                             "getinfo ID",
                             "setmode DELAY RATE",
                             "setmode null",
                             "initstates",
                             "tounicode VK FLAGS",
                             "nostate",
                             "set spi",
                             "set utility",
                             "set display",
                             "set window QZUTIL",
                             "set shared",
                             "set ras",
                             "set letterswitch",
                             "set priority",
                             "set fail map",
                             "set controller busy",
                             "set controller announce",
                             "set controller clock",
                             "set controller tx",
                             "set controller rx",
                             "Exit status"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(KbdsimCli, HelpNamesTheKeysTheLiveSessionAndTheCharts)
{
    Outcome run = Run({"--help"});

    EXPECT_EQ(run.status, 0);
    // One or more samples from each group of key names, and the headings of the parts on the live
    // session and the charts.
    for (const char* word :
         {"lshift", "altgrlock", "utility", "digit0", "chord1", "Live session", "kbdsim chart"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// ---------------------------------------------------------------- bad input
// Each bad input, and what the message must hold and must not.
TEST_F(KbdsimCli, BadInputIsShownEscapedAndCut)
{
    struct Case {
        // A std::string and not a char pointer, because one of the scripts holds NUL bytes.
        std::string script;
        std::vector<std::string> says;
    };
    // 4 << 20 is 4,194,304 characters, far beyond the 1000 bytes allowed for the whole message
    // below.
    const std::string longWord(4 << 20, 'x');
    // The binary script gives its length, 19, since otherwise the string would end at the first
    // NUL. Its literal is split after \x7F because the E that follows is a hexadecimal digit and
    // would be read as part of the escape.
    const Case cases[] = {
        // A binary file: the NUL byte does not end the message.
        {std::string("tap 1\n\x7F"
                     "ELF\x02\x01\0\0rest\n",
                     19),
         {":2:", "\\x7FELF\\x02\\x01\\x00\\x00rest"}},
        // An escape sequence in a script never reaches the terminal raw.
        {"tap 1\n\x1b]0;owned\x07\x1b[2J\n", {":2:", "\\e]0;owned\\a\\e[2J"}},
        // One enormous word: a short message.
        {"tap " + longWord + "\n", {":1:", "more bytes"}},
    };
    for (const Case& c : cases) {
        Outcome run = Run({"-"}, c.script);
        EXPECT_EQ(run.status, 2);
        for (const std::string& word : c.says)
            EXPECT_NE(run.err.find(word), std::string::npos)
                << word << " in " << run.err.substr(0, 500);
        EXPECT_LT(run.err.size(), 1000u);
        // Goes through every byte of the message: apart from the newline nothing below 0x20 may
        // pass. The cast matters where char is signed, as the bytes of UTF-8 text would otherwise
        // be negative and fail the comparison.
        for (char byte : run.err)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20)
                << "a raw control byte in " << run.err.substr(0, 500);
    }
}

TEST_F(KbdsimCli, ControlBytesOnTheCommandLineAreShownEscaped)
{
    // The same sequence once as the value of an option and once as a script name, as the two are
    // reported by different messages.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--layout", "\x1b[2J"},
                                                 std::vector<std::string>{"\x1b[2J.kbd"}}) {
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        // The rest of the sequence is still readable, so the escape byte was replaced and the word
        // was not simply dropped.
        EXPECT_NE(run.err.find("[2J"), std::string::npos) << run.err;
    }
}

TEST_F(KbdsimCli, AByteOrderMarkStartsAScriptLikeAnyEditorWrites)
{
    // The mark is the three bytes EF BB BF, and the g after them cannot belong to the last escape.
    // If the mark were not skipped, the first word would be an unknown command.
    Outcome run = Run({"--json", Script("bom.kbd", "\xEF\xBB\xBFgetinfo 0\n")});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"words\": [36, 2]"), std::string::npos) << run.out;
}

TEST_F(KbdsimCli, AScriptThatStopsShowsWhatWasTyped)
{
    // The third line names no key, so the last line is never run, yet the text typed up to there
    // is still shown on standard output.
    Outcome run = Run({"--verbose"}, "tap a\ntap b\ntap zz\ntap c\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out).back(), "typed: \"ab\"") << run.out;
    EXPECT_NE(run.err.find("<stdin>:3:"), std::string::npos) << run.err;
}

TEST_F(KbdsimCli, AnEmptyScenarioSaysItDidNothing)
{
    // Both a script with no text and one with only comments and blank lines succeed. The note goes
    // to standard error, so JSON output stays empty.
    for (const std::string& script : {std::string(""), std::string("# only a comment\n\n")}) {
        Outcome run = Run({"--json"}, script);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find("nothing ran"), std::string::npos) << run.err;
    }
}

// ---------------------------------------------------------------- the readable trace
TEST_F(KbdsimCli, TheBriefTraceNamesKeysAndHidesTheExchanges)
{
    // Key 28 is the dead acute on this layout: it types nothing by itself and joins with the e
    // after it, so the two taps give the one character é. The script's own comment is carried into
    // the trace.
    Outcome run = Run({"--brief"}, "# dead keys\ntap 28 e\nwait 600\n");

    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part : {"# dead keys", "── tap 28 e", "key 28 VK_OEM_4       press    dead ´",
                             "key 35 e              press    \"é\"", "typed: \"é\""})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    // The traffic with the devices, which --brief leaves out.
    for (const char* hidden : {"acknowledged", "SPI1", "frame", "pulsed"})
        EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden << " in " << run.out;

    // The same keys with --verbose do show an acknowledgement, so its absence above comes from
    // --brief and not from a change of wording.
    Outcome verbose = Run({"--verbose"}, "tap 28 e\n");
    EXPECT_NE(verbose.out.find("acknowledged"), std::string::npos) << verbose.out;
}

// ---------------------------------------------------------------- key names
TEST_F(KbdsimCli, KeyNamesGiveTheSameTraceAsKeyNumbers)
{
    // The names below stand for the same keys in the same order: 83 is the left Shift, 49 is a, 28
    // is itself, 35 is e, then 120, 18 and 116 are altgrlock, digit2 and space. They also show
    // that case does not matter and that shift means the left one.
    Outcome numbers = Run({"--json"}, "press 83\ntap 49 28 35\nrelease 83\ntap 120 18 116\n");
    Outcome names =
        Run({"--json"}, "press LShift\ntap a 28 e\nrelease shift\ntap altgrlock digit2 space\n");

    EXPECT_EQ(numbers.status, 0) << numbers.err;
    EXPECT_EQ(names.status, 0) << names.err;
    // Without this, two runs that both printed nothing would count as equal.
    EXPECT_FALSE(numbers.out.empty());
    EXPECT_EQ(names.out, numbers.out);
}

TEST_F(KbdsimCli, AnUnknownKeyNameSaysWhatWouldBeRight)
{
    // The message gives both ways out: the name that was probably meant and the range of key
    // numbers.
    Outcome run = Run({"-"}, "tap a\ntap spcae\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("<stdin>:2:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'spcae' is not a key"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'space'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0..127"), std::string::npos) << run.err;
}

// A key by its label or virtual key is the key of that number: the same
// trace, on each layout and the Danish and Norwegian variant.
TEST_F(KbdsimCli, KeyLabelsGiveTheSameTraceAsKeyNumbers)
{
    struct Case {
        const char* layout;
        const char* labels;
        const char* numbers;
    };
    // A label counts in either case, so ö and Ö are both key 58, and so does a virtual key's name.
    // Labels belong to a layout: ´ is key 28 on nordic but key 43 on brazil, which is why both
    // runs of a case use the same layout.
    const Case cases[] = {
        {"nordic", "tap ö Ö ´ e å ¨ + VK_OEM_3 vk_oem_3 -\n",
         "tap 58 58 28 35 43 59 27 58 58 74\n"},
        {"nordic-dk", "tap ø Æ æ\n", "tap 58 75 75\n"},
        {"brazil", "press ç\nrelease Ç\ntap ´ a ~ o\n", "press 58\nrelease 58\ntap 43 49 75 41\n"},
        {"latam", "tap ñ ¿ VK_OEM_3\n", "tap 58 28 58\n"},
        {"latam", "tap 1 lshift\n", "tap 1 83\n"},  // a number is a key number
    };
    for (const Case& c : cases) {
        Outcome labels = Run({"--json", "--layout", c.layout}, c.labels);
        Outcome numbers = Run({"--json", "--layout", c.layout}, c.numbers);
        EXPECT_EQ(labels.status, 0) << c.layout << ": " << labels.err;
        // Shows that the run with numbers traced something, so the comparison after it is not
        // between two empty outputs.
        EXPECT_FALSE(numbers.out.empty()) << c.layout;
        EXPECT_EQ(labels.out, numbers.out) << c.layout << ": " << c.labels;
    }
}

TEST_F(KbdsimCli, AWordThatNamesNoKeyOfTheLayoutSaysWhy)
{
    struct Case {
        const char* layout;
        const char* script;
        const char* says;
    };
    // The reason depends on the word: a virtual key is reported as one that no key delivers, and a
    // character that a key gives on another layer is answered with how to type it. A character
    // that takes several keys, or that the layout lacks, is just not a key.
    const Case cases[] = {
        {"nordic", "tap VK_F1\n", "'VK_F1' is a virtual key that no key of nordic delivers"},
        {"nordic", "tap €\n", "on nordic € is Ctrl+Alt + E (key 35) (type €)"},
        {"nordic", "tap ñ\n", "'ñ' is not a key"},  // no key of nordic gives it alone
        {"latam", "tap ö\n", "'ö' is not a key"},
        {"nordic-dk", "tap ö\n", "on nordic-dk ö is the AltGr lock then Ø (key 58)"},
    };
    for (const Case& c : cases) {
        Outcome run = Run({"--layout", c.layout, "-"}, c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << " in " << run.err;
    }
}

// nordic-dk sets the letter switch before the start, as a set line would.
TEST_F(KbdsimCli, TheDanishVariantIsTheLetterSwitchBeforeTheStart)
{
    // Keys 58 and 75 are the two that change with the switch, so a variant that left it off would
    // type other letters here.
    Outcome variant = Run({"--json", "--layout", "nordic-dk"}, "tap 58 75\n");
    // The set line stands before the first key, because the variant makes its setting before the
    // driver starts. The equal output also shows that --layout nordic-dk adds nothing of its own
    // to the JSON trace.
    Outcome set = Run({"--json", "--layout", "nordic"}, "set letterswitch 1\ntap 58 75\n");
    Outcome readable = Run({"--verbose", "--layout", "nordic-dk"}, "tap 58 75\n");

    EXPECT_EQ(variant.status, 0) << variant.err;
    EXPECT_FALSE(variant.out.empty());
    EXPECT_EQ(variant.out, set.out);
    EXPECT_NE(readable.out.find("typed: \"øæ\""), std::string::npos) << readable.out;
}

TEST_F(KbdsimCli, HowtoAndKeysShowEachKeyByItsLabelInTextAndJson)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    // Options are given after the command in some cases and before it in others, and both must
    // work. A text that begins with a newline has to start a line of the table, so it cannot match
    // in the middle of another row.
    const Case cases[] = {
        {{"howto", "é", "ñ", "--layout", "nordic"},
         {"é: dead ´ (key 28), then E (key 35)\n",
          "ñ: dead ~ with the AltGr lock then ' (key 60), then N (key 70)\n"}},
        {{"howto", "ç", "--layout", "brazil"}, {"ç: Ç (key 58)\n"}},
        {{"howto", "ø", "--layout", "nordic-dk"}, {"ø: Ø (key 58)\n"}},
        {{"keys", "--layout", "latam"},
         {"\nkey     label name      virtual key    the character of each layer",
          "\nkey 58  Ñ               VK_OEM_3       base ñ          Shift Ñ ",
          "\nkey 15        chord14   VK 0xD3\nkey 17        digit1 "}},
        {{"keys", "--layout", "nordic-dk"}, {"the Danish and Norwegian letters\n", "\nkey 75  Æ "}},
        {{"keys", "--json", "--layout", "nordic"},
         {"{\"key\": 58, \"label\": \"Ö\", \"name\": null, \"vk\": 192, \"vkName\": \"VK_OEM_3\", "
          "\"altGrLock\": false, \"base\": {\"char\": \"ö\", \"code\": 246, \"dead\": false}"}},
        {{"--json", "howto", "é"},
         {"{\"char\": \"é\", \"code\": 233, \"ways\": [{\"text\": \"dead ´ (key 28), then E (key "
          "35)\", "
          "\"strokes\": [{\"key\": 28, \"label\": \"´\", \"layer\": \"base\"}, "
          "{\"key\": 35, \"label\": \"E\", \"layer\": \"base\"}], \"dead\": \"´\", "
          "\"altNumber\": null}"}},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
        // Each piece is looked for by itself, so their order in the output is not checked.
        for (const std::string& says : c.says)
            EXPECT_NE(run.out.find(says), std::string::npos) << says << " in " << run.out;
    }
}

// ---------------------------------------------------------------- small faults
// Each message in kbdsim's own words, not the option library's.
TEST_F(KbdsimCli, CommandLineMistakesAreToldInKbdsimsWords)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Where a command line has two mistakes, as with nordik beside a driver, the message is about
    // the unknown layout.
    const Case cases[] = {
        {{"--layout"}, "--layout needs a value after it"},
        {{"--layout", "nordik"}, "there is no layout 'nordik' (did you mean 'nordic'?)"},
        {{"chart", "--out"}, "--out needs a value after it"},
        {{"howto"}, "no characters given; the line reads: kbdsim howto CHAR..."},
        {{"howto", ""}, "no characters given"},
        {{"--jsn"}, "there is no option '--jsn' (did you mean '--json'?)"},
        {{"one.kbd", "two.kbd"}, "unexpected 'two.kbd'"},
        {{"--layout", "nordik", "--driver", "x.so"}, "there is no layout 'nordik'"},
        {{"--json", "--brief"}, "--brief shapes the readable trace and does not go with --json"},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << " in " << run.err;
        // Fragments of the option library's own messages; any of them here means that a mistake
        // got past kbdsim's wording.
        for (const char* theirs : {"required", "TEXT", "not in {", "The following"})
            EXPECT_EQ(run.err.find(theirs), std::string::npos) << theirs << " in " << run.err;
    }
}

TEST_F(KbdsimCli, HowtoAnswersForTheCharactersNotTheBlanksBetweenThem)
{
    // One argument with a blank inside: ã and € are answered and the blank is skipped, which makes
    // two lines.
    Outcome words = Run({"howto", "ã €"});
    // When a blank is all that was asked for, it is answered as a character and leads to the space
    // key.
    Outcome blank = Run({"howto", " "});

    EXPECT_EQ(words.status, 0) << words.err;
    EXPECT_EQ(Lines(words.out).size(), 2u) << words.out;
    EXPECT_EQ(words.out.find("\" \":"), std::string::npos) << words.out;
    EXPECT_EQ(blank.out.rfind("\" \": space (key 116)", 0), 0u)
        << "a blank asked alone: " << blank.out;
}

TEST_F(KbdsimCli, PowerLinesSayOffOrOn)
{
    // The brief trace adds the state in brackets to the handler's name; the JSON trace does not,
    // so programs that read it see no change.
    Outcome brief = Run({"--brief", "-"}, "power off\npower on\n");
    Outcome json = Run({"--json", "-"}, "power off\n");

    EXPECT_NE(brief.out.find("KeybdDriverPowerHandler (power off)"), std::string::npos)
        << brief.out;
    EXPECT_NE(brief.out.find("KeybdDriverPowerHandler (power on)"), std::string::npos) << brief.out;
    EXPECT_EQ(json.out.find("power off"), std::string::npos) << "the JSON trace is as it was";
}

// The brief trace's columns: what a press gives, then the modifiers held,
// with a blank between them even for the longest.
TEST_F(KbdsimCli, TheBriefTraceKeepsItsColumnsApart)
{
    // The keys are picked to give modifier lists and press texts of different lengths, as a short
    // one alone would not show a column being pushed aside.
    Outcome run = Run({"--brief", "-"},
                      "tap altgr\ntap lctrl\npress lalt\ntap digit6\nrelease lalt\n"
                      "press lshift\ntap a\n");

    EXPECT_EQ(run.status, 0) << run.err;
    // npos stands for no column seen yet; the first line that holds "with " sets it and the later
    // ones have to agree.
    std::size_t column = std::string::npos;
    for (const std::string& line : Lines(run.out)) {
        std::size_t with = line.find("with ");
        if (with == std::string::npos)
            continue;
        EXPECT_EQ(line[with - 1], ' ') << line;
        if (column == std::string::npos)
            column = with;
        EXPECT_EQ(with, column) << line;
    }
    // If no line had held "with ", the loop would have checked nothing and the test would still
    // have passed.
    EXPECT_NE(column, std::string::npos) << run.out;
}

// ---------------------------------------------------------------- charts
TEST_F(KbdsimCli, ChartHelpDescribesItsOptions)
{
    Outcome run = Run({"chart", "--help"});

    EXPECT_EQ(run.status, 0);
    // Covers the options of the command as well as what it draws.
    for (const char* word : {"kbdsim chart", "--layout", "--driver", "--out", "SVG", "dead"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(KbdsimCli, ChartGoesToItsFileOrStandardOutput)
{
    std::filesystem::path file = dir_ / "chart.svg";
    // With --out the chart goes to the file alone and standard output stays empty.
    Outcome toFile = Run({"chart", "--layout", "latam", "--out", file.string()});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    std::string svg = ReadFile(file);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("Latin American Spanish"), std::string::npos);

    // The directory macro is a string literal that the compiler joins with the file name. With no
    // layout named, the chart is titled by the library's file name.
    Outcome toOutput = Run({"chart", "--driver", LAYOUT_LIBRARY_DIR "/libkbdbrazil.so"});
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_NE(toOutput.out.find("libkbdbrazil.so"), std::string::npos);
    EXPECT_NE(toOutput.out.find("</svg>"), std::string::npos);
}

// --layout beside --driver names the layout the driver was built for: the
// chart is titled for it, and a driver of another layout is refused.
TEST_F(KbdsimCli, LayoutBesideADriverIsTheOneItWasBuiltFor)
{
    // The same library is used throughout: with its own layout it is accepted, and with either of
    // the other two it is refused.
    const std::string brazil = LAYOUT_LIBRARY_DIR "/libkbdbrazil.so";
    Outcome chart = Run({"chart", "--layout", "brazil", "--driver", brazil});
    EXPECT_EQ(chart.status, 0) << chart.err;
    EXPECT_NE(chart.out.find("Brazilian Portuguese"), std::string::npos);
    // The layout's name takes the place of the file name in the chart.
    EXPECT_EQ(chart.out.find("libkbdbrazil.so"), std::string::npos);

    // The word ç is looked up among the labels of the named layout, so the script can use it even
    // though the driver comes from a path. 231 is the code of ç.
    Outcome right = Run({"--layout", "brazil", "--driver", brazil, "--json"}, "tap ç\n");
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_NE(right.out.find("\"char\": 231"), std::string::npos) << right.out;

    for (const char* layout : {"nordic", "latam"}) {
        Outcome wrong = Run({"--layout", layout, "--driver", brazil}, "getinfo 0\n");
        // Status 1, as the command line itself is well formed and it is the library that does not
        // fit. Nothing of the script is run, so standard output is empty.
        EXPECT_EQ(wrong.status, 1) << layout;
        EXPECT_NE(wrong.err.find(std::string("does not answer as the ") + layout + " layout"),
                  std::string::npos)
            << wrong.err;
        EXPECT_TRUE(wrong.out.empty());
    }
}

TEST_F(KbdsimCli, ChartRefusalsExitAsScenariosDo)
{
    // Status 2 is for what the person asked, such as an unknown layout, an option that does not
    // apply or a place that cannot be written. Status 1 is for a driver library that cannot be
    // used.
    EXPECT_EQ(Run({"chart", "--layout", "klingon"}).status, 2);
    EXPECT_EQ(Run({"chart", "--json"}).status, 2);
    EXPECT_EQ(Run({"chart", "--driver", (dir_ / "libnone.so").string()}).status, 1);
    // The directories in this path do not exist, and kbdsim is expected to refuse rather than
    // create them.
    Outcome unwritable = Run({"chart", "--out", (dir_ / "no" / "such" / "dir.svg").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write the chart"), std::string::npos) << unwritable.err;
}

// ---------------------------------------------------------------- the library
TEST_F(KbdsimCli, LibraryThatCannotBeLoadedExitsWithOne)
{
    // A path in the test's own directory, where nothing has put such a file.
    std::string path = (dir_ / "libmissing.so").string();
    Outcome run = Run({"--driver", path}, "getinfo 0\n");

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST_F(KbdsimCli, LibraryLackingExportsNamesEachOne)
{
    Outcome run = Run({"--driver", PARTIAL_DRIVER_PATH}, "getinfo 0\n");

    EXPECT_EQ(run.status, 1);
    // All the missing functions have to be named in one go, so that a driver's author need not fix
    // and retry one at a time.
    for (const char* missing : {"KeybdDriverInitializeEx", "KeybdDriverPowerHandler",
                                "KeybdDriverInitStates", "KeybdDriverVKeyToUnicode"})
        EXPECT_NE(run.err.find(missing), std::string::npos) << missing;
    // This one the library does export, so naming it would mislead.
    EXPECT_EQ(run.err.find("KeybdDriverGetInfo"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

// ---------------------------------------------------------------- where the script comes from
TEST_F(KbdsimCli, ReadsTheScriptFromStandardInput)
{
    // An explicit "-" and no script at all both mean standard input.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "-"}, std::vector<std::string>{"--json"}}) {
        Outcome run = Run(args, "getinfo 0\ngetinfo 2\n");

        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> lines = Lines(run.out);
        // Stops here on a wrong count, since lines[1] is read next.
        ASSERT_EQ(lines.size(), 2u) << run.out;
        EXPECT_NE(lines[1].find("\"words\": [250, 1000, 2, 30]"), std::string::npos);
    }
}

TEST_F(KbdsimCli, EachLayoutLoadsFromItsOwnBuild)
{
    for (const char* layout : {"nordic", "brazil", "latam"}) {
        // The start line is enough to make the driver initialize, which shows that the library was
        // found, loaded and called.
        Outcome run = Run({"--json", "--layout", layout}, "start\n");
        EXPECT_EQ(run.status, 0) << layout << ": " << run.err;
        EXPECT_NE(run.out.find("KeybdDriverInitializeEx"), std::string::npos) << layout;
    }
}

// ---------------------------------------------------------------- what standard output holds
TEST_F(KbdsimCli, JsonOutputIsOneObjectPerLineAndNothingElse)
{
    // A mix of keys, waiting, power changes and a query, so that different kinds of records are
    // printed.
    Outcome run = Run({"--json"}, "tap 49\nwait 600\npower off\npower on\ngetinfo 1\n");

    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // An empty output would pass the loop below unseen.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // The same start on each line shows that no heading, summary or typed text is mixed in, so
        // a reader may parse line by line.
        EXPECT_EQ(line.rfind("{\"t\": ", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
}

TEST_F(KbdsimCli, ReadableTraceEndsWithTheTypedText)
{
    // Nordic key 49 is A; the Shift key 83 makes the second one a capital.
    Outcome run = Run({}, "tap 49\npress 83\ntap 49\nrelease 83\n");

    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "typed: \"aA\"");
    // Standard output is a file here, and colours are meant for a terminal.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "colour on a file";
}

TEST_F(KbdsimCli, RealtimeRunsToItsEnd)
{
    // This run waits in real time, so the wait is kept to 5 to leave the test quick. Only an
    // acknowledgement is looked for, as the times in the trace differ from run to run.
    Outcome run = Run({"--json", "--realtime"}, "press 49\nwait 5\nrelease 49\n");

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"kind\": \"ack\""), std::string::npos) << run.out;
}

}  // namespace

// ---------------------------------------------------------------- kbdsim plan
// A plan row says what a person does, in strokes and held keys, and what the
// screen shows after it; each script starts on a fresh driver.
TEST_F(KbdsimCli, PlanSaysStrokesHeldKeysAndTheScreen)
{
    // The comment at the top becomes the text under the heading, and the one behind a command goes
    // into the last column of its row.
    std::string first = Script("first.kbd",
                               "# Shift and a letter.\n"
                               "press lshift\n"
                               "tap a b            # capitals\n"
                               "release lshift\n"
                               "wait 10\n");
    // Types a without Shift, so that either a held key or text carried over from the first script
    // would show in its row.
    std::string second = Script("second.kbd", "tap a\n");
    Outcome run = Run({"plan", "--layout", "latam", first, second});

    ASSERT_EQ(run.status, 0) << run.err;
    const char* rows[] = {
        "### first.kbd\n\nShift and a letter.\n\n",
        "| 1 | hold down `lshift (key 83)` |  |  |  |\n",
        "| 2 | press `A (key 49)`, `B (key 69)` | \"AB\" |  | capitals |\n",
        "| 3 | let go of `lshift (key 83)` |  |  |  |\n",
        "| 4 | wait 10 ms, holding what is held |  |  |  |\n",
        "### second.kbd\n",
        "| 1 | press `A (key 49)` | \"a\" |  |  |\n",  // not "ABa": a driver of its own
    };
    // The search for each row starts where the last one was found, so the rows have to come in
    // this order and the second script's row cannot be matched before its heading.
    std::size_t at = 0;
    for (const char* row : rows) {
        at = run.out.find(row, at);
        ASSERT_NE(at, std::string::npos) << row << "\nin:\n" << run.out;
    }
}

TEST_F(KbdsimCli, PlanStopsAtABadLineNamingIt)
{
    std::string good = Script("good.kbd", "tap a\n");
    std::string bad = Script("bad.kbd", "tap a\ntap nokey\n");
    // The first plan is printed although the second script is bad, but the bad one gets no heading
    // even for its good first line: a scenario's plan is shown only once it has run through.
    Outcome run = Run({"plan", good, bad});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bad.kbd:2:"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("### good.kbd"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("### bad.kbd"), std::string::npos) << run.out;

    // A scenario that does not type what it says it does makes no plan.
    Outcome wrong = Run({"plan", Script("wrong.kbd", "tap a\nexpect typed \"b\"\n")});
    // Status 1, unlike the 2 above: the script can be read, but what it typed is not what it
    // expects.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("wrong.kbd:2: expect typed: \"b\" was expected"), std::string::npos)
        << wrong.err;
    EXPECT_EQ(wrong.out.find("### wrong.kbd"), std::string::npos) << wrong.out;
}
