// Sounds by number under the stored switches, the three switch buttons, the per-frame
// switch handling (pictures, listener, the music that stays audible), and the holders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "ui/BgSoundController.h"
#include "ui/On_off_script.h"
#include "ui/sound_controller.h"

namespace sound_controller_test {

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kMusic = 6;

std::string S(std::string_view k) { return std::string(k); }

class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    // The level scene's sound object: effects by number, the music at kMusic, the
    // settings panel's two switch images.
    void Build() {
        static const char* const kClips[] = {"click", "car_parked", "level_failed", "level_won",
                                              "truck_arrive", "level_start", "music"};
        eng::GameObject* holder = engine.CreateObject("Sounds");
        sc = holder->AddComponent<sound_controller>();
        for (int i = 0; i < 29; ++i) {
            auto* src = engine.CreateObject("sound_" + std::to_string(i), holder)->AddComponent<eng::AudioSource>();
            src->clip = i < 7 ? kClips[i] : "click";
            sc->sounds.push_back(src);
        }
        sc->sound_no = kMusic;
        sc->soundsp = engine.CreateObject("SoundSwitch")->AddComponent<eng::Image>();
        sc->Vibratesp = engine.CreateObject("VibrateSwitch")->AddComponent<eng::Image>();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    eng::AudioSource* Src(int i) { return sc->sounds[static_cast<std::size_t>(i)].get(); }
    std::string Pref(std::string_view k) { return eng::PlayerPrefs::GetString(S(k)); }

    eng::Engine engine;
    sound_controller* sc = nullptr;
};

TEST_F(SoundControllerTest, FirstStartStoresOnForEachEmptySwitchAndKeepsStoredOnes) {
    eng::PlayerPrefs::SetString(S(PrefKeys::vibration_on), "off");
    EXPECT_EQ(sound_controller::instance, sc);
    Steps(1);
    EXPECT_EQ(Pref(PrefKeys::sound_on), "on");
    EXPECT_EQ(Pref(PrefKeys::music_on), "on");
    EXPECT_EQ(Pref(PrefKeys::vibration_on), "off");
    EXPECT_EQ(sc->soundsp->sprite, sc->soundon);
    EXPECT_EQ(sc->Vibratesp->sprite, sc->VibrateOff);
}

// playsound honours the stored switch: on plays from the start, off stops, anything else
// leaves the source as it is.
TEST_F(SoundControllerTest, PlaysoundFollowsTheStoredSwitch) {
    Steps(1);
    struct Case {
        const char* stored;
        bool playingBefore;
        bool playingAfter;
        bool restarted;
    };
    const Case cases[] = {
        {"on", false, true, true},
        {"on", true, true, true},
        {"off", true, false, false},
        {"", true, true, false},
        {"maybe", false, false, false},
    };
    for (const auto& c : cases) {
        eng::AudioSource* s = Src(1);
        if (c.playingBefore) s->Play();
        else s->Stop();
        eng::PlayerPrefs::SetString(S(PrefKeys::sound_on), c.stored);
        auto serial = s->playSerial();
        sc->playsound(1);
        EXPECT_EQ(s->isPlaying(), c.playingAfter) << "stored \"" << c.stored << "\"";
        EXPECT_EQ(s->playSerial() != serial, c.restarted) << "stored \"" << c.stored << "\"";
    }
    EXPECT_EQ(engine.audio().played.back().clip, "car_parked");
}

// Sound off: the effects fall silent through the listener 0.3 s later, the music source
// is started once and stays audible, and effects asked for are stopped, not played.
TEST_F(SoundControllerTest, SoundOffLeavesOnlyTheMusicAudible) {
    Src(kMusic)->Play();
    Steps(1);
    sc->soundclick();
    EXPECT_EQ(Pref(PrefKeys::sound_on), "off");
    EXPECT_FALSE(Src(kMusic)->isPlaying()) << "stopped by the press";
    Steps(1);
    EXPECT_TRUE(Src(kMusic)->isPlaying()) << "started again by the sound-off handling";
    EXPECT_EQ(sc->soundsp->sprite, sc->soundoff);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 1.0f) << "the listener goes quiet only after 0.3 s";
    Steps(18);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 0.0f);

    Src(3)->Play();
    sc->playsound(0);
    EXPECT_FALSE(Src(0)->isPlaying());
    EXPECT_FLOAT_EQ(Src(3)->EffectiveVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Src(kMusic)->EffectiveVolume(), 1.0f);
    eng::AudioListener::setPause(true);
    EXPECT_FLOAT_EQ(Src(kMusic)->EffectiveVolume(), 1.0f) << "the music ignores the listener's pause";
    eng::AudioListener::setPause(false);

    // Music plays once, not once per frame.
    auto serial = Src(kMusic)->playSerial();
    Steps(60);
    EXPECT_EQ(Src(kMusic)->playSerial(), serial);
}

// Switching the sound back on brings the listener back within the frame and the music
// starts again from the top (it used to stay stopped until the next scene).
TEST_F(SoundControllerTest, SoundBackOnRestoresTheListenerAndRestartsTheMusic) {
    Steps(1);
    sc->soundclick();
    Steps(30);
    sc->soundclick();
    EXPECT_EQ(Pref(PrefKeys::sound_on), "on");
    EXPECT_TRUE(Src(kMusic)->isPlaying());
    EXPECT_FALSE(sc->playlmusic);
    Steps(1);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 1.0f);
    EXPECT_EQ(sc->soundsp->sprite, sc->soundon);
    EXPECT_FLOAT_EQ(Src(kMusic)->volume, 1.0f);
}

// A press inside the 0.3 s wait: the wait's end must not silence a switch that is on.
TEST_F(SoundControllerTest, SwitchingBackOnInsideTheWaitKeepsTheListenerOn) {
    Steps(1);
    sc->soundclick();
    Steps(5);
    sc->soundclick();
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        ASSERT_FLOAT_EQ(eng::AudioListener::volume(), 1.0f) << "frame " << engine.time().frameCount;
    }
}

// While paused the switch-off waits for game time, and does not pile up a wait per frame.
TEST_F(SoundControllerTest, SoundOffWhilePausedTakesEffectWhenTimeRunsWithOneWaitPending) {
    Steps(1);
    sc->soundclick();
    engine.setTimeScale(0.0);
    Steps(600);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 1.0f);
    EXPECT_LE(engine.routineCount(), 1u);
    engine.setTimeScale(1.0);
    Steps(19);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 0.0f);
}

TEST_F(SoundControllerTest, SoundButtonAlsoTogglesMusicAndEachButtonAlternates) {
    Steps(1);
    sc->soundclick();
    EXPECT_EQ(Pref(PrefKeys::music_on), "off");
    EXPECT_EQ(sound_controller::son, 2);
    EXPECT_EQ(sound_controller::mus, 2);
    sc->soundclick();
    EXPECT_EQ(Pref(PrefKeys::sound_on), "on");
    EXPECT_EQ(Pref(PrefKeys::music_on), "on");

    sc->Vibrateclick();
    EXPECT_EQ(Pref(PrefKeys::vibration_on), "off");
    Steps(1);
    EXPECT_EQ(sc->Vibratesp->sprite, sc->VibrateOff);
    sc->Vibrateclick();
    EXPECT_EQ(Pref(PrefKeys::vibration_on), "on");
    Steps(1);
    EXPECT_EQ(sc->Vibratesp->sprite, sc->VibrateOn);
}

// A switch stored "off" in an earlier run: the first press of the next run switches it
// on, as the picture the player sees says it would; the button states follow the store.
TEST(SoundControllerRestart, TheFirstPressAfterARestartFlipsTheStoredSwitch) {
    auto run = [](eng::Engine& e, auto&& body) {
        auto* sc = e.CreateObject("Sounds")->AddComponent<sound_controller>();
        for (int i = 0; i < 7; ++i) sc->sounds.push_back(e.CreateObject("s")->AddComponent<eng::AudioSource>());
        e.Step(kDt);
        body(*sc);
    };
    auto prefs = eng::MakeMemoryPrefStore();
    prefs->SetString(S(PrefKeys::vibration_on), "on");
    eng::PrefStore* shared = prefs.get();
    struct Borrowed final : eng::PrefStore {  // the same saved state across two runs
        eng::PrefStore* s;
        explicit Borrowed(eng::PrefStore* p) : s(p) {}
        bool HasKey(const std::string& k) const override { return s->HasKey(k); }
        std::optional<eng::PrefValue> Get(const std::string& k) const override { return s->Get(k); }
        bool Change(const std::function<void(eng::PrefEdit&)>& edit) override { return s->Change(edit); }
        std::map<std::string, eng::PrefValue> All() const override { return s->All(); }
    };
    auto config = [shared] {
        eng::EngineConfig c;
        c.prefs = std::make_unique<Borrowed>(shared);
        return c;
    };
    {
        eng::Engine first(config());
        run(first, [](sound_controller& sc) {
            sc.Vibrateclick();
            sc.soundclick();
        });
        EXPECT_EQ(sound_controller::vib, 2);
    }
    ASSERT_EQ(shared->GetString(S(PrefKeys::vibration_on)), "off");
    ASSERT_EQ(shared->GetString(S(PrefKeys::sound_on)), "off");
    eng::Engine second(config());
    run(second, [shared](sound_controller& sc) {
        sc.Vibrateclick();
        EXPECT_EQ(shared->GetString(S(PrefKeys::vibration_on)), "on") << "one press, not two";
        sc.soundclick();
        EXPECT_EQ(shared->GetString(S(PrefKeys::sound_on)), "on");
        EXPECT_EQ(shared->GetString(S(PrefKeys::music_on)), "on");
        sc.Vibrateclick();
        EXPECT_EQ(shared->GetString(S(PrefKeys::vibration_on)), "off");
    });
}

// A number the scene does not provide is refused with a line that names it.
TEST_F(SoundControllerTest, UnknownSoundNumberIsReportedNotPlayed) {
    Steps(1);
    sc->playsound(40);
    sc->playsound(-1);
    EXPECT_TRUE(engine.log().Contains("sound_controller.playsound: no sound number 40 (the scene gives 29)"));
    EXPECT_TRUE(engine.log().Contains("sound_controller.playsound: no sound number -1 (the scene gives 29)"));

    // A scene without its music source hears about it once, not every frame.
    sc->sound_no = 29;
    Steps(30);
    eng::PlayerPrefs::SetString(S(PrefKeys::sound_on), "off");
    Steps(30);
    int lines = 0;
    for (const auto& l : engine.log().Lines()) lines += l.text == "sound_controller.music: no sound number 29 (the scene gives 29)";
    EXPECT_EQ(lines, 1);
}

TEST(BgSoundControllerTest, FirstHolderIsKeptAndALaterSceneCopyRemovesItself) {
    eng::Engine engine;
    engine.RegisterScene(0, {"first", [](eng::Engine& e) {
                                 eng::GameObject* g = e.CreateObject("BgSound");
                                 auto* bg = g->AddComponent<BgSoundController>();
                                 bg->audioSource = g->AddComponent<eng::AudioSource>();
                             }});
    engine.RegisterScene(1, {"level", [](eng::Engine& e) { e.CreateObject("Level"); }});
    engine.LoadSceneImmediate(0);
    BgSoundController* first = BgSoundController::instance;
    ASSERT_NE(first, nullptr);
    for (int scene : {1, 0, 1}) {
        engine.LoadScene(scene);
        engine.Step(kDt);
        engine.Step(kDt);
        EXPECT_EQ(BgSoundController::instance, first);
        EXPECT_EQ(engine.FindObjectsOfType<BgSoundController>().size(), 1u) << "after loading " << scene;
    }
    EXPECT_NE(first->audioSource.get(), nullptr);
}

class OnOffScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = engine.CreateObject("Panel");
        script = engine.CreateObject("Toggle")->AddComponent<On_off_script>();
        script->On_GameObj = target;
    }
    void TearDown() override { On_off_script::GameplayPaused = nullptr; }
    eng::Engine engine;
    eng::GameObject* target = nullptr;
    On_off_script* script = nullptr;
};

TEST_F(OnOffScriptTest, StartsAsSetAndEachTapFlipsWhatIsShown) {
    for (bool startOn : {false, true}) {
        script->Start_on = startOn;
        script->Start();
        EXPECT_EQ(target->activeSelf(), startOn);
        script->OnTap();
        EXPECT_EQ(target->activeSelf(), !startOn) << "the first tap flips it";
        script->OnTap();
        EXPECT_EQ(target->activeSelf(), startOn);
    }
    // Hidden by something else meanwhile: the next tap shows it.
    target->SetActive(false);
    script->OnTap();
    EXPECT_TRUE(target->activeSelf());
}

TEST_F(OnOffScriptTest, TapsDoNothingWhileGameplayIsPaused) {
    bool paused = true;
    On_off_script::GameplayPaused = [&paused] { return paused; };
    engine.Step(kDt);
    script->OnTap();
    EXPECT_FALSE(target->activeSelf());
    EXPECT_FALSE(script->Chk_obj);
    paused = false;
    script->OnTap();
    EXPECT_TRUE(target->activeSelf());
}

}  // namespace

}  // namespace sound_controller_test
