// The wrong-move effect: when a tapped car finds no way out, one effect of a small set
// plays, and quick repeated failures within a second do not restart it.
#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace eng {
class ParticleSystem;
}

class RandomWrongParti : public eng::Component {
public:
    int RandomNumber = 0;
    bool PartiPlayWait = false;
    std::vector<eng::ParticleSystem*> AllParti;  // at least five; only the first five are picked

    void Start() override;
    void Update() override;  // key M plays one, for trying effects on a desk

    void RandomParti();
    void StopParti();

private:
    eng::Routine PlayOne();
};
