// The saved game as the binary meets it: a value that is not UTF-8, a stored level with
// no template, a damaged file. The game starts every time, and what it did about the
// save reaches the player on standard error, not only the engine's log.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "app/headless/Driver.h"
#ifdef TRUCKLOAD_HAS_SDL
#include "app/sdl/Window.h"
#endif
#include "core/PrefKeys.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"

namespace save_faults_run_test {

namespace {

using drivertest::JsonLines;
using drivertest::Sql;
using drivertest::ReadFile;
using drivertest::ScratchDir;
using drivertest::WriteFile;

TEST(SaveFaults, TextThatIsNotUtf8InTheSaveDoesNotStopAHeadlessRun) {
    ScratchDir data;
    const std::string store = driver::StoreFileIn(data.str());
    eng::OpenSqlitePrefStore(store)->SetInt(std::string(PrefKeys::TotalCoinsCounter), 120);
    Sql(store, "INSERT INTO prefs VALUES('dateQuit', 1, CAST(X'3132C3' AS TEXT))");
    for (int run = 0; run < 2; ++run) {  // and the next run too: nothing was left broken
        SCOPED_TRACE("run " + std::to_string(run));
        ScratchDir scratch("truckload-script");
        WriteFile(scratch / "s.txt", "wait 0.2\ndump\n");
        driver::DriverOptions o;
        o.headless = true;
        o.level = 1;
        o.dataDir = data.str();
        o.script = (scratch / "s.txt").string();
        std::ostringstream out, err;
        int code = -1;
        ASSERT_NO_THROW(code = driver::RunHeadless(o, out, err));
        ASSERT_EQ(code, 0) << err.str();
        auto lines = JsonLines(out.str());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0]["prefs"]["dateQuit"].is_null());
        EXPECT_EQ(lines[0]["prefs"]["TotalCoinsCounter"], 120);
        bool warned = false;
        for (const auto& l : lines[0]["log"])
            warned = warned || (l["level"] == "warning" && l["text"].get<std::string>().find("'dateQuit'") != std::string::npos);
        EXPECT_TRUE(warned) << lines[0]["log"].dump();
    }
}

TEST(SaveFaults, AReportWithBytesThatAreNotUtf8IsStillWritten) {
    nlohmann::json j = {{"text", std::string("a\xFF" "b")}};
    std::string line;
    ASSERT_NO_THROW(line = driver::ReportLine(j));
    EXPECT_EQ(nlohmann::json::parse(line)["text"], "a\xEF\xBF\xBD" "b");
}

#ifdef TRUCKLOAD_HAS_SDL

struct ChildRun {
    int code = -1;
    std::string err;
};

// The game starts at the first scene: with consent answered, the level scene follows its
// 2 s loading panel.
ChildRun Screenshot(const ScratchDir& dir, bool consentAnswered = true) {
    if (consentAnswered)
        eng::OpenSqlitePrefStore(driver::StoreFileIn((dir / "data").string()))->SetInt(std::string(PrefKeys::npa), 0);
    std::string cmd = std::string(TRUCKLOAD_BINARY_DIR) + "/truckload --screenshot " + (dir / "shot.png").string() +
                      " --after 2.5 --size 108x240 --data-dir " + (dir / "data").string() + " 2>" + (dir / "err").string() +
                      " >/dev/null";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "err")};
}

// An index past the last level (a save from a build with more levels), or a damaged value
// that may be anything: the picture of the nearest level must still come, with a warning.
TEST(SaveFaults, TheGameStartsWhateverLevelIndexIsStored) {
    for (int stored : {64, -1, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE("stored " + std::to_string(stored));
        ScratchDir dir("truckload-save");
        eng::OpenSqlitePrefStore(driver::StoreFileIn((dir / "data").string()))
            ->SetInt(std::string(PrefKeys::TotalLevelPlayer), stored);
        ChildRun r = Screenshot(dir);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("truckload: warning: LoadLevel: the saved level index " + std::to_string(stored) + " has no level"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(eng::OpenSqlitePrefStore(driver::StoreFileIn((dir / "data").string()))
                      ->GetInt(std::string(PrefKeys::TotalLevelPlayer)),
                  stored)
            << "the stored progress stays for when more levels ship";
    }
}

TEST(SaveFaults, ASetAsideSaveIsToldOnStandardError) {
    ScratchDir dir("truckload-save");
    WriteFile(dir / "data" / "prefs.db", std::string(6000, '\x5A'));
    ChildRun r = Screenshot(dir, false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("truckload: warning: Preference store"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("moved it to"), std::string::npos) << r.err;
}

// The window has no standard error a player reads: a save that is not used is told on
// screen, over the game, for its first seconds.
TEST(SaveFaults, TheWindowShowsANoticeWhenTheSaveIsNotUsed) {
    ScratchDir dir("truckload-save");
    driver::DriverOptions o;
    o.level = 1;
    o.dataDir = (dir / "data").string();
    std::string error;
    {
        auto clean = driver::Session::Open(o, &error);
        ASSERT_TRUE(clean) << error;
        EXPECT_EQ(clean->storeNotice(), "");
    }
    WriteFile(dir / "data" / "prefs.db", std::string(6000, '\x5A'));
    auto session = driver::Session::Open(o, &error);
    ASSERT_TRUE(session) << error;
    EXPECT_NE(session->storeNotice().find("set aside"), std::string::npos) << session->storeNotice();

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    app::WindowOptions w;
    w.width = 270;
    w.height = 600;
    w.maxFrames = 3;
    w.paced = false;
    w.notice = session->storeNotice();
    EXPECT_EQ(app::RunWindow(session->engine(), w), 0);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
}

#endif

}  // namespace

}  // namespace save_faults_run_test
