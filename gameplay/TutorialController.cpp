#include "gameplay/TutorialController.h"

#include "engine/Engine.h"
#include "flow/CurrentLevelManager.h"
#include "flow/LoadLevel.h"
#include "gameplay/Feedback.h"
#include "gameplay/Unit.h"

eng::SceneInstance<TutorialController> TutorialController::instance;

namespace {

// Where the hand floats over the car it points at.
constexpr glm::vec3 kHandOffset{0.0f, 3.29f, 0.0f};
}  // namespace

void TutorialController::Awake() { instance = this; }

void TutorialController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TutorialController::Start() {
    if (LoadLevel::instance) LoadLevel::instance->isTutorial = true;
    ChangingCarIndex = 0;
    if (!currentLevelManager) currentLevelManager = CurrentLevelManager::instance;
    // Only taps are held back: the car's tap component is switched off, not its collider,
    // which is what blocks the grid. With the colliders off every car would be invisible
    // to the others' path searches and drive straight through them.
    if (currentLevelManager)
        for (const auto& ref : currentLevelManager->AllCars)
            if (eng::GameObject* car = ref.get())
                if (auto* unit = car->GetComponent<Unit>()) unit->setEnabled(false);
    IndicatorSwitch();
}

void TutorialController::IndicatorSwitch() {
    if (!currentLevelManager) return;
    // The first live car of the list: a car that has left is no one to point at.
    eng::GameObject* car = nullptr;
    for (const auto& ref : currentLevelManager->AllCars)
        if ((car = ref.get())) break;
    pointed_ = eng::Ref<eng::GameObject>(car);
    if (!car) return;
    if (auto* unit = car->GetComponent<Unit>()) unit->setEnabled(true);
    if (HandIndicator) {
        HandIndicator->SetActive(true);
        HandIndicator->transform.localPosition = car->transform.localPosition + kHandOffset;
    }
}

void TutorialController::Update() {
    if (pointed_.get() || !currentLevelManager) return;
    for (const auto& ref : currentLevelManager->AllCars)
        if (eng::GameObject* car = ref.get()) {
            if (auto* unit = car->GetComponent<Unit>(); unit && unit->enabled()) IndicatorSwitch();
            return;
        }
}

bool TutorialController::HoldsBack(const eng::GameObject* car) {
    TutorialController* hand = instance;
    return hand && feedback::IsTutorial() && hand->pointed_.get() != car;
}
