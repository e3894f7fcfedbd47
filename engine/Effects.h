// Animation, particle and paint models. Clips and effects are named; the model records
// what plays and since when, and the front end draws it. Nothing here moves objects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ui.h"

namespace eng {

// A paint: a name and a colour. A mesh's look is a list of them, one per slot.
struct Material {
    std::string name;
    Color color;
};

// The paints of a model by slot, as a mesh renderer holds them. The front end draws the
// game's own state; the slots say what the model would show, and tests read them.
class MeshRenderer : public Component {
public:
    std::vector<Material> materials;
};

// Named clips on one object (the legacy clip player).
class Animation : public Component {
public:
    std::vector<std::string> clips;
    bool Play(const std::string& clipName);  // false (and nothing plays) for an unknown clip
    bool IsPlaying(const std::string& clipName) const;
    const std::string& current() const { return current_; }
    double startedAt() const { return startedAt_; }
    std::uint64_t playSerial() const { return playSerial_; }
    float clipLength = 0.5f;  // seconds every clip lasts in this model

private:
    std::string current_;
    double startedAt_ = 0.0;
    std::uint64_t playSerial_ = 0;
};

// A state machine stand-in: a current state name, switchable as a whole (`enabled`).
class Animator : public Component {
public:
    std::string state;
    void Play(const std::string& stateName);
    void SetTrigger(const std::string& trigger) { lastTrigger = trigger; }
    std::string lastTrigger;
};

// An effect that plays at its object's position for `duration` seconds (loops until
// stopped when `loop` is set). `kind` tells the front end what to draw.
class ParticleSystem : public Component {
public:
    std::string kind;
    float duration = 1.0f;
    bool loop = false;
    // Runs on real time instead of game time: a celebration keeps falling while the game
    // is paused under its panel. Set before Play.
    bool realTime = false;
    void Play();
    void Stop();
    bool isPlaying() const;
    // On the effect's own clock (game time, or real time with realTime).
    double startedAt() const { return startedAt_; }
    // Seconds since Play on the effect's own clock.
    double age() const;
    std::uint64_t playSerial() const { return playSerial_; }

private:
    double Now() const;
    bool playing_ = false;
    double startedAt_ = 0.0;
    std::uint64_t playSerial_ = 0;
};

}  // namespace eng
