// Several headless games in one process, as the level solver will run them: each must
// report exactly what it reports when it runs alone, however their frames and taps
// interleave and whenever the other one was opened.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/headless/Driver.h"
#include "core/TaskHandler.h"
#include "engine/EngineLocal.h"
#include "flow/LoadLevel.h"
#include "tests/driver/DriverTestUtil.h"
#include "ui/sound_controller.h"

namespace side_by_side_test {

namespace {

namespace fs = std::filesystem;

const fs::path kScenarios = fs::path(TRUCKLOAD_SOURCE_DIR) / "tests" / "golden" / "scenarios";

// One game playing a recorded scenario a step at a time: one frame of a wait, or one
// whole other command.
class Player {
public:
    explicit Player(const std::string& scenario) : name_(scenario) {
        script_ = driver::ParseScript(drivertest::ReadFile(kScenarios / (scenario + ".txt")));
        expected_ = drivertest::ReadFile(kScenarios / (scenario + ".jsonl"));
        driver::DriverOptions o;
        o.headless = true;
        o.level = std::stoi(scenario.substr(1));
        o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;  // the lots the scenarios were recorded on
        std::string error;
        session_ = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!session_) throw std::runtime_error(error);
    }

    bool done() const { return next_ >= script_.commands.size(); }

    void Advance() {
        const driver::Command& c = script_.commands[next_];
        if (c.kind == driver::CommandKind::Wait) {
            if (framesLeft_ < 0) framesLeft_ = std::max(1LL, static_cast<long long>(std::ceil(c.seconds / (1.0 / 60.0) - 1e-9)));
            session_->Step();
            if (--framesLeft_ > 0) return;
            framesLeft_ = -1;
        } else {
            EXPECT_EQ(session_->Execute(c, &report_), "") << name_ << " line " << c.line;
        }
        ++next_;
    }

    void Check() const {
        EXPECT_TRUE(report_.str() == expected_) << name_ << " reported otherwise beside another game";
    }

private:
    std::string name_;
    driver::Script script_;
    std::string expected_;
    std::unique_ptr<driver::Session> session_;
    std::ostringstream report_;
    std::size_t next_ = 0;
    long long framesLeft_ = -1;
};

struct Pair {
    const char* first;
    const char* second;
    int openSecondAfter;  // steps of the first game before the second is opened
};

class SideBySide : public ::testing::TestWithParam<Pair> {};

TEST_P(SideBySide, EachReportsWhatItReportsAlone) {
    const Pair p = GetParam();
    Player a(p.first);
    for (int i = 0; i < p.openSecondAfter && !a.done(); ++i) a.Advance();
    Player b(p.second);
    while (!a.done() || !b.done()) {
        if (!a.done()) a.Advance();
        if (!b.done()) b.Advance();
    }
    a.Check();
    b.Check();
}

INSTANTIATE_TEST_SUITE_P(
    Games, SideBySide,
    ::testing::Values(
        // two levels whose trucks change and whose queues fill, the second opened mid-game
        Pair{"L2-queue-full-during-truck-change", "L4-truck-change", 3},
        // the same level and seed twice, step for step
        Pair{"L1-win", "L1-win", 0},
        // a VIP truck beside a level that is lost, opened before the first frame
        Pair{"L3-vip-car", "L2-queue-full-at-rest", 0}),
    [](const auto& info) { return "Pair" + std::to_string(info.index); });

// A game that ends leaves the other one playing as before.
TEST(SideBySide, AGameThatEndsLeavesTheOtherAlone) {
    Player a("L5-win");
    {
        Player b("L4-win");
        for (int i = 0; i < 40 && !b.done(); ++i) {
            a.Advance();
            b.Advance();
        }
    }
    while (!a.done()) a.Advance();
    a.Check();
}

// What a game keeps for its whole run (the sound switches, the deferred tasks, the level
// builder its scenes set up) is that game's: a change in one is not seen by the other.
TEST(SideBySide, GamesKeepTheirOwnSwitchesTasksAndLevelBuilder) {
    eng::Engine a, b;
    {
        eng::EngineScope in(a);
        sound_controller::son = 2;
        sound_controller::mus = 2;
        sound_controller::vib = 2;
        TaskHandler::AddTask(1.0f, false, [] {});
        LoadLevel::BuildLevel = [](const level::LevelDef&, eng::GameObject*) -> eng::GameObject* { return nullptr; };
    }
    eng::EngineScope in(b);
    EXPECT_EQ(sound_controller::son.value(), 1);
    EXPECT_EQ(sound_controller::mus.value(), 1);
    EXPECT_EQ(sound_controller::vib.value(), 1);
    EXPECT_TRUE(TaskHandler::tasks->empty());
    EXPECT_FALSE(LoadLevel::BuildLevel.value());
    eng::EngineScope back(a);
    EXPECT_EQ(sound_controller::son.value(), 2) << "the first game keeps its own";
    EXPECT_EQ(TaskHandler::tasks->size(), 1u);
    EXPECT_TRUE(LoadLevel::BuildLevel.value());
}

}  // namespace

}  // namespace side_by_side_test
