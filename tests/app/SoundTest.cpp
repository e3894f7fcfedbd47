// The audio model made audible: what the front end tells the mixer as the model changes,
// checked against a recording output, and the synthesised clips themselves.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/Effects.h"
#include "gameplay/Unit.h"
#include "app/sdl/Sound.h"
#include "engine/Audio.h"
#include "engine/Engine.h"

namespace sound_test {

namespace {

// Plays sounds through the model and checks what reaches the output. A test changes audio sources,
// a frame steps the engine, and the bridge then turns the new state into calls on a recording
// output that hands out channel numbers and keeps each channel's clip, loop, volume and pause. A
// recorded sound never ends by itself: it stays busy until it is halted or a test clears the flag.
// The later tests skip the bridge and check name lookup, the raw samples and the real mixer under
// SDL's driver setting.
struct Recorder : app::AudioOut {
    struct Channel {
        app::Clip clip;
        bool loop = false;
        bool busy = true;
        bool paused = false;
        float volume = 1.0f;
    };
    std::map<int, Channel> channels;
    std::vector<app::Clip> plays;
    int halts = 0;
    // The lowest number not yet handed out, so every idle channel that Play can reuse lies below
    // it.
    int next = 0;
    int Play(app::Clip c, bool loop) override {
        // Like the mixer: a finished channel is handed out again first.
        int ch = next;
        // The map runs in key order, so the lowest idle channel wins. With 0 busy, 1 idle and next
        // at 2, the sound gets 1 and next stays 2.
        for (auto& [k, v] : channels)
            if (!v.busy) {
                ch = k;
                break;
            }
        if (ch == next) ++next;
        // The whole record is replaced, so a reused channel starts at full volume and not paused,
        // whatever its last sound left behind.
        channels[ch] = Channel{c, loop};
        plays.push_back(c);
        return ch;
    }
    void Halt(int ch) override {
        ++halts;
        channels[ch].busy = false;
    }
    // The number must come from Play: operator[] would make a record for an unknown one, and a new
    // record counts as busy.
    void SetVolume(int ch, float v) override { channels[ch].volume = v; }
    void SetPaused(int ch, bool p) override { channels[ch].paused = p; }
    // The count comes first because at() throws for a channel that was never handed out.
    bool Busy(int ch) const override { return channels.count(ch) && channels.at(ch).busy; }
};

// GoogleTest builds a new fixture for each test, so channel numbers start from 0 every time. The
// bridge is given the recorder, which therefore has to be declared before it: members are built in
// order and destroyed in reverse.
class SoundFollowing : public ::testing::Test {
protected:
    eng::Engine engine;
    Recorder out;
    app::SoundBridge bridge{out};

    eng::AudioSource* Source(const std::string& name, const std::string& clip) {
        auto* s = engine.CreateObject(name)->AddComponent<eng::AudioSource>();
        s->clip = clip;
        return s;
    }
    // The step comes before the update, so the bridge sees the model as this frame left it.
    // Changes made by a test reach the recorder only through this call.
    void Frame() {
        engine.Step(1.0 / 60.0);
        bridge.Update(engine);
    }
};

TEST_F(SoundFollowing, EachPlayStartsItsClipOnceAndAStopSilencesIt) {
    eng::AudioSource* s = Source("Sound_1", "parked");
    // A frame before any Play shows that naming a clip is not enough to start it.
    Frame();
    EXPECT_TRUE(out.plays.empty());
    s->Play();
    Frame();
    Frame();
    ASSERT_EQ(out.plays.size(), 1u) << "one Play is heard once, not every frame";
    EXPECT_EQ(out.plays[0], app::Clip::Parked);
    s->Play();  // played again from the start: a new voice
    Frame();
    EXPECT_EQ(out.plays.size(), 2u);
    s->Stop();
    Frame();
    // Zero covers both plays: neither the first voice nor the second may outlive the Stop.
    EXPECT_EQ(bridge.channelsInUse(), 0u);
}

TEST_F(SoundFollowing, VolumeFollowsMuteTheListenerAndTheIgnoreSwitch) {
    struct Case {
        const char* what;
        float volume;
        bool mute;
        float listener;
        bool ignoreVolume;
        // Volume times listener volume, as in 0.8 x 0.5 = 0.4. A source that ignores the listener
        // keeps its own volume, and mute gives zero in either case.
        float heard;
    } cases[] = {
        {"plain", 0.8f, false, 1.0f, false, 0.8f},
        {"muted", 0.8f, true, 1.0f, false, 0.0f},
        {"listener at half", 0.8f, false, 0.5f, false, 0.4f},
        {"listener off", 1.0f, false, 0.0f, false, 0.0f},
        {"music ignores the listener", 1.0f, false, 0.0f, true, 1.0f},
        {"muted music stays muted", 1.0f, true, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        eng::AudioSource* s = Source(c.what, "bg_music");
        s->volume = c.volume;
        s->mute = c.mute;
        s->ignoreListenerVolume = c.ignoreVolume;
        s->loop = true;
        engine.audio().listenerVolume = c.listener;
        s->Play();
        Frame();
        ASSERT_FALSE(out.plays.empty());
        int ch = -1;
        // Each round ends with a Stop and a frame, so the only busy channel here is the one this
        // case started.
        for (auto& [k, v] : out.channels)
            if (v.busy) ch = k;
        ASSERT_GE(ch, 0) << c.what;
        EXPECT_TRUE(out.channels[ch].loop) << c.what;
        EXPECT_NEAR(out.channels[ch].volume, c.heard, 1e-5) << c.what;
        // A change while playing is heard in the next frame.
        engine.audio().listenerVolume = 1.0f;
        s->mute = false;
        Frame();
        // With the listener at 1 and mute off, every case comes back to its source's own volume,
        // on the same channel and without a new Play.
        EXPECT_NEAR(out.channels[ch].volume, c.volume, 1e-5) << c.what;
        s->Stop();
        Frame();
    }
}

TEST_F(SoundFollowing, TheListenerPausesAllButTheSourcesThatIgnoreIt) {
    eng::AudioSource* effect = Source("Effect", "truck");
    eng::AudioSource* music = Source("Music", "music");
    music->loop = true;
    music->ignoreListenerPause = true;
    effect->Play();
    music->Play();
    Frame();
    ASSERT_EQ(out.plays.size(), 2u);
    engine.audio().listenerPause = true;
    Frame();
    // Channel 0 is the effect and 1 the music, because the recorder numbers new sounds in the
    // order they are started.
    EXPECT_TRUE(out.channels[0].paused);
    EXPECT_FALSE(out.channels[1].paused);
    engine.audio().listenerPause = false;
    Frame();
    EXPECT_FALSE(out.channels[0].paused);
}

TEST_F(SoundFollowing, ADestroyedOrDeactivatedSourceFallsSilent) {
    eng::AudioSource* a = Source("A", "music");
    eng::AudioSource* b = Source("B", "music");
    a->loop = b->loop = true;
    a->Play();
    b->Play();
    Frame();
    ASSERT_EQ(bridge.channelsInUse(), 2u);
    engine.Destroy(a->gameObject());
    b->gameObject()->SetActive(false);
    Frame();
    EXPECT_EQ(bridge.channelsInUse(), 0u);
    // Only Halt clears this flag here, so the bridge must have stopped the sound itself and not
    // merely forgotten the channel.
    EXPECT_FALSE(out.channels[0].busy);
    EXPECT_FALSE(out.channels[1].busy);
}

TEST_F(SoundFollowing, OneShotsAreHeardAndAReusedChannelIsNotStoppedByItsOldOwner) {
    eng::AudioSource* s = Source("Clicker", "click");
    s->PlayOneShot("won");
    Frame();
    ASSERT_EQ(out.plays.size(), 1u);
    // The one-shot's own name decides the clip; the source's "click" is not played.
    EXPECT_EQ(out.plays[0], app::Clip::Won);
    // The one-shot ends; its channel goes to a new sound, which the bridge must not cut.
    out.channels[0].busy = false;
    eng::AudioSource* music = Source("Music", "music");
    music->loop = true;
    music->Play();
    Frame();
    // A second frame gives a late halt meant for the ended one-shot the chance to show itself.
    Frame();
    EXPECT_TRUE(out.channels[0].busy);
    // This also proves the reuse: on a fresh channel the music would be number 1, and 0 would
    // still hold the one-shot's clip.
    EXPECT_EQ(out.channels[0].clip, app::Clip::Music);
}

// A clip is named by the scene's data, exactly: a name that merely contains a word of a
// sound is not that sound.
// A car that cannot move knocks once per wrong move, at the listener's volume: with the
// sound switched off (the listener silenced) or the listener paused, nothing is heard.
TEST_F(SoundFollowing, AWrongMoveKnocksOnceAndFollowsTheSoundSwitch) {
    eng::GameObject* car = engine.CreateObject("Car_01");
    car->AddComponent<Unit>();
    auto* clip = car->AddComponent<eng::Animation>();
    clip->clips = {"CarWrongAni", "CarMoveAni"};
    // Counts over the whole recording, so the expected numbers are running totals.
    auto knocks = [&] { return std::count(out.plays.begin(), out.plays.end(), app::Clip::Blocked); };
    Frame();
    clip->Play("CarWrongAni");
    Frame();
    Frame();
    EXPECT_EQ(knocks(), 1) << "one knock for one wrong move";
    clip->Play("CarMoveAni");
    Frame();
    EXPECT_EQ(knocks(), 1) << "another clip is no wrong move";
    engine.audio().listenerVolume = 0.0f;  // what switching the sound off ends in
    clip->Play("CarWrongAni");
    Frame();
    EXPECT_EQ(knocks(), 1) << "silent with the sound off";
    engine.audio().listenerVolume = 0.5f;
    engine.audio().listenerPause = true;
    clip->Play("CarWrongAni");
    Frame();
    EXPECT_EQ(knocks(), 1) << "held while the listener is paused";
    engine.audio().listenerPause = false;
    clip->Play("CarWrongAni");
    Frame();
    // Exactly two: the knocks suppressed while silenced and while paused were dropped, not saved
    // up for later.
    ASSERT_EQ(knocks(), 2);
    // No channel has gone idle in this test, so the newest sound's channel is the number of plays
    // less one: 2 plays, channel 1.
    EXPECT_FLOAT_EQ(out.channels[static_cast<int>(out.plays.size()) - 1].volume, 0.5f);
}

TEST(SoundClips, CueNamesFindTheirEffect) {
    struct Case {
        const char* name;
        app::Clip clip;
    } cases[] = {
        {"click", app::Clip::Click},      {"parked", app::Clip::Parked},     {"failed", app::Clip::Failed},
        {"won", app::Clip::Won},          {"truck", app::Clip::TruckArrives}, {"start", app::Clip::LevelStart},
        {"music", app::Clip::Music},      {"whoosh", app::Clip::Whoosh},      {"something else", app::Clip::Blip},
        {"BgMusic", app::Clip::Blip},     {"truck_arrives", app::Clip::Blip}, {"Click", app::Clip::Blip},
    };
    // A name without an entry still gets a clip, the blip; "Click" lands there by its capital
    // letter alone.
    for (const Case& c : cases) EXPECT_EQ(app::ClipFor(c.name), c.clip) << c.name;
}

TEST(SoundClips, EverySynthesisedClipIsAudibleUnclippedAndEndsQuietly) {
    for (app::Clip c : {app::Clip::Click, app::Clip::Parked, app::Clip::Failed, app::Clip::Won, app::Clip::TruckArrives,
                        app::Clip::LevelStart, app::Clip::Music, app::Clip::Whoosh, app::Clip::Blip, app::Clip::Blocked}) {
        for (int rate : {22050, 44100, 48000}) {
            std::vector<float> s = app::Synthesize(c, rate);
            // Longer than a fiftieth of a second, 441 samples at 22050. It is an ASSERT because
            // the mean and the last sample below need a clip that is not empty.
            ASSERT_GT(s.size(), static_cast<std::size_t>(rate / 50)) << app::ClipName(c);
            float peak = 0, sum = 0;
            for (float v : s) {
                // Checked before the peak is taken, since std::max(peak, NaN) returns peak and
                // would hide a bad sample.
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, std::abs(v));
                sum += v * v;
            }
            EXPECT_GT(peak, 0.1f) << app::ClipName(c);
            EXPECT_LE(peak, 1.0f) << app::ClipName(c);
            // The root mean square: a single loud spike could pass the peak check, but not a clip
            // that is otherwise nearly silent.
            EXPECT_GT(std::sqrt(sum / static_cast<float>(s.size())), 0.005f) << app::ClipName(c);
            // No click at the end; the music loop also starts where it ends.
            EXPECT_LT(std::abs(s.back()), 0.02f) << app::ClipName(c) << " at " << rate;
            if (c == app::Clip::Music) {
                EXPECT_LT(std::abs(s.front()), 0.02f);
            }
        }
    }
    // Samples divided by rate give seconds: 8 s at 44100 is 352,800 samples, give or take 441.
    EXPECT_NEAR(static_cast<double>(app::Synthesize(app::Clip::Music, 44100).size()) / 44100.0, 8.0, 0.01);
}

TEST(SoundDevice, NoDeviceMeansSilenceNotAStopAndTheDummyDevicePlays) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(app::MixerOut::Open(), nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        std::unique_ptr<app::MixerOut> m = app::MixerOut::Open();
        ASSERT_NE(m, nullptr);
        // Looped, so the clip cannot run out before Busy is asked.
        int ch = m->Play(app::Clip::Music, true);
        ASSERT_GE(ch, 0);
        EXPECT_TRUE(m->Busy(ch));
        m->SetVolume(ch, 0.5f);
        m->SetPaused(ch, true);
        m->SetPaused(ch, false);
        m->Halt(ch);
        EXPECT_FALSE(m->Busy(ch));
    }
    // Tests the pointer, not the text, so a variable that was set but empty is put back as empty
    // and one that was unset is removed again.
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

}  // namespace sound_test
#endif
