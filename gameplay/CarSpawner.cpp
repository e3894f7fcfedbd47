#include "gameplay/CarSpawner.h"

#include <string>

#include "engine/Contract.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/Unit.h"
#include "level/LevelTemplate.h"

namespace {
// Just inside the booth's body on the side it faces.
constexpr float kMouth = level::kBoothMouth;
// Through the middle of a car body, as every probe of the lot looks.
constexpr float kRayHeight = 0.79f;
}  // namespace

glm::vec3 CarSpawner::RayOffset(BoothType type) {
    switch (type) {
        case BoothType::Right: return {kMouth, kRayHeight, 0.0f};
        case BoothType::Left: return {-kMouth, kRayHeight, 0.0f};
        case BoothType::Top: return {0.0f, kRayHeight, kMouth};
    }
    return {0.0f, kRayHeight, 0.0f};
}

glm::vec3 CarSpawner::RayAxis(BoothType type) {
    switch (type) {
        case BoothType::Right: return {1.0f, 0.0f, 0.0f};
        case BoothType::Left: return {-1.0f, 0.0f, 0.0f};
        case BoothType::Top: return {0.0f, 0.0f, 1.0f};
    }
    return {1.0f, 0.0f, 0.0f};
}

float CarSpawner::SlideAngle(BoothType type) {
    switch (type) {
        case BoothType::Right: return 90.0f;
        case BoothType::Left: return -90.0f;
        case BoothType::Top: return 0.0f;
    }
    return 0.0f;
}

void CarSpawner::Start() {
    TotalCar = static_cast<int>(AllSpwaningCar.size());
    TotalCarSpawned = 0;
    ScoreVisual = TotalCar;
    if (TotalCarLeft) TotalCarLeft->text = std::to_string(TotalCar);
    CheckRayCastNull = false;
}

void CarSpawner::Update() {
    Pos = transform().position() + RayOffset(boothType);
    direction = RayAxis(boothType) * raycastDistance;

    eng::RaycastHit hit;
    // Anything in front of the exit, not only a car, keeps the next car inside.
    if (eng::Physics::Raycast(Pos, RayAxis(boothType), &hit, raycastDistance)) return;
    if (CheckRayCastNull) return;
    CheckRayCastNull = true;
    // Once every car is out the flag stays set and the booth rests for good.
    if (TotalCarSpawned < TotalCar) Release(TotalCarSpawned);
}

void CarSpawner::Release(int index) {
    const CarTemplate& make = AllSpwaningCar[static_cast<std::size_t>(index)];
    eng::GameObject* holder = CarHolder ? CarHolder : gameObject()->parentObject();
    eng::GameObject* car = make ? make(holder) : nullptr;
    if (!car) {
        // A template that makes nothing still counts, or the booth would stall on it.
        CheckRayCastNull = false;
        TotalCarSpawned += 1;
        ScoreVisual -= 1;
        if (TotalCarLeft) TotalCarLeft->text = std::to_string(ScoreVisual);
        return;
    }
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    lm->AddCar(car);

    car->transform.setPosition(Pos);
    car->transform.setLocalScale(glm::vec3(0.0f));
    car->transform.setRotation(eng::EulerDegrees(glm::vec3(0.0f, SlideAngle(boothType), 0.0f)));

    eng::Tween::scale(car, glm::vec3(1.0f), kReleaseTime);
    const glm::vec3 exit = SpwaningPoint ? SpwaningPoint->transform.position() : Pos;
    eng::Tween::move(car, exit, kReleaseTime);
    StartCoroutine(Arrive(eng::Ref<eng::GameObject>(car)));
}

eng::Routine CarSpawner::Arrive(eng::Ref<eng::GameObject> carRef) {
    // Real time: the counter and the tap are the booth's own clock, as the release was tuned.
    co_await eng::WaitForSecondsRealtime{kReleaseTime};
    eng::GameObject* car = carRef.get();
    if (car) car->transform.setRotation(eng::EulerDegrees(glm::vec3(0.0f)));
    CheckRayCastNull = false;
    TotalCarSpawned += 1;
    ScoreVisual -= 1;
    if (TotalCarLeft) TotalCarLeft->text = std::to_string(ScoreVisual);
    if (Unit* unit = car ? car->GetComponent<Unit>() : nullptr) {
        unit->setEnabled(true);
        if (unit->RandomParti) unit->RandomParti->StopParti();
    }
}
