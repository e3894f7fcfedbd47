// The bar-style loading screens of the menu chain. `LoadingScreen` (the loading scene) fills
// its bar by a fixed step each frame, 182 frames from empty to full, then loads the scene
// the menus left in `loadlevelindex`; `first_screen_controller` is the splash bar that
// loads the menu (scene 2). The step is per frame, not per second, as the bars always were.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"

namespace eng {
class Slider;
}

class LoadingScreen : public eng::Component {
public:
    static constexpr float kStep = 0.0055f;

    eng::Slider* bar = nullptr;
    eng::GameObject* loadingtext = nullptr;
    eng::GameObject* adsloadingtext = nullptr;
    bool AdShown = false;
    // The game's, not the scene's: they outlive the loading scene.
    static eng::EngineLocal<bool> check_which_is_loading;
    static eng::EngineLocal<int> loadlevelindex;
    static eng::EngineLocal<bool> stop_ads_at_play;

    void Start() override;
    void Update() override;
};

class first_screen_controller : public eng::Component {
public:
    eng::Slider* bar = nullptr;
    bool check_load_is_done = false;

    void Update() override;
};
