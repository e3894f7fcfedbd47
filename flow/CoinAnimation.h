// The coin balance of the level scene: its label `Counter` shows the stored balance from
// the moment the scene is made, and whoever changes the balance sets the label too. The
// payout of a won level (the coin piles, the plain and the rewarded reward) belongs here
// as well and is not built yet: the level-complete panel's next button goes on without it.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"

namespace eng {
class Text;
}

class CoinAnimation : public eng::Component {
public:
    static eng::SceneInstance<CoinAnimation> Instance;

    eng::Text* Counter = nullptr;

    void Awake() override;
    void OnDestroy() override;
    // Shows the stored balance on `Counter`.
    void ShowBalance();
};
