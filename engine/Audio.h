// The audio model: sources that play a named clip, and the listener. The model says
// what should be heard; the SDL front end makes it audible and the headless driver
// reports it. `playSerial` rises with every Play so a renderer sees restarts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/RecentList.h"

namespace eng {

class AudioSource : public Component {
public:
    std::string clip;  // the sound's name; the front end synthesises each one
    float volume = 1.0f;
    bool mute = false;
    bool loop = false;
    bool playOnAwake = false;
    bool ignoreListenerVolume = false;
    bool ignoreListenerPause = false;

    void Play();
    void Stop();
    void PlayOneShot(const std::string& oneShotClip);
    bool isPlaying() const { return playing_; }
    std::uint64_t playSerial() const { return playSerial_; }
    double startedAt() const { return startedAt_; }
    // Volume as heard, after mute and the listener.
    float EffectiveVolume() const;

    void Start() override;
    void OnDisable() override;

private:
    bool playing_ = false;
    std::uint64_t playSerial_ = 0;
    double startedAt_ = 0.0;
};

struct PlayedSound {
    std::string clip;
    std::string source;  // object name
    std::int64_t frame;
};

class AudioSystem {
public:
    float listenerVolume = 1.0f;
    bool listenerPause = false;
    // The most recent Plays, in order, for the driver's report and the front end; each
    // reader keeps the sequence number it has read up to.
    RecentList<PlayedSound> played;
};

struct AudioListener {
    static float volume();
    static void setVolume(float v);
    static bool pause();
    static void setPause(bool p);
};

}  // namespace eng
