// Lives and their refill: at most 5 lives, one more every 1800 s of real time. The level
// scene's LifeTimer loads both when the scene is made and credits the time the player was
// away since the level scene was last left ("dateQuit"), counts down in real time, grants
// a life for a watched rewarded ad, and saves both when the scene is left through the
// loading overlay (QuitAndReload), which every retry and level change goes through. The
// credit is stored as soon as it is made. Lives, countdown and moment are always stored
// together, in one change of the store.
#pragma once
#include <string>

#include "core/PrefKeys.h"
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class PrefEdit;
class Text;
}

class LifeTimer : public eng::Component {
public:
    static eng::SceneInstance<LifeTimer> instance;

    static constexpr int kFullHearts = PrefKeys::kFullLives;
    static constexpr int kRefillSeconds = PrefKeys::kLifeRefillSeconds;

    int Heart = kFullHearts;
    int counter = kRefillSeconds;
    int minutes = 0;
    int seconds_ = 0;
    eng::GameObject* HeartLeftBanner = nullptr;
    eng::Text* TextCounter = nullptr;
    eng::Text* HeartTextCounter = nullptr;
    eng::Text* LivesOverText = nullptr;
    eng::GameObject* NoMoreLivesPopup = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartTimer();
    void ReduceTime();
    void QuitAndReload();
    void IncreaseHeart();
    void CallForIncreaseHeart();

    // The countdown as the labels show it: "29:59", "09:59", "00:05".
    static std::string CountdownText(int secondsLeft);
    // Whether the countdown routine is running.
    bool counting() const { return counting_; }

private:
    eng::Routine _counter();
    void RestartCountdown();
    void ShowLives();
    // The lives with their countdown and the moment of leaving, as a departure stores them.
    void SaveDeparture(eng::PrefEdit& e) const;
    bool counting_ = false;
};
