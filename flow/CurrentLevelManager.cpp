#include "flow/CurrentLevelManager.h"

#include "engine/Engine.h"

CurrentLevelManager* CurrentLevelManager::instance = nullptr;

namespace {
// A new engine (a new run, a new test) starts without a level.
const bool kReset = (eng::Engine::RegisterStaticReset([] { CurrentLevelManager::instance = nullptr; }), true);
}  // namespace

void CurrentLevelManager::Awake() { instance = this; }

void CurrentLevelManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}
