// Random play, as a child or a cat would play: seeded taps anywhere on the screen and on
// objects, presses of whatever button is up, keys, waits and scene loads, on every shipped
// level and every scene. The game must never crash or throw, never hang (every action is
// a bounded number of frames), and never leave the time scale at 0 without a panel whose
// button can resume it. A few thousand actions in CI; TRUCKLOAD_MONKEY_ACTIONS=N plays N
// per level and scene instead, and TRUCKLOAD_MONKEY_SEED=K another set of seeds (a long
// run on demand). TRUCKLOAD_MONKEY_TRACE=1 adds what is up to each action of a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "scenes/LevelScene.h"
#include "scenes/MenuScenes.h"
#include "tests/driver/DriverTestUtil.h"

namespace {

constexpr int kShippedLevels = 5;
const int kScenes[] = {scenes::kFirstScene, scenes::kLevelScene, scenes::kMenuScene, scenes::kLevelFromMenuScene,
                       scenes::kSplashScene, scenes::kLoadingScene};

int ActionsEach() {
    if (const char* n = std::getenv("TRUCKLOAD_MONKEY_ACTIONS"); n && std::atoi(n) > 0) return std::atoi(n);
    return 200;
}

bool Pressable(eng::GameObject* g) {
    auto* b = g->GetComponent<eng::Button>();
    return b && g->activeInHierarchy() && b->CanPress();
}

bool HasPressableButton(eng::GameObject* g) {
    if (Pressable(g)) return true;
    for (eng::Transform* c : g->transform.children())
        if (HasPressableButton(c->gameObject())) return true;
    return false;
}

// A paused game needs a way on: a panel that is up and has a button that can be pressed.
bool CanResume(eng::Engine& e) {
    for (eng::GameObject* g : e.AllObjects())
        if (g->CompareTag("Panel") && g->activeInHierarchy() && HasPressableButton(g)) return true;
    return false;
}

class Monkey {
public:
    Monkey(int level, int scene, std::uint32_t seed) : rng_(seed) {
        session_ = drivertest::OpenLevel(level, seed);
        if (scene != scenes::kLevelScene) Do("load " + std::to_string(scene), [&] { Load(scene); });
    }

    // One random action; what it was goes to the trail, for a failure message.
    void Act() {
        eng::Engine& e = session_->engine();
        switch (Pick(10)) {
            case 0: case 1: case 2: {  // a tap anywhere on the canvas
                glm::vec2 p(static_cast<float>(Pick(1080)), static_cast<float>(Pick(2400)));
                Do("tap at " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)), [&] {
                    e.SetPointer(p);
                    e.QueueTap(p);
                    session_->Step();
                });
                break;
            }
            case 3: case 4: {  // a tap on an object that is up (a car, a booth, a button)
                std::vector<eng::GameObject*> up;
                for (eng::GameObject* g : e.AllObjects())
                    if (g->activeInHierarchy() && !g->name.empty()) up.push_back(g);
                if (up.empty()) break;
                std::string name = up[Pick(up.size())]->name;
                Do("tap " + name, [&] { session_->Tap(name); });
                break;
            }
            case 5: case 6: {  // a press of a button that can be pressed now
                std::vector<std::string> buttons;
                for (eng::Button* b : e.FindObjectsOfType<eng::Button>())
                    if (Pressable(b->gameObject())) buttons.push_back(b->gameObject()->name);
                if (buttons.empty()) break;
                std::string name = buttons[Pick(buttons.size())];
                Do("press " + name, [&] { session_->Press(name); });
                break;
            }
            case 7: {  // a key
                static const int kKeys[] = {eng::KeyEscape, eng::KeyReturn, eng::KeyBackspace, 'm', 'b', 'u', 'r', ' '};
                int k = kKeys[Pick(std::size(kKeys))];
                Do("key " + std::to_string(k), [&] { session_->Key(k); });
                break;
            }
            case 8: {  // a wait, mostly short
                double s = Pick(4) == 0 ? 0.5 + static_cast<double>(Pick(25)) / 10.0 : static_cast<double>(Pick(30)) / 60.0;
                Do("wait " + std::to_string(s), [&] { session_->Run(s); });
                break;
            }
            default: {  // now and then another scene, as the menus and the level flow load them
                if (Pick(6) != 0) {
                    Do("settle 3", [&] { session_->Settle(3.0); });
                    break;
                }
                int scene = kScenes[Pick(std::size(kScenes))];
                Do("load " + std::to_string(scene), [&] { Load(scene); });
                break;
            }
        }
    }

    // Empty when all holds after the last action, else what does not.
    std::string Check() {
        eng::Engine& e = session_->engine();
        // A pause with no panel up may still end by itself: a panel on its way in, or a
        // loading screen that counts frames and sets the time scale back as it leaves.
        for (int f = 0; f < 360 && e.time().timeScale == 0.0 && !CanResume(e); ++f) session_->Step();
        if (e.time().timeScale == 0.0 && !CanResume(e)) return "the time scale is stuck at 0 with no panel to resume it" + Scene(e);
        if (!std::isfinite(e.time().time)) return "game time is not finite";
        return {};
    }

        // What is up, for a failure message: the scene, the panels and the buttons that can be pressed.
    static std::string Scene(eng::Engine& e) {
        std::string out = " (scene " + std::to_string(e.activeSceneIndex()) + "; panels up:";
        for (eng::GameObject* g : e.AllObjects())
            if (g->CompareTag("Panel") && g->activeInHierarchy()) out += " " + g->name;
        out += "; buttons that can be pressed:";
        for (eng::Button* b : e.FindObjectsOfType<eng::Button>())
            if (Pressable(b->gameObject())) out += " " + b->gameObject()->name;
        return out + ")";
    }

    bool quit() { return session_->engine().quitRequested; }
    std::string Trail() const {
        std::ostringstream out;
        std::size_t from = trail_.size() > 16 ? trail_.size() - 16 : 0;
        for (std::size_t i = from; i < trail_.size(); ++i) out << "  " << trail_[i] << "\n";
        return out.str();
    }

private:
    // A load as the game's own loaders make it: they all leave at time scale 1. A load by
    // the driver alone would carry a pause into a scene that has no panel for it, also
    // one that the old scene's last timed call makes in the frame of the load.
    void Load(int scene) {
        eng::Engine& e = session_->engine();
        e.setTimeScale(1.0);
        e.LoadScene(scene);
        session_->Step();
        e.setTimeScale(1.0);
    }

    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    template <class F>
    void Do(const std::string& what, F&& f) {
        f();
        eng::Engine& e = session_->engine();
        trail_.push_back(what + "  -> frame " + std::to_string(e.time().frameCount) + ", scene " +
                         std::to_string(e.activeSceneIndex()) + ", time scale " + std::to_string(e.time().timeScale) +
                         (std::getenv("TRUCKLOAD_MONKEY_TRACE") ? Scene(e) : std::string()));
    }

    std::mt19937 rng_;
    std::unique_ptr<driver::Session> session_;
    std::vector<std::string> trail_;
};

struct MonkeyRun {
    int level;
    int scene;
};

class MonkeyPlay : public ::testing::TestWithParam<MonkeyRun> {};

TEST_P(MonkeyPlay, NeverCrashesHangsOrStaysPaused) {
    const MonkeyRun r = GetParam();
    std::uint32_t seed = 1000u * static_cast<std::uint32_t>(r.level) + static_cast<std::uint32_t>(r.scene);
    if (const char* s = std::getenv("TRUCKLOAD_MONKEY_SEED")) seed += 100000u * static_cast<std::uint32_t>(std::atoi(s));
    const int actions = ActionsEach();
    auto monkey = std::make_unique<Monkey>(r.level, r.scene, seed);
    for (int i = 0; i < actions; ++i) {
        ASSERT_NO_THROW(monkey->Act()) << "action " << i << ", the last ones:\n" << monkey->Trail();
        std::string why = monkey->Check();
        ASSERT_EQ(why, "") << "level " << r.level << ", scene " << r.scene << ", seed " << seed << ", action " << i
                           << "; the last actions:\n"
                           << monkey->Trail();
        // The game may quit (the menu's quit button): start it again and play on.
        if (monkey->quit()) monkey = std::make_unique<Monkey>(r.level, r.scene, seed + static_cast<std::uint32_t>(i));
    }
}

std::vector<MonkeyRun> Runs() {
    std::vector<MonkeyRun> out;
    for (int level = 1; level <= kShippedLevels; ++level)
        for (int scene : kScenes) out.push_back({level, scene});
    return out;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevelsAndScenes, MonkeyPlay, ::testing::ValuesIn(Runs()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level) + "_Scene" + std::to_string(info.param.scene); });

// What the monkey found, kept as plain scripts: ways to leave the menu paused for good.
struct PauseCase {
    const char* what;
    std::vector<const char*> presses;  // in the menu scene, after it has settled
};

TEST(MonkeyFound, NoWayThroughTheMenusLeavesItPaused) {
    const PauseCase cases[] = {
        {"the rating's close in the menu", {"SettingsBtn", "RateBtn", "RateCloseBtn"}},
        {"the settings closed under the exit question, then no", {"SettingsBtn", "QuitBtn", "SettingCloseBtn", "ExitNoBtn"}},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = drivertest::OpenLevel(1);
        s->engine().LoadScene(scenes::kMenuScene);
        s->Settle(3.0);
        // The first start shows the privacy panel over the menu; it is answered first.
        if (s->Press("PrivacyOkBtn").empty()) s->Run(0.5);
        for (const char* b : c.presses) {
            ASSERT_EQ(s->Press(b), "") << b;
            s->Run(0.5);
        }
        EXPECT_EQ(s->engine().time().timeScale, 1.0);
        // And play goes on: the play button reaches the loading screen.
        ASSERT_EQ(s->Press("Play_Button"), "");
        s->Run(1.5);
        EXPECT_EQ(s->engine().activeSceneIndex(), scenes::kLoadingScene);
    }
}

}  // namespace
