/*
 * Lights the cars that may be lifted, then flies the picked one to the loading truck as a chain of
 * tweens. QueueHandling arms it by setting AnimationWorking and calling LightPicks, and Update
 * keeps the lit cars up to date until ChopperFun takes one and sets flying_. From there each
 * finished leg starts the next: over to the car, down, up, across to the truck, delivery, parking.
 * The truck's fill is read and written back through MainTruck, and a delivery that fills the truck
 * starts a truck change.
 */
#include "gameplay/ChopperScript.h"

#include <optional>

#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "gameplay/BusStop.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Feedback.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "level/CarColor.h"
#include "level/rules/Rules.h"

eng::SceneInstance<ChopperScript> ChopperScript::instance;

namespace {

// The carried-car model of each colour; DarkBlue has none.
int ModelIndex(CarColor c) {
    // Gives the slot in All_Cars, whose order is not that of the enum: Red has the value 0 but
    // uses slot 3, so a plain cast would show the wrong colour.
    switch (c) {
        case CarColor::Blue: return 0;
        case CarColor::Green: return 1;
        case CarColor::Orange: return 2;
        case CarColor::Red: return 3;
        case CarColor::White: return 4;
        case CarColor::Yellow: return 5;
        case CarColor::Purple: return 6;
        case CarColor::Pink: return 7;
        case CarColor::DarkBlue: return -1;
    }
    return -1;
}

// The flight back only moves x to 30, so parking sets the whole position and rotation at once.
const glm::vec3 kParkedPosition{27.9f, 7.0f, -6.1f};
const glm::vec3 kParkedRotation{0.0f, 0.0f, 20.0f};

// Called 0.8 s of real time after the delivery that filled the truck.
struct TruckChangeAfterLift {
    static eng::Routine Run() {
        co_await eng::WaitForSecondsRealtime{0.8};
        BusStop::ClearLatches();
        // The truck change marks the trucks as moving the moment it starts.
        TL_EXPECTS(QueueHandling::instance, "the level scene has its queue");
        QueueHandling::instance->MoveQueueCar();
    }
};
}  // namespace

void ChopperScript::Awake() { instance = this; }

// Clears the pointer only if it is still this object, so a newer helicopter that has registered
// itself stays reachable.
void ChopperScript::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ChopperScript::Start() { AnimationWorking = false; }

std::optional<rules::TruckFill> ChopperScript::RoomLeft() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    const MainTruck* truck = qh->MainTruck ? qh->MainTruck->GetComponent<MainTruck>() : nullptr;
    if (!truck) return std::nullopt;
    // Fill() returns a copy, so the places taken off below are a forecast and the truck's own
    // counts stay as they are.
    rules::TruckFill fill = truck->Fill();
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    for (const auto& ref : lm->AllCars())
        if (const Unit* u = ref.get() ? ref.get()->GetComponent<Unit>() : nullptr; u && u->Ismoved && u->isMatched)
            rules::BoardFromLot(fill, u->Kind());
    return fill;
}

bool ChopperScript::Pickable(const Unit& car, const std::optional<rules::TruckFill>& room) {
    // An empty room, meaning no truck at the loading stop, makes every car unpickable.
    if (car.Ismoved || car.isRandomCar || !car.gameObject()->activeInHierarchy()) return false;
    return room && rules::HelicopterCanLift(*room, car.Kind());
}

int ChopperScript::LightPicks() {
    QueueHandling* qh = QueueHandling::instance;
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    TL_EXPECTS(lm, "the level has its list of cars");
    // The number lit is the rise of the queue's shared counter, so it relies on SpotLightFun
    // counting there: 0 before and 3 after gives 3. MakeChopperWork reads the same counter
    // afterwards.
    const int before = qh->CheckNotCarFound;
    const std::optional<rules::TruckFill> room = RoomLeft();
    for (const auto& ref : lm->AllCars())
        if (Unit* car = ref.get() ? ref.get()->GetComponent<Unit>() : nullptr) {
            if (Pickable(*car, room)) car->SpotLightFun();
            else car->SpotLightFunOff();
        }
    return qh->CheckNotCarFound - before;
}

void ChopperScript::Update() {
    // ChopperFun darkens the cars when it takes one. Without the flying_ test this would find
    // nothing lit and give the charge back in mid-flight.
    if (!AnimationWorking || flying_) return;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!qh->HelicopterMode) return;
    bool anyLit = false;
    const std::optional<rules::TruckFill> room = RoomLeft();
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    for (const auto& ref : lm->AllCars())
        if (Unit* car = ref.get() ? ref.get()->GetComponent<Unit>() : nullptr; car && car->ChopperWork) {
            if (Pickable(*car, room)) anyLit = true;
            else car->SpotLightFunOff();
        }
    // With nothing to pick every tap would be ignored for good.
    if (!anyLit) qh->EndPickWithNoCar();
}

void ChopperScript::ChopperFun(eng::GameObject* car) {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!AnimationWorking || !car) return;
    // Set before the lights go out, so that Update no longer judges the pick.
    flying_ = true;
    qh->SetTrucksMoving(true);
    qh->SetMainLight(false);

    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    for (const auto& ref : lm->AllCars())
        if (eng::GameObject* g = ref.get())
            if (Unit* u = g->GetComponent<Unit>()) u->SpotLightFunOff();

    Unit* unit = car->GetComponent<Unit>();
    if (MainTruck* truck = qh->MainTruck ? qh->MainTruck->GetComponent<MainTruck>() : nullptr) {
        // The fill changes in two steps, LiftAboard now and BookPlace at delivery. Each step reads
        // it afresh, so a change made during the flight is not overwritten by an old copy.
        rules::TruckFill fill = truck->Fill();
        rules::LiftAboard(fill, unit ? unit->Kind() : rules::CarKind{CarColor::Red, false});
        truck->SetFill(fill);
    }

    const int model = unit ? ModelIndex(unit->carColor) : -1;
    if (model < 0)
        eng::Debug::Log("Nothing to Move By Heli");
    else
        tempCar = All_Cars[static_cast<std::size_t>(model)];

    eng::GameObject* self = gameObject();
    // The flight to the truck takes about 8 s, so the callbacks hold a Ref and test it, as the car
    // may be gone by then.
    eng::Ref<eng::GameObject> carRef(car);
    const glm::vec3 carPos = car->transform.position();

    // The steps are built last to first because each one captures the step it starts. They capture
    // by value, since ChopperFun has returned long before they run.
    auto park = [this, self] {
        self->transform.setPosition(kParkedPosition);
        self->transform.setEulerAngles(kParkedRotation);
        AnimationWorking = false;
        flying_ = false;
        QueueHandling* q = QueueHandling::instance;
        TL_EXPECTS(q, "the level scene has its queue");
        // This is the button's interactable switch; SetChopperInput works the separate enabled
        // one. After a filling delivery parking comes at 1.5 s, but the truck arrives at about 1.8
        // s (0.8 + 0.2 + 0.8), so the button stays disabled until then.
        if (rules::HelicopterUnlocked(feedback::LevelPlayed()) && q->ChopperBtn) q->ChopperBtn->interactable = true;
        q->HelicopterMode = false;
    };
    auto deliver = [this, self, carRef, park] {
        QueueHandling* q = QueueHandling::instance;
        TL_EXPECTS(q, "the level scene has its queue");
        eng::GameObject* picked = carRef.get();
        if (MainTruck* truck = q->MainTruck ? q->MainTruck->GetComponent<MainTruck>() : nullptr) {
            rules::TruckFill fill = truck->Fill();
            rules::BookPlace(fill);
            truck->SetFill(fill);
            // Has to run before the car is destroyed below, as it reads the car's Unit to choose
            // the VIP or the ordinary model.
            truck->SmallCarOn(picked);
        }
        if (tempCar) tempCar->SetActive(false);
        if (q->DeliveryFillsTruck()) {
            q->SetChopperInput(false);
            StartCoroutine(TruckChangeAfterLift::Run());
        } else {
            // The truck still has room and stays, so the mark set at the pick is lifted here. In
            // the other branch the truck change takes it over.
            q->SetTrucksMoving(false);
        }
        if (picked) eng::Destroy(picked);
        eng::Tween::rotate(self, glm::vec3(0.0f, 180.0f, 20.0f), 0.5f);
        eng::Tween::moveX(self, 30.0f, 1.5f).setOnComplete(park);
    };
    auto toTruck = [this, self, carRef, deliver] {
        if (eng::GameObject* picked = carRef.get()) picked->SetActive(false);
        if (tempCar) tempCar->SetActive(true);
        eng::Tween::moveY(self, 7.0f, 1.0f).setOnComplete([self, deliver] {
            QueueHandling* q = QueueHandling::instance;
            TL_EXPECTS(q, "the level scene has its queue");
            const glm::vec3 truckPos = q->MainTruck ? q->MainTruck->transform.position() : self->transform.position();
            // Stops 2 units short of the truck in x: a truck at 5 gives 3. Both moves last 1.5 s
            // and only the z one carries the callback, so the next leg starts once.
            eng::Tween::moveX(self, truckPos.x - 2.0f, 1.5f);
            eng::Tween::moveZ(self, truckPos.z, 1.5f).setOnComplete([self, deliver] {
                eng::Tween::rotate(self, glm::vec3(0.0f, 180.0f, 0.0f), 1.5f).setOnComplete(deliver);
            });
        });
    };

    eng::Tween::moveX(self, carPos.x, 1.5f);
    eng::Tween::moveZ(self, carPos.z, 1.5f).setOnComplete([self, toTruck] {
        eng::Tween::rotate(self, glm::vec3(0.0f), 0.5f).setOnComplete([self, toTruck] {
            eng::Tween::rotate(self, glm::vec3(0.0f, 90.0f, 0.0f), 1.0f).setOnComplete([self, toTruck] {
                eng::Tween::moveY(self, 2.5f, 1.0f).setOnComplete(toTruck);
            });
        });
    });
}
