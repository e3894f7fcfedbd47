#include "ui/BgSoundController.h"

#include "engine/Engine.h"

BgSoundController* BgSoundController::instance = nullptr;

namespace {
void EnsureReset() {
    static const bool registered = [] {
        eng::Engine::RegisterStaticReset([] { BgSoundController::instance = nullptr; });
        return true;
    }();
    (void)registered;
}
}  // namespace

void BgSoundController::Awake() {
    EnsureReset();
    if (instance && instance != this && instance->gameObject() != gameObject()) {
        eng::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    eng::Engine::Current().DontDestroyOnLoad(gameObject());
}

void BgSoundController::OnDestroy() {
    if (instance == this) instance = nullptr;
}
