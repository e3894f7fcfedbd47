// Holds one audio source for the whole run (the background music survives scene loads).
// A scene loaded again brings its own copy, which steps aside for the first.
#pragma once
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/EngineLocal.h"

class BgSoundController : public eng::Component {
public:
    static eng::SceneInstance<BgSoundController> instance;
    eng::Ref<eng::AudioSource> audioSource;

    void Awake() override;
    void OnDestroy() override;
};
