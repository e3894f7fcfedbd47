// The record of the running level: its facts read as "no level" outside a level scene,
// a writer there changes nothing, and a loader that has been replaced cannot close the
// record of the one that replaced it.
#include <gtest/gtest.h>

#include <vector>

#include "core/RunningLevel.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "scenes/Widgets.h"
#include "ui/sound_controller.h"

namespace running_level_test {

namespace {

TEST(RunningLevel, APopupIsUpOnlyWhileALevelIsOpen) {
    eng::Engine e;
    eng::EngineScope in(e);
    RunningLevel& level = RunningLevel::Get();
    int loader = 0, next = 0;

    level.SetPopupUp(true);
    EXPECT_FALSE(level.popupUp()) << "no level scene: nothing to put a panel over";

    level.Open(&loader);
    EXPECT_FALSE(level.popupUp());
    level.SetPopupUp(true);
    EXPECT_TRUE(level.popupUp());

    // The next scene's loader wakes before the old one is gone: the old close is stale.
    level.Open(&next);
    EXPECT_FALSE(level.popupUp()) << "a new level starts with no panel up";
    level.SetPopupUp(true);
    level.Close(&loader);
    EXPECT_TRUE(level.open());
    EXPECT_TRUE(level.popupUp());

    level.Close(&next);
    EXPECT_FALSE(level.open());
    EXPECT_FALSE(level.popupUp());
}

TEST(RunningLevel, EachFactReadsAsNoLevelOutsideOneAndStartsOverWithTheNext) {
    eng::Engine e;
    eng::EngineScope in(e);
    RunningLevel& level = RunningLevel::Get();
    auto writeAll = [&] {
        level.SetLevelPlayed(7);
        level.SetTutorial(true);
        level.SetKeptPlaying(true);
        level.SetOutcome(LevelOutcome::Failed);
    };
    auto expectNoLevel = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(level.levelPlayed(), 0);
        EXPECT_FALSE(level.tutorial());
        EXPECT_FALSE(level.keptPlaying());
        EXPECT_EQ(level.outcome(), LevelOutcome::Playing);
    };
    int loader = 0, next = 0;
    writeAll();
    expectNoLevel("written with no level open");

    level.Open(&loader);
    writeAll();
    EXPECT_EQ(level.levelPlayed(), 7);
    EXPECT_TRUE(level.tutorial());
    EXPECT_TRUE(level.keptPlaying());
    EXPECT_EQ(level.outcome(), LevelOutcome::Failed);

    level.Open(&next);
    expectNoLevel("the next level's loader woke");
    writeAll();
    level.Close(&loader);
    EXPECT_EQ(level.levelPlayed(), 7) << "a stale close leaves the new level's facts";
    level.Close(&next);
    expectNoLevel("closed");
}

TEST(RunningLevel, AnOutcomeShowsTheLoadersPanelEachTimeAndPlayingShowsNone) {
    eng::Engine e;
    eng::EngineScope in(e);
    RunningLevel& level = RunningLevel::Get();
    std::vector<LevelOutcome> shown;
    int loader = 0;
    level.Open(&loader, [&](LevelOutcome o) { shown.push_back(o); });
    level.SetOutcome(LevelOutcome::Failed);
    level.SetOutcome(LevelOutcome::Playing);  // kept playing
    level.SetOutcome(LevelOutcome::Won);
    level.SetOutcome(LevelOutcome::Won);
    EXPECT_EQ(shown, (std::vector<LevelOutcome>{LevelOutcome::Failed, LevelOutcome::Won, LevelOutcome::Won}));
    level.Close(&loader);
    level.Open(&loader);  // a loader with no panel: the outcome is kept, nothing is shown
    level.SetOutcome(LevelOutcome::Won);
    EXPECT_EQ(level.outcome(), LevelOutcome::Won);
    EXPECT_EQ(shown.size(), 3u) << "the closed level's panel is not called";
}

TEST(RunningLevel, TheLevelLoaderOpensItAndItsEndClosesIt) {
    eng::Engine e;
    eng::EngineScope in(e);
    // A loader never plays without the sounds and the lives beside it.
    scenes::BuildSounds(e)->gameObject()->SetActive(true);
    e.CreateObject("LifeTimer")->AddComponent<LifeTimer>();
    eng::GameObject* obj = e.CreateObject("LoadLevel");
    LoadLevel* loader = obj->AddComponent<LoadLevel>();
    EXPECT_TRUE(RunningLevel::Get().open());
    RunningLevel::Get().SetPopupUp(true);
    EXPECT_TRUE(loader->CheckForPopUp());
    eng::Destroy(obj);
    e.Step(1.0 / 60.0);
    EXPECT_FALSE(RunningLevel::Get().open());
    EXPECT_FALSE(RunningLevel::Get().popupUp()) << "a panel of a level that has gone is not up";
}

TEST(RunningLevel, GamesSideBySideKeepTheirOwn) {
    eng::Engine a, b;
    int loader = 0;
    {
        eng::EngineScope in(a);
        RunningLevel::Get().Open(&loader);
        RunningLevel::Get().SetPopupUp(true);
    }
    eng::EngineScope in(b);
    EXPECT_FALSE(RunningLevel::Get().open());
    EXPECT_FALSE(RunningLevel::Get().popupUp());
}

}  // namespace

}  // namespace running_level_test
