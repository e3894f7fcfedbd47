#include "gameplay/CurrentLevelManager.h"

#include "engine/Engine.h"

eng::SceneInstance<CurrentLevelManager> CurrentLevelManager::instance;


void CurrentLevelManager::Awake() { instance = this; }

void CurrentLevelManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}
