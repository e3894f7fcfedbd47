/*
 * Counts up to 30, one number per draw, then draws random numbers in rounds of 21 with no repeat
 * within a round.
 */
#include "flow/RandomSequence.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"

void RandomSequence::Start() { OneTime = false; }

void RandomSequence::Update() {
    if (eng::Input::GetKeyDown('u')) Draw();
}

void RandomSequence::Draw() {
    if (LevelLoader < 30) {
        LevelLoader += 1;
        LevelLoaded.push_back(LevelLoader);
        return;
    }
    if (!OneTime) {
        LevelLoaded.clear();
        OneTime = true;
    }
    for (;;) {
        int r = eng::Random::Range(0, 21);
        RandomValue = r;
        // A round is full at 21 numbers; without clearing first, the search below could find each
        // new r taken and loop forever.
        if (TotalLevelPlayed == 21) {
            TotalLevelPlayed = 0;
            LevelLoaded.clear();
        }
        if (std::find(LevelLoaded.begin(), LevelLoaded.end(), r) != LevelLoaded.end()) continue;
        LevelLoaded.push_back(r);
        TotalLevelPlayed += 1;
        LevelLoader += 1;
        break;
    }
    eng::Debug::Log("RandomSequence: " + std::to_string(RandomValue));
}
