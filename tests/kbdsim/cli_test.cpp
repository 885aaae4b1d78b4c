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
    std::istringstream emulator(KBDSIM_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
    command.push_back(KBDSIM_PATH);
    return command;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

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
        dir_ = std::filesystem::temp_directory_path() /
               ("kbdsim_cli_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Script(const std::string& name, const std::string& text)
    {
        std::filesystem::path path = dir_ / name;
        std::ofstream(path) << text;
        return path.string();
    }

    // Runs kbdsim with these arguments, `input` on standard input. With
    // `oneFile`, standard error goes to the same file as standard output, as
    // with 2>&1, and `out` holds both.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
                bool oneFile = false)
    {
        std::filesystem::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        std::ofstream(in) << input;
        pid_t child = fork();
        if (child == 0) {
            int inFd = open(in.c_str(), O_RDONLY);
            int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int errFd = oneFile ? outFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(inFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            std::vector<std::string> command = KbdsimCommand();
            command.insert(command.end(), args.begin(), args.end());
            std::vector<char*> argv;
            argv.reserve(command.size() + 1);
            for (std::string& word : command)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }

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
    EXPECT_NE(run.err.find("'press'"), std::string::npos) << run.err;
    // getinfo 0 ran and its line is out; getinfo 2 never ran.
    std::vector<std::string> lines = Lines(run.out);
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
    Outcome good = Run({"--json", Script("good.kbd", lines)});
    Outcome run = Run({"--json", Script("bad.kbd", lines + "bogus\n")}, "", true);

    EXPECT_EQ(run.status, 2);
    ASSERT_NE(run.out.find("bad.kbd:301:"), std::string::npos) << run.out.substr(0, 400);
    std::size_t message = run.out.rfind("kbdsim: ");
    EXPECT_EQ(run.out.substr(0, message), good.out) << "the trace before the message";
}

TEST_F(KbdsimCli, BadLineMessageSaysWhatWouldBeRight)
{
    Outcome run = Run({"-"}, "tap 49\npress 128\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("<stdin>:2:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0..127"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------- options
TEST_F(KbdsimCli, BadOptionsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--jsn"},
        {"--layout", "klingon"},
        {"--layout"},
        {"--layout", "nordic", "--driver", "x.so"},
        {"one.kbd", "two.kbd"},
    };
    for (const std::vector<std::string>& args : cases) {
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_FALSE(run.err.empty()) << args[0];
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
        {"--json", "keys"},
        {"--realtime", "howto", "a"},
        {"--brief", "chart"},
        {"--brief", "--verbose"},
    };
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
    EXPECT_EQ(version.out.rfind("kbdsim ", 0), 0u) << version.out;

    Outcome help = Run({"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kbdsim --help"), std::string::npos) << help.out;
}

TEST_F(KbdsimCli, UnknownLayoutNamesTheLayouts)
{
    Outcome run = Run({"--layout", "klingon"});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("nordic"), std::string::npos) << run.err;
}

TEST_F(KbdsimCli, MissingScriptFileExitsWithTwo)
{
    Outcome run = Run({(dir_ / "nosuch.kbd").string()});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("nosuch.kbd"), std::string::npos) << run.err;
}

// A path the system refuses to look at is a script that cannot be opened,
// said in a line of its own.
TEST_F(KbdsimCli, AScriptPathTooLongToOpenExitsWithTwo)
{
    std::string path;
    for (int i = 0; i < 3000; ++i)
        path += "a/";
    Outcome run = Run({path + "x.kbd"});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot open the scenario"), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 400u) << run.err;
}

TEST_F(KbdsimCli, HelpDescribesOptionsCommandsAndSetLines)
{
    Outcome run = Run({"--help"});

    EXPECT_EQ(run.status, 0);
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
    for (const char* word :
         {"lshift", "altgrlock", "utility", "digit0", "chord1", "Live session", "kbdsim chart"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// ---------------------------------------------------------------- bad input
// Each bad input, and what the message must hold and must not.
TEST_F(KbdsimCli, BadInputIsShownEscapedAndCut)
{
    struct Case {
        std::string script;
        std::vector<std::string> says;
    };
    const std::string longWord(4 << 20, 'x');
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
        for (char byte : run.err)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20)
                << "a raw control byte in " << run.err.substr(0, 500);
    }
}

TEST_F(KbdsimCli, ControlBytesOnTheCommandLineAreShownEscaped)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--layout", "\x1b[2J"},
                                                 std::vector<std::string>{"\x1b[2J.kbd"}}) {
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[2J"), std::string::npos) << run.err;
    }
}

TEST_F(KbdsimCli, AByteOrderMarkStartsAScriptLikeAnyEditorWrites)
{
    Outcome run = Run({"--json", Script("bom.kbd", "\xEF\xBB\xBFgetinfo 0\n")});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"words\": [36, 2]"), std::string::npos) << run.out;
}

TEST_F(KbdsimCli, AScriptThatStopsShowsWhatWasTyped)
{
    Outcome run = Run({"--verbose"}, "tap a\ntap b\ntap zz\ntap c\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out).back(), "typed: \"ab\"") << run.out;
    EXPECT_NE(run.err.find("<stdin>:3:"), std::string::npos) << run.err;
}

TEST_F(KbdsimCli, AnEmptyScenarioSaysItDidNothing)
{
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
    Outcome run = Run({"--brief"}, "# dead keys\ntap 28 e\nwait 600\n");

    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part : {"# dead keys", "── tap 28 e", "key 28 VK_OEM_4       press   dead ´",
                             "key 35 e              press   \"é\"", "typed: \"é\""})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    for (const char* hidden : {"acknowledged", "SPI1", "frame", "pulsed"})
        EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden << " in " << run.out;

    Outcome verbose = Run({"--verbose"}, "tap 28 e\n");
    EXPECT_NE(verbose.out.find("acknowledged"), std::string::npos) << verbose.out;
}

// ---------------------------------------------------------------- key names
TEST_F(KbdsimCli, KeyNamesGiveTheSameTraceAsKeyNumbers)
{
    Outcome numbers = Run({"--json"}, "press 83\ntap 49 28 35\nrelease 83\ntap 120 18 116\n");
    Outcome names =
        Run({"--json"}, "press LShift\ntap a 28 e\nrelease shift\ntap altgrlock digit2 space\n");

    EXPECT_EQ(numbers.status, 0) << numbers.err;
    EXPECT_EQ(names.status, 0) << names.err;
    EXPECT_FALSE(numbers.out.empty());
    EXPECT_EQ(names.out, numbers.out);
}

TEST_F(KbdsimCli, AnUnknownKeyNameSaysWhatWouldBeRight)
{
    Outcome run = Run({"-"}, "tap a\ntap spcae\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("<stdin>:2:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'spcae' is not a key"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'space'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0..127"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------- charts
TEST_F(KbdsimCli, ChartHelpDescribesItsOptions)
{
    Outcome run = Run({"chart", "--help"});

    EXPECT_EQ(run.status, 0);
    for (const char* word : {"kbdsim chart", "--layout", "--driver", "--out", "SVG", "dead"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(KbdsimCli, ChartGoesToItsFileOrStandardOutput)
{
    std::filesystem::path file = dir_ / "chart.svg";
    Outcome toFile = Run({"chart", "--layout", "latam", "--out", file.string()});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    std::string svg = ReadFile(file);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("Latin American Spanish"), std::string::npos);

    Outcome toOutput = Run({"chart", "--driver", LAYOUT_LIBRARY_DIR "/libkbdbrazil.so"});
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_NE(toOutput.out.find("libkbdbrazil.so"), std::string::npos);
    EXPECT_NE(toOutput.out.find("</svg>"), std::string::npos);
}

TEST_F(KbdsimCli, ChartRefusalsExitAsScenariosDo)
{
    EXPECT_EQ(Run({"chart", "--layout", "klingon"}).status, 2);
    EXPECT_EQ(Run({"chart", "--json"}).status, 2);
    EXPECT_EQ(Run({"chart", "--driver", (dir_ / "libnone.so").string()}).status, 1);
    Outcome unwritable = Run({"chart", "--out", (dir_ / "no" / "such" / "dir.svg").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write the chart"), std::string::npos) << unwritable.err;
}

// ---------------------------------------------------------------- the library
TEST_F(KbdsimCli, LibraryThatCannotBeLoadedExitsWithOne)
{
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
    for (const char* missing : {"KeybdDriverInitializeEx", "KeybdDriverPowerHandler",
                                "KeybdDriverInitStates", "KeybdDriverVKeyToUnicode"})
        EXPECT_NE(run.err.find(missing), std::string::npos) << missing;
    EXPECT_EQ(run.err.find("KeybdDriverGetInfo"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

// ---------------------------------------------------------------- where the script comes from
TEST_F(KbdsimCli, ReadsTheScriptFromStandardInput)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "-"}, std::vector<std::string>{"--json"}}) {
        Outcome run = Run(args, "getinfo 0\ngetinfo 2\n");

        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        EXPECT_NE(lines[1].find("\"words\": [250, 1000, 2, 30]"), std::string::npos);
    }
}

TEST_F(KbdsimCli, EachLayoutLoadsFromItsOwnBuild)
{
    for (const char* layout : {"nordic", "brazil", "latam"}) {
        Outcome run = Run({"--json", "--layout", layout}, "start\n");
        EXPECT_EQ(run.status, 0) << layout << ": " << run.err;
        EXPECT_NE(run.out.find("KeybdDriverInitializeEx"), std::string::npos) << layout;
    }
}

// ---------------------------------------------------------------- what standard output holds
TEST_F(KbdsimCli, JsonOutputIsOneObjectPerLineAndNothingElse)
{
    Outcome run = Run({"--json"}, "tap 49\nwait 600\npower off\npower on\ngetinfo 1\n");

    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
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
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "colour on a file";
}

TEST_F(KbdsimCli, RealtimeRunsToItsEnd)
{
    Outcome run = Run({"--json", "--realtime"}, "press 49\nwait 5\nrelease 49\n");

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"kind\": \"ack\""), std::string::npos) << run.out;
}

}  // namespace
