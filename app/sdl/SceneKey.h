// Whether the picture can have changed since the last frame, told without drawing it:
// a sum of everything the world and the user interface are drawn from (places, looks,
// texts, panels, what is pressed) and a flag for what moves on its own clock (effects,
// the tutorial hand, a pulsing highlight, a turning rotor). A window at rest compares
// sums and draws nothing while they stay equal.
#pragma once
#include <cstdint>

#include "scenes/GameView.h"

namespace eng {
class Engine;
}

namespace app {

struct SceneKey {
    std::uint64_t sum = 0;
    // Something on the screen changes with time alone: every frame is new.
    bool animating = false;
    bool operator==(const SceneKey& o) const { return !animating && !o.animating && sum == o.sum; }
};

// `pressedFrames`: for how many frames a pressed button keeps its pressed look.
SceneKey KeyOf(const scenes::WorldView& world, eng::Engine& e, int pressedFrames);

}  // namespace app
