// The command line and the script language: bad input is refused with a message that
// names what is wrong, before anything runs.
#include <gtest/gtest.h>

#include "tests/CaseName.h"
#include "app/headless/Options.h"
#include "app/headless/Script.h"
#include "tests/driver/DriverTestUtil.h"

namespace options_and_script_test {

namespace {

using drivertest::ScratchDir;
using drivertest::WriteFile;

// Puts the program name in front as argv[0], so a case lists only what a user would type after it.
// The pointers in argv point into the strings of args, so they are gathered after the insert,
// which may move those strings, and args has to outlive the call. No closing null pointer is
// added: the count alone tells the parser where the line ends.
driver::ParseOutcome Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "truckload");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    return driver::ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// A command line that must be refused. The arguments may hold @DIR or @SCRIPT, which stand for a
// scratch folder and a script file in it, since the case table is built before any scratch folder
// exists. mustSay is a piece of the message, not the whole of it.
struct BadLine {
    std::vector<std::string> args;
    const char* mustSay;
};

// gtest finds this by argument lookup and prints the line as typed when a case fails; without it
// the struct would show as raw bytes.
void PrintTo(const BadLine& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << a << ' ';
}

// "--headless --level 0" as headless_level_0, numbered in case two lines read alike.
std::string LineName(const ::testing::TestParamInfo<BadLine>& info) {
    std::string line;
    for (const std::string& a : info.param.args) line += a + " ";
    // gtest demands unique names within a suite, which the index guarantees. The placeholders are
    // still unreplaced here, so a name does not change with the scratch path.
    return test_names::CaseName(line) + "_" + std::to_string(info.index);
}

class DriverOptionsBad : public ::testing::TestWithParam<BadLine> {};

// Every case gets its own folder and a script that parses, so that the refusal comes from the
// options and not from the script's content. Refusal means three things together: no options, exit
// code 2, and a message that holds mustSay.
TEST_P(DriverOptionsBad, RefusedWithReason) {
    ScratchDir dir;
    WriteFile(dir / "script.txt", "dump\n");
    std::vector<std::string> args;
    // Works on a copy of each argument, as the parameter is const and shared. Only an argument
    // that is exactly the placeholder is replaced; one inside a longer string would be passed on
    // as it stands.
    for (auto a : GetParam().args) {
        if (a == "@DIR") a = dir.str();
        if (a == "@SCRIPT") a = (dir / "script.txt").string();
        args.push_back(a);
    }
    auto r = Parse(args);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find(GetParam().mustSay), std::string::npos) << r.message;
}

// Several cases sit just past a limit: levels 0 and 65 surround the range whose top, 64, is
// accepted in GoodLineIsRead, and 0.000099 is just under the smallest frame time. For --content,
// @SCRIPT exists but is a file, while @DIR is a folder that lacks levels/, so each reaches a
// different message. An expected text that quotes the value, such as "got 1e-10", also checks that
// the user's own spelling comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverOptionsBad,
    ::testing::Values(BadLine{{"--headless", "--level", "0"}, "--level 0 is out of range"},
                      BadLine{{"--headless", "--level", "65"}, "--level 65 is out of range"},
                      BadLine{{"--headless", "--level", "two"}, "--level"},
                      BadLine{{"--headless", "--level", "1", "--level-file", "@SCRIPT"}, "excludes"},
                      BadLine{{"--headless", "--level-file", "/no/such/level.json"}, "does not exist"},
                      BadLine{{"--headless", "--level-file", "@DIR"}, "is a directory"},
                      BadLine{{"--headless", "--level", "1", "--script", "/no/such/script"}, "--script /no/such/script does not exist"},
                      BadLine{{"--level", "1", "--script", "@SCRIPT"}, "only with --headless"},
                      BadLine{{"--headless", "--level", "1", "--dt", "0"}, "--dt must be from 0.0001 to 1 second"},
                      BadLine{{"--headless", "--level", "1", "--dt", "-0.1"}, "--dt must be from 0.0001"},
                      // frame times whose frame counts outgrow a run: 1e-300 made a wait one
                      // frame and a settle endless, 1e-10 made a second 10^10 frames
                      BadLine{{"--headless", "--level", "1", "--dt", "1e-300"}, "--dt must be from 0.0001 to 1 second, got 1e-300"},
                      BadLine{{"--headless", "--level", "1", "--dt", "1e-10"}, "got 1e-10"},
                      BadLine{{"--headless", "--level", "1", "--dt", "0.000099"}, "--dt must be from 0.0001"},
                      BadLine{{"--headless", "--level", "1", "--dt", "1.5"}, "--dt must be from 0.0001"},
                      BadLine{{"--level", "1", "--size", "540"}, "WIDTHxHEIGHT"},
                      BadLine{{"--level", "1", "--size", "9x9"}, "out of range"},
                      BadLine{{"--headless", "--level", "1", "--screenshot", "a.png"}, "excludes"},
                      BadLine{{"--headless", "--level", "1", "--frobnicate"}, "frobnicate"},
                      // dates that are not one, or not in the one form
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-02-30T10:00:00"}, "got '2025-02-30T10:00:00'"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2023-02-29T10:00:00"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-01-06T24:00:00"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-01-06T09:60:00"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-01-06 09:00:00"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-1-6T09:00:00"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "2025-01-06T09:00:00Z"}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--clock", "1969-12-31T23:59:59"}, "years 1970 to 9999"},
                      BadLine{{"--headless", "--level", "1", "--clock", ""}, "--clock must be"},
                      BadLine{{"--headless", "--level", "1", "--content", "/no/such/folder"},
                              "--content /no/such/folder is not a folder"},
                      BadLine{{"--headless", "--level", "1", "--content", "@SCRIPT"}, "is not a folder"},
                      BadLine{{"--headless", "--level", "1", "--content", "@DIR"}, "has no levels/ folder"},
                      BadLine{{"--headless", "--level", "1", "--content", ""}, "--content needs a folder"}),
    LineName);

TEST(DriverOptions, GoodLineIsRead) {
    ScratchDir dir;
    WriteFile(dir / "s.txt", "dump\n");
    auto r = Parse({"--headless", "--level", "64", "--script", (dir / "s.txt").string(), "--report", "out.jsonl",
                    "--data-dir", dir.str(), "--seed", "7", "--dt", "0.02"});
    // ASSERT rather than EXPECT, because the lines below dereference the options and must not run
    // when there are none.
    ASSERT_TRUE(r.options) << r.message;
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->level, 64);
    EXPECT_EQ(r.options->report, "out.jsonl");
    EXPECT_EQ(r.options->seed, 7u);
    EXPECT_DOUBLE_EQ(r.options->dt, 0.02);
    EXPECT_EQ(driver::DataDirOf(*r.options), dir.str());
    EXPECT_FALSE(r.options->clockStart) << "no --clock: the host's choice";
    EXPECT_EQ(r.options->contentDir, "") << "no --content: the shipped content";

    auto content = Parse({"--headless", "--level", "2", "--content", TRUCKLOAD_CLASSIC_CONTENT});
    ASSERT_TRUE(content.options) << content.message;
    EXPECT_EQ(content.options->contentDir, TRUCKLOAD_CLASSIC_CONTENT);

    // The counterpart of the refused 2023-02-29: 2024 is a leap year, so the same day is valid,
    // here with the last second of the day.
    auto leap = Parse({"--headless", "--level", "1", "--clock", "2024-02-29T23:59:59"});
    ASSERT_TRUE(leap.options) << leap.message;
    EXPECT_EQ(leap.options->clockStart, eng::ToLocalSeconds({2024, 2, 29, 23, 59, 59}));

    // These lines leave out --headless, as a screenshot together with it is refused.
    auto shot = Parse({"--level", "3", "--screenshot", "x.png", "--after", "2.5", "--size", "540x1200"});
    ASSERT_TRUE(shot.options) << shot.message;
    EXPECT_EQ(shot.options->screenshot, "x.png");
    EXPECT_EQ(shot.options->width, 540);
    EXPECT_EQ(shot.options->height, 1200);

    // A picture can be taken at the end of a script, as a bug report would want.
    auto scripted = Parse({"--level", "3", "--screenshot", "x.png", "--script", (dir / "s.txt").string()});
    ASSERT_TRUE(scripted.options) << scripted.message;
    EXPECT_EQ(scripted.options->script, (dir / "s.txt").string());

    // Help yields no options either, so a caller can tell it from a refused line only by the exit
    // code: 0 here, 2 there.
    auto help = Parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.message.find("--level-file"), std::string::npos);
    // the sizes it names are the ones a screenshot and the window really take
    EXPECT_NE(help.message.find("a screenshot is 1080x2400; the window is 540x1200"), std::string::npos) << help.message;
}

struct ScriptCase {
    const char* text;
    int line;             // 0: the script is good
    const char* mustSay;  // a piece of the error
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DriverScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DriverScript, ErrorsNameTheLine) {
    const ScriptCase& c = GetParam();
    driver::Script s = driver::ParseScript(c.text);
    // A good script has no error to look at, so the case ends here and its mustSay stays empty.
    if (c.line == 0) {
        EXPECT_TRUE(s.errors.empty()) << s.Describe("s");
        return;
    }
    // Exactly one error: the good lines around the bad one must not raise any, and errors[0] below
    // needs it to exist.
    ASSERT_EQ(s.errors.size(), 1u) << s.Describe("s");
    EXPECT_EQ(s.errors[0].line, c.line);
    EXPECT_NE(s.errors[0].message.find(c.mustSay), std::string::npos) << s.errors[0].message;
    EXPECT_NE(s.Describe("play.txt").find("play.txt:" + std::to_string(c.line) + ": "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverScript,
    ::testing::Values(ScriptCase{"# a comment\n\nwait 1\ntap Car_01  # inline comment\npress Retry\nkey m\nkey escape\n"
                                 "settle\nsettle 4.5\ndump\nload 1\n",
                                 0, ""},
                      ScriptCase{"wait 1\nwiat 2\n", 2, "unknown command 'wiat'"},
                      ScriptCase{"wait\n", 1, "wait takes 1 argument"},
                      ScriptCase{"dump\nwait -1\n", 2, "not a number of seconds"},
                      ScriptCase{"wait 1s\n", 1, "'1s' is not a number"},
                      ScriptCase{"wait nan\n", 1, "not a number"},
                      ScriptCase{"tap\n", 1, "tap takes 1 argument"},
                      ScriptCase{"tap Car_01 Car_02\n", 1, "got 2"},
                      ScriptCase{"\n\n\nsettle 0\n", 4, "above 0"},
                      ScriptCase{"settle 3 4\n", 1, "settle takes 0 or 1 arguments"},
                      ScriptCase{"key F13\n", 1, "not a key"},
                      ScriptCase{"dump now\n", 1, "dump takes 0 arguments"},
                      ScriptCase{"load 1.5\n", 1, "not a scene build index"},
                      ScriptCase{"load -1\n", 1, "not a scene build index"},
                      // no such scene: refused before the run, not logged during it
                      ScriptCase{"load 5\nload 6\n", 2, "'6' is not a scene build index (0 to 5)"},
                      // decimal only: 0x10 was read as 16 s
                      ScriptCase{"wait 0x10\n", 1, "'0x10' is not a number"},
                      ScriptCase{"wait 1e3\n", 1, "'1e3' is not a number"},
                      ScriptCase{"wait +1\n", 1, "'+1' is not a number"},
                      ScriptCase{"wait inf\n", 1, "'inf' is not a number"},
                      ScriptCase{"settle 0x10\n", 1, "'0x10' is not a number"},
                      ScriptCase{"load 0x1\n", 1, "not a scene build index"},
                      ScriptCase{"wait .5\nwait 2.\nwait 0.25\nsettle 007\n", 0, ""},
                      ScriptCase{"wait 1\r\nwait x\r\n", 2, "'x' is not a number"}));

// A plain TEST may share the name of the fixture above, because the instantiated cases run under
// the suite name Cases/DriverScript.
TEST(DriverScript, ReadsEveryCommandWithItsLine) {
    auto s = driver::ParseScript("wait 0.5\n\ntap Car_03\nsettle\nkey M\ndump\n");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.commands.size(), 5u);
    EXPECT_EQ(s.commands[0].kind, driver::CommandKind::Wait);
    EXPECT_DOUBLE_EQ(s.commands[0].seconds, 0.5);
    EXPECT_EQ(s.commands[1].line, 3);
    EXPECT_EQ(s.commands[1].name, "Car_03");
    // A settle without a number takes the default limit.
    EXPECT_DOUBLE_EQ(s.commands[2].seconds, driver::kDefaultSettleSeconds);
    // Key names are folded to lower case: the script says M.
    EXPECT_EQ(s.commands[3].key, 'm');
    EXPECT_TRUE(s.HasDump());
}

TEST(DriverScript, ReportsEveryBadLine) {
    auto s = driver::ParseScript("bogus\nwait 1\ntap\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 1);
    EXPECT_EQ(s.errors[1].line, 3);
}

}  // namespace

}  // namespace options_and_script_test
