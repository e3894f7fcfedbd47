// The win confetti of the level scene.
#pragma once
#include "engine/Component.h"

namespace eng {
class ParticleSystem;
}

class GameManager : public eng::Component {
public:
    eng::ParticleSystem* winConfetti = nullptr;

    void PlayWinParticle();
};
