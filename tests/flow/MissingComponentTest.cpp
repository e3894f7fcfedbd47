// A component the level scene always builds, found missing where the game reaches for it,
// stops the program and names it, instead of the call quietly doing nothing: a scene
// built wrong is a programmer's mistake, and a silent no-op hides it until a player
// finds the button that does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/Statics.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "flow/NeedleReward.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "scenes/Widgets.h"
#include "ui/SettingPopup.h"
#include "ui/sound_controller.h"

namespace missing_component_test {

namespace {

struct Missing {
    const char* what;
    std::function<void(eng::Engine&)> reach;
    const char* says;  // the promise and the component, on standard error
};

class MissingComponent : public ::testing::TestWithParam<Missing> {};

TEST_P(MissingComponent, StopsAndNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            eng::Engine e;
            eng::EngineScope in(e);
            GetParam().reach(e);
        },
        std::string("contract broken: ") + GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    LevelScene, MissingComponent,
    ::testing::Values(
        // The loader reads the lives as it starts: the level scene builds them beside it.
        Missing{"LoaderWithoutLives",
                [](eng::Engine& e) {
                    scenes::BuildSounds(e)->gameObject()->SetActive(true);
                    e.CreateObject("LoadLevel")->AddComponent<LoadLevel>();
                    e.Step(1.0 / 60);
                },
                "the level scene has its lives \\(LifeTimer::instance\\)"},
        // A truck leaving its stop hands the helicopter's input back to the queue.
        Missing{"TruckWithoutQueue",
                [](eng::Engine& e) { e.CreateObject("Truck")->AddComponent<MainTruck>()->CheckingNextStop(); },
                "the level scene has its queue \\(QueueHandling::instance\\)"},
        // The settings sit on the UiControl's object, which asks the exit question.
        Missing{"SettingsWithoutUiControl",
                [](eng::Engine& e) { e.CreateObject("UiControl")->AddComponent<SettingPopup>()->Exit_Btn(); },
                "the scene has its UiControl \\(UiControl::instance\\)"},
        // A car parked on a spot joins the queue's waiting cars: the spot is the queue's.
        Missing{"SpotWithoutQueue",
                [](eng::Engine& e) {
                    e.CreateObject("QueueSpot_1")->AddComponent<QueueSpotChecker>()->MakeSpotFilled(e.CreateObject("Car_01"));
                },
                "the level scene has its queue \\(qh\\)"},
        // The helicopter lights its picks among the level's cars.
        Missing{"HelicopterWithoutCars",
                [](eng::Engine& e) {
                    e.CreateObject("QueueHandling")->AddComponent<QueueHandling>();
                    e.CreateObject("Chopper")->AddComponent<ChopperScript>()->LightPicks();
                },
                "the level has its list of cars \\(lm\\)"},
        // A life for a video goes through the scene's one reward dispatcher.
        Missing{"LivesOfferWithoutDispatcher",
                [](eng::Engine& e) { e.CreateObject("LifeTimer")->AddComponent<LifeTimer>()->CallForIncreaseHeart(); },
                "the level scene has its reward dispatcher \\(Truck_lock_system::instance\\)"},
        // The needle's claim multiplies the level's coins, which the coin counter holds.
        Missing{"ClaimWithoutCoinCounter",
                [](eng::Engine& e) { e.CreateObject("Needle")->AddComponent<NeedleReward>()->StopHandAni(); },
                "the level scene has its coin counter \\(CoinAnimation::Instance\\)"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

}  // namespace missing_component_test
