#include "ui/sound_controller.h"

#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"

eng::SceneInstance<sound_controller> sound_controller::instance;

namespace {

constexpr float kSoundOffDelay = 0.3f;

std::string Read(std::string_view key) { return eng::PlayerPrefs::GetString(std::string(key)); }
void Write(std::string_view key, std::string_view value) {
    eng::PlayerPrefs::SetString(std::string(key), std::string(value));
}

}  // namespace

void sound_controller::Awake() {
    instance = this;
}

// Deactivation ends the sound-off wait; the next frame with sound off starts a new one.
void sound_controller::OnDisable() { offPending_ = false; }

void sound_controller::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void sound_controller::Start() {
    for (std::string_view key : {PrefKeys::sound_on, PrefKeys::music_on, PrefKeys::vibration_on})
        if (Read(key).empty()) Write(key, PrefKeys::kOn);
}

eng::AudioSource* sound_controller::Source(int index, const char* what) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sounds.size()) {
        eng::Debug::LogError(std::string("sound_controller.") + what + ": no sound number " + std::to_string(index) +
                             " (the scene gives " + std::to_string(sounds.size()) + ")");
        return nullptr;
    }
    eng::AudioSource* s = sounds[static_cast<std::size_t>(index)].get();
    if (!s)
        eng::Debug::LogError(std::string("sound_controller.") + what + ": sound number " + std::to_string(index) +
                             " has no source");
    return s;
}

void sound_controller::playsound(int index) {
    const std::string on = Read(PrefKeys::sound_on);
    if (on == PrefKeys::kOn) {
        if (auto* s = Source(index, "playsound")) s->Play();
    } else if (on == PrefKeys::kOff) {
        if (auto* s = Source(index, "playsound")) s->Stop();
    }
}

void sound_controller::stopsound(int index) {
    if (auto* s = Source(index, "stopsound")) s->Stop();
}

void sound_controller::stopallsounds(int index) {
    if (auto* s = Source(index, "stopallsounds")) s->mute = true;
}

void sound_controller::playallsounds(int index) {
    if (auto* s = Source(index, "playallsounds")) s->mute = false;
}

// The music is looked up every frame: a scene without it is reported once, not each frame.
eng::AudioSource* sound_controller::Music() {
    const bool known = sound_no >= 0 && static_cast<std::size_t>(sound_no) < sounds.size() &&
                       sounds[static_cast<std::size_t>(sound_no)].get();
    if (known) return sounds[static_cast<std::size_t>(sound_no)].get();
    if (!musicMissingReported_) {
        musicMissingReported_ = true;
        Source(sound_no, "music");
    }
    return nullptr;
}

void sound_controller::KeepMusicAudible() {
    if (auto* m = Music()) {
        m->ignoreListenerPause = true;
        m->ignoreListenerVolume = true;
    }
}

void sound_controller::Update() {
    const std::string on = Read(PrefKeys::sound_on);
    if (on == PrefKeys::kOn) {
        if (offPending_) {
            // Switched back on inside the wait: its end must not silence the listener again.
            StopCoroutine("delay");
            offPending_ = false;
        }
        if (auto* img = soundsp.get()) img->sprite = soundon;
        eng::AudioListener::setVolume(1.0f);
        KeepMusicAudible();
        if (auto* m = Music()) m->volume = 1.0f;
    } else if (on == PrefKeys::kOff) {
        // One wait at a time: a new routine every frame would pile up without end while
        // the game is paused, all to do the same thing once time runs again.
        if (!offPending_) {
            offPending_ = true;
            StartCoroutine("delay", delay());
        }
    }

    const std::string vibe = Read(PrefKeys::vibration_on);
    if (auto* img = Vibratesp.get()) {
        if (vibe == PrefKeys::kOn) img->sprite = VibrateOn;
        else if (vibe == PrefKeys::kOff) img->sprite = VibrateOff;
    }
}

eng::Routine sound_controller::delay() {
    if (auto* img = soundsp.get()) img->sprite = soundoff;
    if (!playlmusic) {
        if (auto* m = Music()) m->Play();
        playlmusic = true;
    }
    co_await eng::WaitForSeconds{kSoundOffDelay};
    offPending_ = false;
    eng::AudioListener::setVolume(0.0f);
    KeepMusicAudible();
}

// Each switch button flips what the player sees, which is what is stored: a switch left
// off in an earlier run is switched on by its first press, not stored "off" once more.
// The run's button states follow the stored switch, so they never disagree with it.
namespace {
int StateOf(std::string_view key) { return Read(key) == PrefKeys::kOff ? 2 : 1; }
}  // namespace

void sound_controller::soundclick() {
    son = StateOf(PrefKeys::sound_on);
    mus = son.value();
    if (son == 1) {
        Write(PrefKeys::sound_on, PrefKeys::kOff);
        playsound(sound_no);  // reads "off": the music stops until the sound-off handling restarts it
        KeepMusicAudible();
        son = 2;
    } else if (son == 2) {
        playlmusic = false;
        // Switched on first, so the music starts again from the top instead of falling
        // silent for the rest of the scene.
        Write(PrefKeys::sound_on, PrefKeys::kOn);
        playsound(sound_no);
        KeepMusicAudible();
        son = 1;
    }
    musicclick();
}

void sound_controller::musicclick() {
    if (mus == 1) {
        Write(PrefKeys::music_on, PrefKeys::kOff);
        KeepMusicAudible();
        mus = 2;
    } else if (mus == 2) {
        KeepMusicAudible();
        Write(PrefKeys::music_on, PrefKeys::kOn);
        mus = 1;
    }
}

void sound_controller::Vibrateclick() {
    vib = StateOf(PrefKeys::vibration_on);
    if (vib == 1) {
        Write(PrefKeys::vibration_on, PrefKeys::kOff);
        vib = 2;
    } else if (vib == 2) {
        Write(PrefKeys::vibration_on, PrefKeys::kOn);
        vib = 1;
    }
}
