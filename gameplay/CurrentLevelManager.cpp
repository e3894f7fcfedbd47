/*
 * Keeps the level's list of cars and publishes itself as the scene's instance.
 */
#include "gameplay/CurrentLevelManager.h"

#include "engine/Engine.h"

eng::SceneInstance<CurrentLevelManager> CurrentLevelManager::instance;


void CurrentLevelManager::Awake() { instance = this; }

void CurrentLevelManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void CurrentLevelManager::AddCar(eng::GameObject* car) { cars_.emplace_back(car); }

void CurrentLevelManager::RemoveCar(const std::string& name) {
    // The index advances only when nothing is erased, because erasing slides the next entry into
    // the same slot.
    for (std::size_t i = 0; i < cars_.size();) {
        eng::GameObject* g = cars_[i].get();
        if (g && g->name == name)
            cars_.erase(cars_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}
