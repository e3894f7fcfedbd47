// The level scene's user interface and the components that run it: the top bar (level
// label, coin counter, lives banner, settings button), the ability buttons, the
// end-of-level panels with their buttons, the lives-over popup, the unlock popups and
// first-time tutorials, settings, rating, privacy, the exit question, the not-enough-coins
// popup, the no-ad notice and the loading overlay. Which button calls which handler is
// listed in docs/panels.md.
#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/Ui.h"

namespace scenes {

// Builds the interface and its components (LoadLevel, LifeTimer, CoinAnimation,
// UiControl, SettingPopup, ClosePopUp, RandomSequence, ShowFPS) into the current scene.
void BuildLevelInterface(eng::Engine& engine);

// The settings panel, the rating, privacy and exit popups and the no-ad notice, which the
// menu scene shares; `inLevel` selects the level scene's settings (pause, home).
struct CommonPopups {
    eng::GameObject* settings = nullptr;
    eng::GameObject* rate = nullptr;
    eng::GameObject* privacy = nullptr;
    eng::GameObject* exit = nullptr;
    eng::GameObject* notice = nullptr;
    eng::Button* settingsButton = nullptr;
};
CommonPopups BuildCommonPopups(eng::Engine& engine, eng::GameObject* canvas, bool inLevel);

// The address settings of the configuration (privacy policy, store page).
void ReadAddresses(std::string* privacy, std::string* store);

}  // namespace scenes
