// The level object's list of the cars still in the lot, and its one keeper: the level's
// builder lists the cars it places, a booth the car it releases, a mystery car itself
// once revealed; cars leave it when their path is found or the helicopter takes them.
// Entries leave by name, so car names within a level are unique.
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/EngineLocal.h"

class CurrentLevelManager : public eng::Component {
public:
    static eng::SceneInstance<CurrentLevelManager> instance;

    // "AllCars", in the order the cars joined.
    const std::vector<eng::Ref<eng::GameObject>>& AllCars() const { return cars_; }
    // A car is in the lot from now on.
    void AddCar(eng::GameObject* car);
    // The car of this name has left the lot (nothing when none has it).
    void RemoveCar(const std::string& name);

    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<eng::Ref<eng::GameObject>> cars_;
};
