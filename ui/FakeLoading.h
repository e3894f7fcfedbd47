// The loading overlay of the level scene: switched on, it loads the level scene again in
// the background with activation held back, fills its bar in exactly 2 s of game time
// (setting the time scale to 1 each frame, so it also runs when switched on over a paused
// game), then lets the fresh scene replace this one.
#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace eng {
class Slider;
struct AsyncOperation;
}  // namespace eng

class FakeLoading : public eng::Component {
public:
    eng::Slider* bar = nullptr;
    std::shared_ptr<eng::AsyncOperation> asyncOperation;
    float loadingDelay = 2.0f;

    void OnEnable() override;

private:
    eng::Routine LoadAsyncScene();
};
