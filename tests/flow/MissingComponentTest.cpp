// A component the level scene always builds, found missing where the game reaches for it,
// stops the program and names it, instead of the call quietly doing nothing: a scene
// built wrong is a programmer's mistake, and a silent no-op hides it until a player
// finds the button that does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/Statics.h"
#include "flow/LoadLevel.h"
#include "gameplay/MainTruck.h"
#include "scenes/Widgets.h"
#include "ui/SettingPopup.h"
#include "ui/sound_controller.h"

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
                "the scene has its UiControl \\(UiControl::instance\\)"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
