#include "gameplay/TutorialController.h"

#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "core/RunningLevel.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Feedback.h"
#include "gameplay/Unit.h"

eng::SceneInstance<TutorialController> TutorialController::instance;

namespace {

// Where the hand floats over the car it points at.
constexpr glm::vec3 kHandOffset{0.0f, 3.29f, 0.0f};
// The hand's hop when another car is tapped: up and back, in game time.
constexpr float kHopHeight = 1.2f, kHopSeconds = 0.15f;
}  // namespace

void TutorialController::Awake() { instance = this; }

void TutorialController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TutorialController::Start() {
    TL_EXPECTS(RunningLevel::Get().open(), "the level scene has its loader");
    RunningLevel::Get().SetTutorial(true);
    ChangingCarIndex = 0;
    if (!currentLevelManager) currentLevelManager = CurrentLevelManager::instance;
    TL_EXPECTS(currentLevelManager, "the tutorial hand has the level's list of cars");
    // Only taps are held back: the car's tap component is switched off, not its collider,
    // which is what blocks the grid. With the colliders off every car would be invisible
    // to the others' path searches and drive straight through them.
    for (const auto& ref : currentLevelManager->AllCars())
        if (eng::GameObject* car = ref.get())
            if (auto* unit = car->GetComponent<Unit>()) unit->setEnabled(false);
    IndicatorSwitch();
}

void TutorialController::AnswerHeldBackTap() {
    eng::Engine& e = eng::Engine::Current();
    if (!e.tapThisFrame() || e.ui().IsPointerOverUI(e.pointer())) return;
    eng::Collider* hit = e.physics().PickAt(e.camera().ScreenToWorld(e.pointer()));
    Unit* unit = hit ? hit->gameObject()->GetComponent<Unit>() : nullptr;
    // The car the hand points at takes its own taps; a car held back gets none.
    if (!unit || unit->Ismoved || unit->isRandomCar) return;
    if (unit->enabled() && !HoldsBack(unit->gameObject())) return;
    unit->PlayWrongMove();
    if (HandIndicator && HandIndicator->activeSelf()) {
        eng::GameObject* hand = HandIndicator;
        const float rest = handRestY_;  // not where a hop under way has it
        eng::Tween::moveLocalY(hand, rest + kHopHeight, kHopSeconds).setOnComplete([hand, rest] {
            eng::Tween::moveLocalY(hand, rest, kHopSeconds);
        });
    }
}

void TutorialController::IndicatorSwitch() {
    TL_EXPECTS(currentLevelManager, "the tutorial hand has the level's list of cars");
    // The first live car of the list: a car that has left is no one to point at.
    eng::GameObject* car = nullptr;
    for (const auto& ref : currentLevelManager->AllCars())
        if ((car = ref.get())) break;
    pointed_ = eng::Ref<eng::GameObject>(car);
    if (!car) return;
    if (auto* unit = car->GetComponent<Unit>()) unit->setEnabled(true);
    if (HandIndicator) {
        HandIndicator->SetActive(true);
        HandIndicator->transform.setLocalPosition(car->transform.localPosition() + kHandOffset);
        handRestY_ = HandIndicator->transform.localPosition().y;
    }
}

void TutorialController::Update() {
    AnswerHeldBackTap();
    // Start has found the list of cars.
    if (pointed_.get()) return;
    for (const auto& ref : currentLevelManager->AllCars())
        if (eng::GameObject* car = ref.get()) {
            if (auto* unit = car->GetComponent<Unit>(); unit && unit->enabled()) IndicatorSwitch();
            return;
        }
}

bool TutorialController::HoldsBack(const eng::GameObject* car) {
    TutorialController* hand = instance;
    // Only the tutorial level has a hand to hold taps back.
    return hand && feedback::IsTutorial() && hand->pointed_.get() != car;
}
