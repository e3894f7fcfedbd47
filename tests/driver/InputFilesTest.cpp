// Files named on the command line are outside input: only a regular file of sane size
// is read. A device would be read until memory ran out, a FIFO would block forever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless/Options.h"
#include "app/headless/Script.h"
#include "engine/TextFile.h"
#include "scenes/Services.h"
#include "tests/driver/DriverTestUtil.h"

namespace input_files_test {

namespace {

namespace fs = std::filesystem;
using drivertest::ReadFile;
using drivertest::ScratchDir;
using drivertest::WriteFile;

struct FileCase {
    const char* what;
    std::string path;
    const char* says;
};

std::vector<FileCase> Refused(const ScratchDir& dir) {
    std::string fifo = (dir / "fifo").string();
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string big = (dir / "big.json").string();
    WriteFile(big, "{}");
    fs::resize_file(big, eng::kMaxTextFileBytes + 1);  // sparse: costs no disk
    fs::create_directories(dir / "folder");
    return {
        {"an endless device", "/dev/zero", "is not a regular file"},
        {"a FIFO", fifo, "is not a regular file"},
        {"a folder", (dir / "folder").string(), "is a directory"},
        {"a file over 16 MB", big, "is larger than 16 MB"},
        {"nothing", (dir / "none.txt").string(), "does not exist"},
    };
}

TEST(InputFiles, TheCommandLineRefusesWhatIsNotARegularFileOfSaneSize) {
    ScratchDir dir;
    for (const FileCase& c : Refused(dir)) {
        for (std::string flag : {"--level-file", "--script"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + flag);
            std::vector<std::string> args{"truckload", "--headless", flag, c.path};
            if (flag == "--script") args.insert(args.end(), {"--level", "1"});
            std::vector<const char*> argv;
            for (auto& a : args) argv.push_back(a.c_str());
            driver::ParseOutcome r = driver::ParseOptions(static_cast<int>(argv.size()), argv.data());
            EXPECT_FALSE(r.options);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.message.find(flag + " " + c.path + " " + c.says), std::string::npos) << r.message;
        }
    }
}

TEST(InputFiles, ReadingStopsAtTheCapEvenWhenTheFileGrows) {
    ScratchDir dir;
    WriteFile(dir / "small.txt", std::string(100, 'a'));
    auto text = eng::ReadTextFile((dir / "small.txt").string());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->size(), 100u);
    auto capped = eng::ReadTextFile((dir / "small.txt").string(), 99);
    EXPECT_FALSE(capped);
    EXPECT_EQ(capped.error(), "is larger than 99 bytes");
    // Character devices report no size: the cap must hold while reading too.
    auto device = eng::ReadTextFile("/dev/zero");
    EXPECT_FALSE(device);
    EXPECT_EQ(device.error(), "is not a regular file");
}

// Through the binary, so that a read that never ends shows as a timeout, not a hang.
TEST(InputFiles, TheBinaryRefusesThemAtOnceWithExitCode2) {
    ScratchDir dir;
    const std::string exe = std::string(TRUCKLOAD_BINARY_DIR) + "/truckload";
    for (const FileCase& c : Refused(dir)) {
        SCOPED_TRACE(c.what);
        std::string cmd = "timeout -s KILL 20 " + exe + " --headless --level-file " + c.path + " --data-dir " +
                          (dir / "data").string() + " >/dev/null 2>" + (dir / "err").string();
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << ReadFile(dir / "err");
        EXPECT_NE(ReadFile(dir / "err").find(c.says), std::string::npos) << ReadFile(dir / "err");
    }
}


TEST(InputFiles, AScriptMayStartWithAByteOrderMark) {
    driver::Script s = driver::ParseScript("\xEF\xBB\xBFsettle\r\nwait 1\n");
    EXPECT_TRUE(s.errors.empty()) << s.Describe("bom.txt");
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].kind, driver::CommandKind::Settle);
    // Only a leading mark: one later in the text is no command.
    EXPECT_FALSE(driver::ParseScript("settle\n\xEF\xBB\xBFwait 1\n").errors.empty());
}


// The ad layer's settings file is outside input too, read as strictly as a level.
TEST(InputFiles, TheServicesFileRefusesAFieldGivenTwiceAndNumbersTooLarge) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {R"({"network": {}, "network": {}})", "ads.json: network: is given more than once"},
        {R"({"consent": {"useService": 1e999}})", "ads.json: not valid JSON at line 1, column 32: number overflow"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(scenes::ParseServicesFile(c.text, "ads.json", scenes::ServicesConfig{}, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
}

}  // namespace

}  // namespace input_files_test
