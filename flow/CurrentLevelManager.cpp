#include "flow/CurrentLevelManager.h"

#include "engine/Engine.h"

CurrentLevelManager* CurrentLevelManager::instance = nullptr;

namespace {
// A new engine (a new run, a new test) starts without a level.
[[maybe_unused]] const bool kReset = eng::ClearOnNewEngine(CurrentLevelManager::instance);
}  // namespace

void CurrentLevelManager::Awake() { instance = this; }

void CurrentLevelManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}
