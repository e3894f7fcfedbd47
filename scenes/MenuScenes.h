// The menu chain. Scene 2 is the menu (play, settings with rating and privacy, quit);
// its play button goes through the loading screen (scene 5) to scene 3, where the level
// of the saved index is played as in scene 1. Scene 4 is the splash bar that loads the
// menu. The settings' "home" in a level goes to the menu through the loading screen.
#pragma once
#include "engine/Engine.h"

namespace scenes {

constexpr int kMenuScene = 2;
constexpr int kLevelFromMenuScene = 3;
constexpr int kSplashScene = 4;
constexpr int kLoadingScene = 5;

void RegisterMenuScenes(eng::Engine& engine);

void BuildMenuScene(eng::Engine& engine);
void BuildSplashScene(eng::Engine& engine);
void BuildLoadingScene(eng::Engine& engine);

}  // namespace scenes
