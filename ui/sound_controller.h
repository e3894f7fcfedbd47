// All sound effects go through here, by number, under the player's three switches:
// sound ("sound_on"), music ("music_on") and vibration ("vibration_on"). It also keeps
// the settings panel's switch pictures in step with what is stored, every frame.
//
// Sound numbers: 0 click, 1 car parked, 2 level failed, 3 level won, 4 truck arrives,
// 5 level start, 28 the source "home" in the settings keeps audible; the scene may add
// more (menu clicks) and names the music source with `sound_no`.
#pragma once
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Ui.h"

class sound_controller : public eng::Component {
public:
    static eng::SceneInstance<sound_controller> instance;

    std::vector<eng::Ref<eng::AudioSource>> sounds;  // indexed by sound number
    int sound_no = 0;                                // the background music in `sounds`
    bool playlmusic = false;  // the sound-off handling has started the music source
    eng::Ref<eng::Image> soundsp, Vibratesp;         // switch images of the settings panel
    std::string soundon = "sound_on", soundoff = "sound_off";
    std::string VibrateOn = "vibrate_on", VibrateOff = "vibrate_off";

    // The switch buttons of this game: 1 = the next press switches off, 2 = switches on.
    // All 1 when the game starts; each press first takes them from the stored switch. Kept
    // in the game's engine, so games side by side each have their own.
    static inline eng::EngineLocal<int> mus{[] { return 1; }}, son{[] { return 1; }}, vib{[] { return 1; }};

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void playsound(int index);
    void stopsound(int index);
    void stopallsounds(int index);  // mutes it
    void playallsounds(int index);  // unmutes it
    void playallmusic() {}
    void stopallmusic() {}

    void soundclick();
    void musicclick();
    void Vibrateclick();

private:
    eng::AudioSource* Source(int index, const char* what) const;
    eng::AudioSource* Music();
    void KeepMusicAudible();
    eng::Routine delay();
    bool offPending_ = false;  // a sound-off wait is running
    bool musicMissingReported_ = false;
};
