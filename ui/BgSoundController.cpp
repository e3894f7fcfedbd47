/*
 * Awake keeps the first instance and marks its game object persistent; a copy on another object is
 * destroyed whole.
 */
#include "ui/BgSoundController.h"

#include "engine/Engine.h"

eng::SceneInstance<BgSoundController> BgSoundController::instance;

void BgSoundController::Awake() {
    if (instance && instance != this && instance->gameObject() != gameObject()) {
        eng::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    eng::Engine::Current().DontDestroyOnLoad(gameObject());
}

void BgSoundController::OnDestroy() {
    // A destroyed copy must not clear the survivor's pointer.
    if (instance == this) instance = nullptr;
}
