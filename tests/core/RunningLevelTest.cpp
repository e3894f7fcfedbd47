// The record of the running level: its facts read as "no level" outside a level scene,
// a writer there changes nothing, and a loader that has been replaced cannot close the
// record of the one that replaced it.
#include <gtest/gtest.h>

#include "core/RunningLevel.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "scenes/Widgets.h"
#include "ui/sound_controller.h"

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
