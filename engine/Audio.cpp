/*
 * Records what should be heard and makes no sound itself. Play changes the source's own state and
 * adds to the engine's played list, while PlayOneShot only adds to the list, so isPlaying and
 * playSerial don't show it.
 */
#include "engine/Audio.h"

#include "engine/Engine.h"

namespace eng {

void AudioSource::Play() {
    playing_ = true;
    ++playSerial_;
    Engine& e = Engine::Current();
    startedAt_ = e.time().unscaledTime;
    e.audio().played.push_back(PlayedSound{clip, gameObject()->name, e.time().frameCount});
}

void AudioSource::PlayOneShot(const std::string& oneShotClip) {
    Engine& e = Engine::Current();
    e.audio().played.push_back(PlayedSound{oneShotClip, gameObject()->name, e.time().frameCount});
}

void AudioSource::Stop() { playing_ = false; }

// Start runs once, so a source disabled and enabled again stays silent until Play is called.
void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { playing_ = false; }

float AudioSource::EffectiveVolume() const {
    if (mute) return 0.0f;
    const AudioSystem& a = Engine::Current().audio();
    if (a.listenerPause && !ignoreListenerPause) return 0.0f;
    // With volume 0.5 and listener volume 0.5 this gives 0.25, or 0.5 when the listener is
    // ignored.
    return ignoreListenerVolume ? volume : volume * a.listenerVolume;
}

float AudioListener::volume() { return Engine::Current().audio().listenerVolume; }
void AudioListener::setVolume(float v) { Engine::Current().audio().listenerVolume = v; }
bool AudioListener::pause() { return Engine::Current().audio().listenerPause; }
void AudioListener::setPause(bool p) { Engine::Current().audio().listenerPause = p; }

}  // namespace eng
