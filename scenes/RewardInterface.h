// The rewards of the level scene's interface: the reward dispatcher, the two ability
// buttons' handlers and the helicopter's "no car" notice; on the level-complete panel the
// feature progress, the multiplier needle over its dial, the claim and the plain-reward
// buttons; the result popup; and the coin piles that fly to the counter.
#pragma once
#include "engine/Engine.h"
#include "engine/Ui.h"

namespace scenes {

// The dial's segments, left to right: each name is its multiplier. The needle swings
// on a sine, so it lingers at the ends and passes the middle fast: the small multipliers
// sit at the ends and the largest is the narrow one in the middle.
struct DialSegmentDef {
    const char* name;
    float width;  // canvas pixels
};
inline constexpr DialSegmentDef kDialSegments[] = {{"1.5", 90.0f}, {"2", 90.0f}, {"3", 75.0f}, {"5", 50.0f},
                                                   {"3", 75.0f},   {"2", 90.0f}, {"1.5", 90.0f}};

struct RewardParts {
    eng::GameObject* coinCanvas = nullptr;  // drawn above the panels: the counter and the piles
    eng::Text* counter = nullptr;
};

// The coin counter on a canvas of its own above the panels, so the coins are seen landing.
RewardParts BuildCoinCounter(eng::Engine& engine);

// Everything else above; `complete` is the level-complete panel (its plain-reward button
// is named "NextBtn"), `canvas` the level's main canvas.
void BuildRewardInterface(eng::Engine& engine, eng::GameObject* canvas, eng::GameObject* complete, const RewardParts& parts,
                          eng::Button* tileBtn, eng::Button* heliBtn);

}  // namespace scenes
