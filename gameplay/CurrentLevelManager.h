// The level object's list of the cars still in the lot. Cars leave it when their path is
// found or the helicopter takes them; entries are matched by name, so car names within a
// level are unique.
#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/EngineLocal.h"

class CurrentLevelManager : public eng::Component {
public:
    static eng::SceneInstance<CurrentLevelManager> instance;

    std::vector<eng::Ref<eng::GameObject>> AllCars;

    void Awake() override;
    void OnDestroy() override;
};
