#include "gameplay/RandomCarCheck.h"

#include "engine/Contract.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Unit.h"

namespace {

struct Side {
    glm::vec3 direction;
    const char* line;
};
// Probed in this order; the first free one reveals the car.
constexpr Side kSides[3] = {
    {{-1.0f, 0.0f, 0.0f}, "Left free"},
    {{1.0f, 0.0f, 0.0f}, "Right free"},
    {{0.0f, 0.0f, 1.0f}, "Forward free"},
};

}  // namespace

int RandomCarCheck::MaterialIndexOf(CarColor c) {
    // The car models list their paints Blue, Green, Orange, Red, White, Yellow, Purple,
    // DarkBlue, Pink.
    switch (c) {
        case CarColor::Red: return 3;
        case CarColor::Blue: return 0;
        case CarColor::Green: return 1;
        case CarColor::White: return 4;
        case CarColor::Orange: return 2;
        case CarColor::Yellow: return 5;
        case CarColor::Purple: return 6;
        case CarColor::DarkBlue: return 7;
        case CarColor::Pink: return 8;
    }
    return -1;
}

void RandomCarCheck::Start() {
    canCheckRandomCar = true;
    CheckAvalibleSpot = false;
    AllSideCheck.fill(false);
}

void RandomCarCheck::Update() {
    if (canCheckRandomCar) StartCoroutine("PathAvailableChecker", PathAvailableChecker());
}

eng::Routine RandomCarCheck::PathAvailableChecker() {
    canCheckRandomCar = false;
    co_await eng::WaitForSeconds{0.5};
    if (!CheckAvalibleSpot) {
        Pos = transform().position();
        const glm::vec3 from = Pos + glm::vec3(0.0f, kProbeHeight, 0.0f);
        for (std::size_t i = 0; i < 3; ++i) {
            eng::RaycastHit hit;
            // The ray starts inside the car's own collider, which therefore never counts.
            if (eng::Physics::Raycast(from, kSides[i].direction, &hit, raycastDistance)) continue;
            if (AllSideCheck[i]) continue;
            AllSideCheck[i] = true;
            eng::Debug::Log(kSides[i].line);
            ChangeColor();
            // The checker is gone with the reveal; nothing of it may run on.
            co_return;
        }
    }
    canCheckRandomCar = true;
}

void RandomCarCheck::ChangeColor() {
    CheckAvalibleSpot = true;
    if (ColorRevealEffect) ColorRevealEffect->Play();

    // A short pulse, across then along, then back to size.
    eng::GameObject* car = gameObject();
    eng::Tween::scaleX(car, 1.1f, 0.1f).setOnComplete([car] {
        eng::Tween::scaleZ(car, 1.1f, 0.1f).setOnComplete([car] { eng::Tween::scale(car, glm::vec3(1.0f), 0.1f); });
    });

    int paint = MaterialIndexOf(Random_carColor);
    if (paint >= 0 && CarBody && CarBody->materials.size() > 2)
        CarBody->materials[2].color = ColorVarients[static_cast<std::size_t>(paint)].color;

    if (QuestionMark) QuestionMark->SetActive(false);
    Unit* unit = GetComponent<Unit>();
    TL_EXPECTS(unit, "a mystery car is a car");
    unit->isRandomCar = false;
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    lm->AddCar(car);

    eng::Debug::Log("Working");
    canCheckRandomCar = false;
    eng::DestroyComponent(this);
}
