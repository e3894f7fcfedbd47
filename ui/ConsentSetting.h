// The settings' way back to the advertising consent question of the first start: the
// privacy panel's "Ad choices" asks it again, saying what the player answered last. The
// answer is stored as the first start stores it and reaches the ad layer at once, so
// every later ad request carries it. Leaving the question without an answer keeps the
// one given before.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"

namespace eng {
class Text;
}

class ConsentSetting : public eng::Component {
public:
    static eng::SceneInstance<ConsentSetting> instance;

    eng::GameObject* ConsentQuestion = nullptr;
    eng::Text* CurrentAnswer = nullptr;  // what was answered last, on the question

    void Awake() override;
    void OnDestroy() override;

    void Ask();
    // 0: ads may be personalised; 1: they may not.
    void Answer(int npa);
    void Keep();
};
