// A headless run as the binary makes it: refused levels and scripts, unknown names,
// exit codes, the report's lines and fields, the rest check, and a saved game that a
// refused run leaves alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/SqlitePrefStore.h"
#include "scenes/GameView.h"
#include "tests/driver/DriverTestUtil.h"

namespace headless_run_test {

namespace {

using drivertest::Headless;
using drivertest::JsonLines;
using drivertest::Outcome;
using drivertest::ReadFile;
using drivertest::ScratchDir;
using drivertest::WriteFile;

int StoredLevel(const std::string& dataDir) {
    auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn(dataDir));
    return store->GetInt(std::string(PrefKeys::TotalLevelPlayer), -1);
}

void StoreLevel(const std::string& dataDir, int index) {
    auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn(dataDir));
    store->SetInt(std::string(PrefKeys::TotalLevelPlayer), index);
}

// A content folder of its own is played in place of the shipped one: its level 2, with
// its own cars, under the same index. The two lots may hold as many cars, so they are told
// apart by each car's colour, name by name.
TEST(HeadlessRun, AContentFolderIsPlayedInsteadOfTheShippedOne) {
    using Colours = std::map<std::string, std::string>;
    const auto carsIn = [](const nlohmann::json& cars) {
        Colours out;
        for (const auto& c : cars) out[c["name"].get<std::string>()] = c["color"].get<std::string>();
        return out;
    };
    const Colours classicCars = carsIn(nlohmann::json::parse(drivertest::ClassicLevel(2))["cars"]);
    const Colours shippedCars = carsIn(nlohmann::json::parse(drivertest::ShippedLevel(2))["cars"]);
    ASSERT_NE(classicCars, shippedCars) << "the two level 2s must tell apart";
    for (const bool classic : {false, true}) {
        ScratchDir data;
        driver::DriverOptions o;
        o.level = 2;
        o.dataDir = data.str();
        if (classic) o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
        Outcome r = Headless(o, "settle 5\n");
        ASSERT_EQ(r.code, 0) << r.err;
        auto lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["level"], "Level_02");
        EXPECT_EQ(lines[0]["LevelPlayed"], 1);
        EXPECT_EQ(carsIn(lines[0]["cars"]), classic ? classicCars : shippedCars) << (classic ? "classic" : "shipped");
    }
}

TEST(HeadlessRun, LevelStoresItsIndexAndReportsTheEnd) {
    ScratchDir data;
    driver::DriverOptions o;
    o.level = 3;
    o.dataDir = data.str();
    Outcome r = Headless(o, "settle 5\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // No dump in the script: one snapshot of the end.
    auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const auto& d = lines[0];
    EXPECT_EQ(d["prefs"]["TotalLevelPlayer"], 2);
    EXPECT_EQ(d["LevelPlayed"], 2);
    EXPECT_EQ(d["level"], "Level_03");
    EXPECT_EQ(StoredLevel(data.str()), 2);
    // The analytics start-up ran, and the level-start event went beside the saved game.
    EXPECT_EQ(d["log"][0]["text"], "VL >> Firebase Initilized");
    auto events = JsonLines(ReadFile(data / "analytics.jsonl"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "GP_LevelStart_2");
    for (const char* field : {"frame", "gameTime", "realTime", "timeScale", "prefs", "queueSpots", "WaitingCars",
                              "BackingUpWaitingCars", "mainTruck", "upcomingTruck", "trucks", "MatchedChecked",
                              "isTruckMoving", "PointsEarned", "TotalPointsToComplete", "CheckForPopUp", "panels",
                              "log", "analytics", "sounds", "AllCars", "lastSettle"})
        EXPECT_TRUE(d.contains(field)) << field;
    // Every key of the table is listed, stored or not.
    for (const auto& k : PrefKeys::All()) EXPECT_TRUE(d["prefs"].contains(std::string(k.name))) << k.name;
    EXPECT_EQ(d["queueSpots"].size(), 8u);
    EXPECT_EQ(d["queueSpots"][0]["number"], 1);
    EXPECT_EQ(d["queueSpots"][0]["state"], "Available");
    EXPECT_EQ(d["mainTruck"]["name"], "Truck_01");
    EXPECT_TRUE(d["mainTruck"].contains("SmallCarCounter"));
    EXPECT_EQ(d["analytics"], nlohmann::json::array({"GP_LevelStart_2"}));
    EXPECT_EQ(d["sounds"][0], 5);
    EXPECT_EQ(d["lastSettle"]["settled"], true);
}

TEST(HeadlessRun, EachDumpTakesWhatCameSinceThePrevious) {
    ScratchDir data;
    driver::DriverOptions o;
    o.level = 1;
    o.dataDir = data.str();
    o.report = (data / "report.jsonl").string();
    Outcome r = Headless(o, "wait 0.1\ndump\nsettle 5\ndump\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    auto lines = JsonLines(ReadFile(data / "report.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["analytics"].size(), 1u);
    EXPECT_EQ(lines[1]["analytics"].size(), 0u);
    EXPECT_GT(lines[1]["frame"].get<int>(), lines[0]["frame"].get<int>());
    EXPECT_EQ(lines[2]["frame"], lines[1]["frame"]);
    EXPECT_TRUE(lines[2]["log"].empty());
    EXPECT_TRUE(lines[2]["sounds"].empty());
}

TEST(HeadlessRun, LevelFileFromAnywhere) {
    ScratchDir data;
    std::string text = drivertest::ShippedLevel(1);
    // Another name, to see it is this file that is played.
    auto j = nlohmann::json::parse(text);
    j["name"] = "Elsewhere";
    WriteFile(data / "mine.json", j.dump());
    driver::DriverOptions o;
    o.levelFile = (data / "mine.json").string();
    o.dataDir = data.str();
    Outcome r = Headless(o, "settle 3\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "Elsewhere");
}

// A refused level or script stops the run before the saved game is touched.
TEST(HeadlessRun, RefusedInputLeavesTheSaveAlone) {
    struct Case {
        const char* what;
        std::function<void(driver::DriverOptions&, ScratchDir&)> setUp;
        std::string script;
        int code;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {"broken level file",
         [](driver::DriverOptions& o, ScratchDir& d) {
             auto j = nlohmann::json::parse(drivertest::ClassicLevel(2));
             j["cars"][3]["color"] = 11;
             WriteFile(d / "bad.json", j.dump());
             o.levelFile = (d / "bad.json").string();
         },
         "dump\n", 2, {"bad.json: cars[3].color: colour 11 is out of range 0..8"}},
        {"level file that is not there",
         [](driver::DriverOptions& o, ScratchDir& d) { o.levelFile = (d / "gone.json").string(); }, "dump\n", 2,
         {"gone.json", "cannot open"}},
        {"report that cannot be written",
         [](driver::DriverOptions& o, ScratchDir& d) {
             o.level = 1;
             o.report = (d / "no" / "such" / "dir" / "r.jsonl").string();
         },
         "dump\n", 2, {"--report", "cannot be written"}},
        {"bad script line",
         [](driver::DriverOptions& o, ScratchDir&) { o.level = 1; }, "wait 1\nsettle\ntapp Car_01\n", 2,
         {"script.txt:3: unknown command 'tapp'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir data;
        StoreLevel(data.str(), 4);
        driver::DriverOptions o;
        o.dataDir = data.str();
        c.setUp(o, data);
        Outcome r = Headless(o, c.script);
        EXPECT_EQ(r.code, c.code);
        for (const auto& s : c.mustSay) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(StoredLevel(data.str()), 4);
    }
}

TEST(HeadlessRun, UnknownNamesStopTheRunWithTheirLine) {
    struct Case {
        std::string script;
        std::string mustSay;
    };
    const Case cases[] = {
        {"settle 2\ntap Car_99\ndump\n", ":2: tap: no object named 'Car_99'"},
        {"wait 0.5\n\npress NoSuchButton\n", ":3: press: no object named 'NoSuchButton'"},
        {"wait 0.5\npress LevelText\n", ":2: press: object 'LevelText' is not a button"},
        {"wait 0.5\ntap LevelFailed\n", ":2: tap: object 'LevelFailed' is not active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDir data;
        driver::DriverOptions o;
        o.level = 1;
        o.dataDir = data.str();
        Outcome r = Headless(o, c.script);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.mustSay), std::string::npos) << r.err;
        // The state at the failing line is still reported.
        EXPECT_EQ(JsonLines(r.out).size(), 1u);
    }
}

// Settle ends on a paused game too: the failure panel stops game time.
TEST(HeadlessRun, SettleEndsWhenTheGamePauses) {
    ScratchDir data;
    driver::DriverOptions o;
    o.level = 2;
    o.contentDir = drivertest::ClassicContentFor(2);
    o.dataDir = data.str();
    // Five cars that do not fit the red truck fill the queue (a finger needs a moment
    // between taps: a tap answered in the same frame would head for the same spot).
    Outcome r = Headless(o, "settle 5\ntap Car_01\nwait 0.2\ntap Car_02\nwait 0.2\ntap Car_03\nwait 0.2\n"
                            "tap Car_04\nwait 0.2\ntap Car_05\nsettle 60\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = JsonLines(r.out).at(0);
    EXPECT_EQ(d["timeScale"], 0.0);
    EXPECT_EQ(d["lastSettle"]["settled"], true);
    EXPECT_LT(d["lastSettle"]["seconds"].get<double>(), 10.0);
}

// The rest check reads a car again only when it or a parent was changed since its last
// look: each way of moving a car is seen at the next look, and the look after that, with
// nothing changed, finds the lot at rest again.
TEST(HeadlessRun, TheRestCheckSeesACarMovedByEveryWriter) {
    struct Case {
        const char* what;
        std::function<void(eng::Transform& car, eng::Transform& elsewhere)> move;
    };
    const glm::vec3 step{0.25f, 0.0f, 0.0f};
    const std::vector<Case> cases = {
        {"its local position", [&](eng::Transform& t, eng::Transform&) { t.setLocalPosition(t.localPosition() + step); }},
        {"its world position", [&](eng::Transform& t, eng::Transform&) { t.setPosition(t.position() - step); }},
        {"its parent's position",
         [&](eng::Transform& t, eng::Transform&) { t.parent()->setLocalPosition(t.parent()->localPosition() + step); }},
        {"its parent's rotation",
         [](eng::Transform& t, eng::Transform&) {
             t.parent()->setLocalRotation(eng::EulerDegrees({0.0f, 5.0f, 0.0f}) * t.parent()->localRotation());
         }},
        {"its parent's scale",
         [](eng::Transform& t, eng::Transform&) { t.parent()->setLocalScale(t.parent()->localScale() * 1.1f); }},
        {"a new parent, local pose kept", [](eng::Transform& t, eng::Transform& elsewhere) { t.SetParent(&elsewhere, false); }},
        {"the new parent's position",
         [&](eng::Transform&, eng::Transform& elsewhere) { elsewhere.setLocalPosition(elsewhere.localPosition() + step); }},
    };
    auto s = drivertest::OpenLevel(1);
    ASSERT_TRUE(s->Settle().settled);
    eng::EngineScope scope(s->engine());
    eng::GameObject* car = s->engine().Find("Car_01");  // the one the tutorial hand lets move
    ASSERT_TRUE(car && car->transform.parent());
    eng::GameObject* elsewhere = s->engine().CreateObject("Elsewhere");
    elsewhere->transform.setLocalPosition({3.0f, 0.0f, 3.0f});
    scenes::RestWatch rest;
    rest.Busy(s->engine());  // the first look writes the cars down
    for (const Case& c : cases) {
        ASSERT_FALSE(rest.Busy(s->engine())) << c.what;
        c.move(car->transform, elsewhere->transform);
        EXPECT_TRUE(rest.Busy(s->engine())) << c.what;
        EXPECT_FALSE(rest.Busy(s->engine())) << c.what << ": at rest again";
    }
}

// Same options, same script, same saved game: the same report, line for line.
TEST(HeadlessRun, RunsAreRepeatable) {
    const std::string script = "settle 5\ntap Car_01\nwait 0.2\ntap Car_02\nsettle\ndump\n"
                               "tap Car_03\ntap Car_05\ntap Car_10\nsettle\ndump\n";
    std::string first;
    for (int run = 0; run < 2; ++run) {
        ScratchDir data;
        driver::DriverOptions o;
        o.level = 4;
        o.contentDir = drivertest::ClassicContentFor(4);
        o.seed = 42;
        o.dataDir = data.str();
        Outcome r = Headless(o, script);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(JsonLines(r.out).size(), 2u);
        if (run == 0) {
            first = r.out;
        } else {
            EXPECT_EQ(r.out, first);
        }
    }
}

// A settle that runs out while things still move says so.
TEST(HeadlessRun, SettleThatRunsOutIsReported) {
    ScratchDir data;
    driver::DriverOptions o;
    o.level = 1;
    o.dataDir = data.str();
    Outcome r = Headless(o, "settle 0.5\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = JsonLines(r.out).at(0);
    EXPECT_EQ(d["lastSettle"]["settled"], false);  // the trucks are still driving in
    EXPECT_NEAR(d["lastSettle"]["seconds"].get<double>(), 0.5, 1.0 / 60.0);
}

// The binary itself: its exit codes and messages for a bad command line, and a good run.
TEST(HeadlessRun, BinaryExitCodes) {
    ScratchDir dir;
    const std::string exe = std::string(TRUCKLOAD_BINARY_DIR) + "/truckload";
    WriteFile(dir / "s.txt", "settle 2\ndump\n");
    auto run = [&](const std::string& args) {
        std::string cmd = exe + " " + args + " > " + (dir / "out").string() + " 2> " + (dir / "err").string();
        int status = std::system(cmd.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(dir / "out");
        r.err = ReadFile(dir / "err");
        return r;
    };
    Outcome both = run("--headless --level 1 --level-file " + (dir / "s.txt").string());
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
    Outcome zero = run("--headless --level 0");
    EXPECT_EQ(zero.code, 2);
    EXPECT_NE(zero.err.find("--level 0 is out of range"), std::string::npos) << zero.err;
    Outcome badClock = run("--headless --level 1 --clock 2025-13-01T00:00:00");
    EXPECT_EQ(badClock.code, 2);
    EXPECT_NE(badClock.err.find("--clock must be a local date and time YYYY-MM-DDTHH:MM:SS"), std::string::npos)
        << badClock.err;
    Outcome unreadable = run("--headless --level-file " + (dir / "missing.json").string());
    EXPECT_EQ(unreadable.code, 2);
    EXPECT_NE(unreadable.err.find("does not exist"), std::string::npos);
    Outcome good = run("--headless --level 1 --data-dir " + (dir / "data").string() + " --script " + (dir / "s.txt").string());
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(JsonLines(good.out).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.db"));
}

// The binary, twice, on two copies of one saved game: the same report and the same
// analytics file, byte for byte; and a --clock an hour later moves every stamp of the
// run by exactly an hour and nothing else, so the stamps come from the game's clock.
TEST(HeadlessRun, SameRunSameReportAndSameAnalyticsFile) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    const std::string exe = std::string(TRUCKLOAD_BINARY_DIR) + "/truckload";
    auto reportOf = [&](const fs::path& data) { return dir / (data.filename().string() + "-report.jsonl"); };
    auto run = [&](const fs::path& data, const std::string& args) {
        const fs::path err = dir / (data.filename().string() + "-err");
        std::string cmd = exe + " --headless --data-dir " + data.string() + " --report " + reportOf(data).string() +
                          " " + args + " 2> " + err.string();
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
    };
    // a saved game with some play in it, and events of its own run
    WriteFile(dir / "first.txt", "settle 5\ntap Car_01\nsettle\n");
    run(dir / "base", "--level 1 --script " + (dir / "first.txt").string());
    for (const char* copy : {"a", "b", "later"}) fs::copy(dir / "base", dir / copy, fs::copy_options::recursive);

    // the level won about half a minute in
    std::string play = "settle 5\n";
    for (const char* car : {"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06", "Car_07", "Car_08", "Car_09"})
        play += std::string("tap ") + car + "\nsettle\n";
    WriteFile(dir / "play.txt", play + "dump\nwait 1\ndump\n");
    const std::string args = "--level 1 --seed 3 --script " + (dir / "play.txt").string();
    run(dir / "a", args + " --clock 2026-12-24T08:00:00");
    run(dir / "b", args + " --clock 2026-12-24T08:00:00");
    run(dir / "later", args + " --clock 2026-12-24T09:00:00");

    const std::string report = ReadFile(reportOf(dir / "a"));
    ASSERT_EQ(JsonLines(report).size(), 2u);
    EXPECT_EQ(ReadFile(reportOf(dir / "b")), report);
    EXPECT_EQ(ReadFile(reportOf(dir / "later")), report) << "the clock is not in the report";
    const std::string events = ReadFile(dir / "a" / "analytics.jsonl");
    EXPECT_EQ(ReadFile(dir / "b" / "analytics.jsonl"), events);

    const auto before = JsonLines(ReadFile(dir / "base" / "analytics.jsonl"));
    const auto now = JsonLines(events);
    const auto later = JsonLines(ReadFile(dir / "later" / "analytics.jsonl"));
    // the start, the three ad-unit identifier events 14 to 16 s in, the win and the
    // feature progress shown on the win panel
    ASSERT_EQ(now.size(), before.size() + 6) << events;
    ASSERT_EQ(later.size(), now.size());
    const eng::LocalSeconds start = *eng::ParseLocalDateTime("2026-12-24T08:00:00");
    for (std::size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(now[i].dump());
        if (i < before.size()) {
            // the first run's lines, on the default clock, stay as they were
            EXPECT_EQ(now[i], before[i]);
            EXPECT_EQ(later[i], before[i]);
            continue;
        }
        EXPECT_EQ(later[i]["event"], now[i]["event"]);
        EXPECT_EQ(later[i]["t"].get<std::int64_t>(), now[i]["t"].get<std::int64_t>() + 3600);
        EXPECT_GE(now[i]["t"].get<std::int64_t>(), start);
        EXPECT_LE(now[i]["t"].get<std::int64_t>(), start + 40);
    }
    EXPECT_EQ(now[before.size()]["t"].get<std::int64_t>(), start) << "the level starts in the first second";
    EXPECT_EQ(now[now.size() - 2]["event"], "Level_Complete_1");
    EXPECT_EQ(now.back()["event"], "GP_Feature_0");
    EXPECT_GE(now.back()["t"].get<std::int64_t>(), start + 5) << "stamps follow the run's frames";
}

}  // namespace

namespace {

// A level played from elsewhere is read from there for one run only.
TEST(HeadlessRun, RedirectLastsOneEngine) {
    ScratchDir dir;
    WriteFile(dir / "x.json", "{}");
    {
        eng::Engine e;
        eng::Resources::Redirect("AllLevelPrefeb/Level_01", (dir / "x.json").string());
        EXPECT_EQ(eng::Resources::PathFor("AllLevelPrefeb/Level_01"), (dir / "x.json").string());
        auto t = eng::Resources::LoadText("AllLevelPrefeb/Level_01");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text, "{}");
        EXPECT_NE(eng::Resources::PathFor("AllLevelPrefeb/Level_02"), (dir / "x.json").string());
    }
    eng::Engine next;
    EXPECT_NE(eng::Resources::PathFor("AllLevelPrefeb/Level_01"), (dir / "x.json").string());
    EXPECT_TRUE(eng::Resources::LoadText("AllLevelPrefeb/Level_01"));  // the shipped one again
}

}  // namespace

}  // namespace headless_run_test
