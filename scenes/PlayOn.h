// The level scene's way on once a level has ended, until the end panels get buttons of
// their own: R or Return, while the complete or failed panel is up, loads the level scene
// again. The win has already stored the next level's index, so this plays the next level
// after a win and the same one after a loss.
#pragma once
#include "engine/Component.h"

class PlayOn : public eng::Component {
public:
    static constexpr const char* kHint = "Press R to play on";

    // Whether the level has ended on screen, so a key plays on.
    static bool Offered();

    void Update() override;
};
