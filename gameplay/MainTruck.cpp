/*
 * Drives one truck along the lane and keeps its load. CheckingNextStop picks the stop one index
 * lower and starts the drive; Arrival then plays the tilt, works out the following stop and
 * reopens the helicopter button. The truck at the loading stop also starts the queue-full check.
 * Callers change the load by taking a copy from Fill, altering it and handing it back to SetFill,
 * while SmallCarOn only changes what is shown.
 */
#include "gameplay/MainTruck.h"

#include "core/PrefKeys.h"
#include "engine/Contract.h"
#include "engine/Effects.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "gameplay/Feedback.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/TruckController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"

namespace {
// Index of the stop named like `stop` in the lane, or -1.
int LaneIndex(const eng::GameObject* stop) {
    // Stops are matched by name, so two stops sharing a name would both resolve to the first.
    TruckController* tc = TruckController::instance;
    TL_EXPECTS(tc, "the level scene has its truck lane");
    if (!stop) return -1;
    for (std::size_t i = 0; i < tc->AllStop.size(); ++i)
        if (tc->AllStop[i] && tc->AllStop[i]->name == stop->name) return static_cast<int>(i);
    return -1;
}

// Trucks move towards index 0: from 3 the next stop is 2, and from 0 it is 0 again. The index must
// come from LaneIndex and not be -1.
eng::GameObject* StopBefore(int index) {
    TruckController* tc = TruckController::instance;
    // The end of the lane has nothing before it: a truck there stays there.
    return tc->AllStop[static_cast<std::size_t>(index > 0 ? index - 1 : 0)];
}
}  // namespace

void MainTruck::Start() {
    CheckingNextStop();
    smallCarOn = 1;
    booked_ = 0;
    VipTruck = GetComponent<VipTruckScript>();
}

rules::TruckFill MainTruck::Fill() const {
    rules::TruckFill f;
    f.color = BusColor;
    f.booked = booked_;
    // Only a VIP truck carries the VIP counts.
    if (const auto* vip = gameObject()->GetComponent<VipTruckScript>()) {
        f.vip = true;
        f.totalVip = vip->TotalVipCar;
        f.totalNormal = vip->TotalNormalCar;
        f.vipReceived = vipReceived_;
        f.normalReceived = normalReceived_;
    }
    return f;
}

void MainTruck::SetFill(const rules::TruckFill& f) {
    // Only the counts are taken back; a changed colour or total in the copy is ignored.
    booked_ = f.booked;
    // Only a VIP truck has separate places to count.
    if (gameObject()->GetComponent<VipTruckScript>()) {
        vipReceived_ = f.vipReceived;
        normalReceived_ = f.normalReceived;
    }
}

void MainTruck::CheckingNextStop() {
    TL_EXPECTS(QueueHandling::instance, "the level scene has its queue");
    QueueHandling::instance->SetChopperInput(false);
    if (const int i = LaneIndex(CurrentStop); i >= 0) UpComingStop = StopBefore(i);
    // Updated before the drive begins, so CurrentStop already names the destination while the
    // truck is rolling.
    CurrentStop = UpComingStop;
    if (Truck_Ani) Truck_Ani->setEnabled(false);
    if (!UpComingStop) return;
    eng::Tween::moveX(gameObject(), UpComingStop->transform.position().x, 0.8f)
        .setEase(eng::Ease::Linear)
        .setOnComplete([this] { Arrival(); });
}

void MainTruck::Arrival() {
    eng::GameObject* body = Truck_Ani ? Truck_Ani->gameObject() : gameObject();
    eng::Animator* ani = Truck_Ani;
    // The animator stays off until both 0.4 s tilts are over, so that it does not work against
    // them.
    eng::Tween::rotateLocal(body, glm::vec3(0.0f, 0.0f, -1.5f), 0.4f).setOnComplete([body, ani] {
        eng::Tween::rotateLocal(body, glm::vec3(0.0f), 0.4f).setOnComplete([ani] {
            if (ani) ani->setEnabled(true);
        });
    });

    if (const int i = LaneIndex(CurrentStop); i >= 0) UpComingStop = StopBefore(i);

    // A truck already driven off the lane still follows the others, out of sight; it
    // makes no sound and calls no check.
    if (!gameObject()->activeInHierarchy()) return;

    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    // Every truck arrives in the same change, but only the loading one may start the check, or it
    // would run once per truck.
    if (qh->MainTruck && qh->MainTruck->name == gameObject()->name) Invoke("Delay", 0.3, [this] { Delay(); });
    qh->SetChopperInput(true);
    if (eng::PlayerPrefs::GetString(std::string(PrefKeys::vibration_on)) == PrefKeys::kOn) feedback::HeavyHaptic();
    feedback::PlaySound(4);
}

void MainTruck::SmallCarOn(eng::GameObject* car) {
    if (smallCarOn < 1 || smallCarOn > 3) return;  // the truck shows three cars at most
    // Slots count from 1 and the arrays from 0, so the third car uses index 2. The counter then
    // becomes 4 and later calls return above.
    const auto slot = static_cast<std::size_t>(smallCarOn - 1);
    if (CarComeParti && AllSmallCars[slot]) {
        glm::vec3 p = CarComeParti->transform().position();
        p.x = AllSmallCars[slot]->transform.position().x;
        CarComeParti->transform().setPosition(p);
        CarComeParti->Play();
    }
    const Unit* unit = car ? car->GetComponent<Unit>() : nullptr;
    const bool vipCar = unit && unit->VipCar;
    // A VIP car on an ordinary truck shows the ordinary model.
    eng::GameObject* model = (VipTruck && vipCar) ? VipSmallCars[slot] : AllSmallCars[slot];
    if (model) model->SetActive(true);
    smallCarOn += 1;
}

void MainTruck::Delay() {
    TL_EXPECTS(QueueSpotChecker::instance, "the level scene has its queue spots");
    QueueSpotChecker::instance->Delay();
}
