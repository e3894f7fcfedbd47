// Random play, as a child or a cat would play: seeded taps anywhere on the screen and on
// objects, presses of whatever button is up and of the two ability buttons, keys, waits
// and scene loads, on the shipped levels and every scene. The game must never crash or
// throw, never hang (every action is a bounded number of frames), never leave the time
// scale at 0 without a panel whose button can resume it, and never keep the helicopter
// armed with no car lit to pick. Each run plays a few of the 64 levels, chosen by the seed
// (TRUCKLOAD_MONKEY_SEED=K, by default the day's number, so that runs on different days
// cover the others); TRUCKLOAD_MONKEY_LEVELS=all plays every level. A few thousand actions
// in CI; TRUCKLOAD_MONKEY_ACTIONS=N plays N per level and scene instead (a long run on
// demand). TRUCKLOAD_MONKEY_TRACE=1 adds what is up to each action of a failure.
#include <gtest/gtest.h>

#include <chrono>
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
#include "gameplay/ChopperScript.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "scenes/LevelScene.h"
#include "scenes/MenuScenes.h"
#include "tests/driver/DriverTestUtil.h"

namespace monkey_test {

namespace {

constexpr int kShippedLevels = 64;
// Levels played by a run, unless every level is asked for.
constexpr int kLevelsPerRun = 5;

std::uint32_t RunSeed() {
    if (const char* s = std::getenv("TRUCKLOAD_MONKEY_SEED")) return static_cast<std::uint32_t>(std::atoi(s));
    using Days = std::chrono::duration<long, std::ratio<86400>>;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<Days>(std::chrono::system_clock::now().time_since_epoch()).count());
}

bool AllLevels() {
    const char* s = std::getenv("TRUCKLOAD_MONKEY_LEVELS");
    return s && std::string(s) == "all";
}

// The levels slot `slot` plays: one of this run's five, chosen by the seed so that
// consecutive seeds walk through all 64; or, for every level, each fifth of them.
std::vector<int> LevelsOf(int slot, std::uint32_t seed) {
    std::vector<int> out;
    if (AllLevels()) {
        for (int level = slot + 1; level <= kShippedLevels; level += kLevelsPerRun) out.push_back(level);
    } else {
        out.push_back(static_cast<int>((seed * kLevelsPerRun + static_cast<std::uint32_t>(slot)) % kShippedLevels) + 1);
    }
    return out;
}

// A shipped level from content/levels, at its own index.
std::unique_ptr<driver::Session> OpenShipped(int level, std::uint32_t seed) {
    driver::DriverOptions o;
    o.headless = true;
    o.level = level;
    o.seed = seed;
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}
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
        session_ = OpenShipped(level, seed);
        if (scene != scenes::kLevelScene) Do("load " + std::to_string(scene), [&] { Load(scene); });
    }

    // One random action; what it was goes to the trail, for a failure message.
    void Act() {
        eng::Engine& e = session_->engine();
        switch (Pick(11)) {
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
            case 10: {  // an ability button, whether or not it can be pressed now
                const char* name = Pick(2) ? "HelicopterBtn" : "TileBtn";
                if (!e.Find(name)) break;
                Do(std::string("press ") + name, [&] { session_->Press(name); });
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
        // Armed for a pick, the helicopter has a lit car to pick, or calls the pick off
        // within a frame: otherwise every tap would be ignored for good.
        for (int f = 0; f < 2 && ArmedWithNothingLit(); ++f) session_->Step();
        if (ArmedWithNothingLit()) return "the helicopter is armed with no car lit to pick" + Scene(e);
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

    bool ArmedWithNothingLit() {
        eng::EngineScope scope(session_->engine());
        QueueHandling* q = QueueHandling::instance;
        ChopperScript* chopper = ChopperScript::instance;
        CurrentLevelManager* lm = CurrentLevelManager::instance;
        if (!q || !chopper || !lm || !q->HelicopterMode || !chopper->AnimationWorking || chopper->flying()) return false;
        for (const auto& ref : lm->AllCars())
            if (Unit* u = ref.get() ? ref.get()->GetComponent<Unit>() : nullptr; u && u->ChopperWork) return false;
        return true;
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
    int slot;  // which of the run's levels
    int scene;
};

class MonkeyPlay : public ::testing::TestWithParam<MonkeyRun> {};

TEST_P(MonkeyPlay, NeverCrashesHangsOrStaysPaused) {
    const MonkeyRun r = GetParam();
    const std::uint32_t runSeed = RunSeed();
    const int actions = ActionsEach();
    for (int level : LevelsOf(r.slot, runSeed)) {
        SCOPED_TRACE("level " + std::to_string(level) + " (TRUCKLOAD_MONKEY_SEED=" + std::to_string(runSeed) + ")");
        std::uint32_t seed = 1000u * static_cast<std::uint32_t>(level) + static_cast<std::uint32_t>(r.scene) + 100000u * runSeed;
        auto monkey = std::make_unique<Monkey>(level, r.scene, seed);
        for (int i = 0; i < actions; ++i) {
            ASSERT_NO_THROW(monkey->Act()) << "action " << i << ", the last ones:\n" << monkey->Trail();
            std::string why = monkey->Check();
            ASSERT_EQ(why, "") << "level " << level << ", scene " << r.scene << ", seed " << seed << ", action " << i
                               << "; the last actions:\n"
                               << monkey->Trail();
            // The game may quit (the menu's quit button): start it again and play on.
            if (monkey->quit()) monkey = std::make_unique<Monkey>(level, r.scene, seed + static_cast<std::uint32_t>(i));
        }
    }
}

std::vector<MonkeyRun> Runs() {
    std::vector<MonkeyRun> out;
    for (int slot = 0; slot < kLevelsPerRun; ++slot)
        for (int scene : kScenes) out.push_back({slot, scene});
    return out;
}

// The names stay the same from run to run (the test list is read once, at build time);
// which level each slot plays is in the trace of a failure.
INSTANTIATE_TEST_SUITE_P(ShippedLevelsAndScenes, MonkeyPlay, ::testing::ValuesIn(Runs()),
                         [](const auto& info) { return "Slot" + std::to_string(info.param.slot) + "_Scene" + std::to_string(info.param.scene); });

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

}  // namespace monkey_test
