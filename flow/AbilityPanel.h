// The feature progress panel: how many more showings until the next feature, as a bar,
// a "progress/threshold" text and the feature's picture. Each time the panel is shown the
// bar fills by one step in a short animation on real time (it is shown on a paused
// screen); reaching the threshold moves on to the next feature from 0. The state lives in
// "AbilityUp" (which feature) and "LevelUp" (progress towards it).
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Slider;
class Text;
}  // namespace eng

class AbilityPanel : public eng::Component {
public:
    eng::Slider* ProgressBar = nullptr;
    eng::Text* progressText = nullptr;
    std::vector<int> All_AbilitesCounter;  // threshold of each feature, in order
    std::vector<eng::GameObject*> AbilityImages;

    void OnEnable() override;

    // "value/maximum" with whole numbers written without a fraction.
    static std::string ProgressText(float value, float maximum);

private:
    eng::Routine LogicalCalculation();
};
