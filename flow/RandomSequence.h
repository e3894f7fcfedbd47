// A developer's tool of the level scene: each press of U draws one value. The first 30
// presses count up; after that it deals 0..20 in random order without repetition, 21 at
// a time. Nothing in the game reads what it draws.
#pragma once
#include <vector>

#include "engine/Component.h"

class RandomSequence : public eng::Component {
public:
    int LevelLoader = 0;  // draws so far; counts up to 30 before the dealing starts
    int RandomValue = 0;
    int TotalLevelPlayed = 0;
    std::vector<int> LevelLoaded;
    bool OneTime = false;

    void Start() override;
    void Update() override;
    void Draw();
};
