#include "gameplay/Unit.h"

#include <glm/gtx/norm.hpp>

#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "engine/Contract.h"
#include "engine/Effects.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Feedback.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TutorialController.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"

namespace {

// A car bound for the truck stops this far short of it, on the lot side.
constexpr glm::vec3 kTruckApproach{0.0f, 0.0f, -5.0f};
// Closer than this, the car stands on its waypoint.
constexpr float kOnWaypoint = 9.99999944e-11f;

MainTruck* TruckAtStop() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!qh->MainTruck) return nullptr;
    return qh->MainTruck->GetComponent<MainTruck>();
}

// A car that has left the lot is no longer the player's to tap or to pick.
void RemoveFromLot(const std::string& carName) {
    CurrentLevelManager* lm = CurrentLevelManager::instance;
    TL_EXPECTS(lm, "the level has its list of cars");
    lm->RemoveCar(carName);
}

// Returns the target itself once it is within one step, so a car cannot overshoot: with a step of
// 1, going from 0 to 10 gives 1, and from 9.5 gives exactly 10. FollowPath relies on that exact
// landing.
glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    if (len <= maxStep || len == 0.0f) return to;
    return from + d / len * maxStep;
}

// The queue names only its spots as a car's target.
QueueSpotChecker* SpotOf(eng::GameObject* target) {
    auto* spot = target->GetComponent<QueueSpotChecker>();
    TL_EXPECTS(spot, "a queue spot has its checker");
    return spot;
}

void HandTutorialOn() {
    // Only the tutorial level has a TutorialController.
    if (feedback::IsTutorial() && TutorialController::instance) TutorialController::instance->IndicatorSwitch();
}

}  // namespace

void Unit::Start() {
    UnWalkable = eng::LayerMask::NameToLayer("Unwalkable");
    Default = eng::LayerMask::NameToLayer("Default");
    // A car at rest counts as an obstacle for the others' searches; CarMovingFun lifts this for
    // the car's own search.
    gameObject()->layer = UnWalkable;
    Ismoved = false;
    isMatched = false;
    // A car may stand without a lot round it (drawn or heard on its own); a tap looks the
    // helicopter up again when none was found here.
    Chopper = QueueHandling::instance ? QueueHandling::instance->Chopper : nullptr;
    ChopperWork = false;
}

bool Unit::IsPointerOverUIObject() { return eng::EventSystem::IsPointerOverGameObject(); }

void Unit::OnTap() {
    if (IsPointerOverUIObject()) return;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!qh->MainTruck) return;

    if (qh->HelicopterMode) {
        ChopperScript* chopper = Chopper ? Chopper->GetComponent<ChopperScript>() : nullptr;
        if (!chopper) chopper = ChopperScript::instance;
        TL_EXPECTS(chopper, "the level has its helicopter");
        if (!chopper->AnimationWorking || !ChopperWork) return;
        // Lit at the press, yet taken since (its tap's path came in, the truck filled).
        if (!ChopperScript::Pickable(*this, ChopperScript::RoomLeft())) return;
        const std::string carName = gameObject()->name;
        chopper->ChopperFun(gameObject());
        RemoveFromLot(carName);
        return;
    }

    if (Ismoved || isRandomCar) return;
    // Only the car the tutorial hand points at takes a tap.
    if (TutorialController::HoldsBack(gameObject())) return;
    CarMovingFun();
    RunningLevel& running = RunningLevel::Get();
    TL_EXPECTS(running.open(), "the level scene has its loader");
    // Only the tutorial level has a TutorialController.
    if (running.tutorial() && TutorialController::instance && TutorialController::instance->HandIndicator)
        TutorialController::instance->HandIndicator->SetActive(false);
    running.SetKeptPlaying(false);
}

rules::CarKind Unit::Kind() const { return rules::CarKind{carColor, VipCar}; }

bool Unit::FitsTruck(const MainTruck* truck) const { return truck && rules::Fits(truck->Fill(), Kind()); }

void Unit::CarMovingFun() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    MainTruck* truck = TruckAtStop();
    if (!truck) return;

    gameObject()->layer = Default;  // free our own cells for our own search
    TL_EXPECTS(Grid::instance, "the level scene has its grid");
    Grid::instance->CreateGrid();

    int sameColour = 0;
    for (const auto& ref : qh->WaitingCars())
        if (eng::GameObject* g = ref.get())
            if (const Unit* u = g->GetComponent<Unit>(); u && u->carColor == carColor) ++sameColour;

    const rules::TapDecision decision = rules::DecideTap(truck->Fill(), Kind(), sameColour);
    if (decision.debug) Debuging = decision.debug;
    const bool matched = decision.toTruck;

    isMatched = matched;
    target = qh->AvalibleSpot;
    Ismoved = true;

    if (!matched && !target) {
        // A scene without a queue row has nowhere to send the car: it cannot move.
        OnPathFound({}, false);
        return;
    }
    const glm::vec3 end = matched ? truck->transform().position() + kTruckApproach : target->transform.position();
    eng::Ref<Unit> self(this);
    PathRequestManager::RequestPath(transform().position(), end,
                                    [self](std::vector<glm::vec3> newPath, bool ok) {
                                        if (Unit* u = self.get()) u->OnPathFound(std::move(newPath), ok);
                                    });
}

void Unit::PlayClip(const std::string& clip) {
    auto* anim = gameObject()->GetComponentInChildren<eng::Animation>();
    TL_EXPECTS(anim, "a car has its animation");
    anim->Play(clip);
}

void Unit::ResetAni() { PlayClip("CarIdle_Ani"); }

void Unit::PlayWrongMove() {
    PlayClip("CarWrongAni");
    if (RandomParti) RandomParti->RandomParti();
}

void Unit::OnPathFound(std::vector<glm::vec3> newPath, bool pathSuccessful) {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!pathSuccessful) {
        gameObject()->layer = UnWalkable;
        Ismoved = false;
        PlayWrongMove();
        // The tap hid the hand; with no drive to end, nothing else would show it again.
        HandTutorialOn();
        return;
    }

    // Another car may have taken our place in the frame the search took (the spot was
    // booked, a lower spot came free, or the truck filled up): choose again rather than
    // park two cars on one spot or overload the truck.
    if (isMatched ? !FitsTruck(TruckAtStop())
                  : (!target || target != qh->AvalibleSpot || SpotOf(target)->SpotState == CurrentState::Filled)) {
        CarMovingFun();
        return;
    }

    path = std::move(newPath);
    targetIndex = 0;
    RemoveFromLot(gameObject()->name);

    if (!isMatched) {
        SpotOf(target)->Take();
        MakeSpotBooked(qh->AvalibleSpot);
        qh->MakeNextSpotFree();
    } else {
        Chk();
        auto* col = GetComponent<eng::Collider>();
        TL_EXPECTS(col, "a car has its collider");
        col->setEnabled(false);
        if (MainTruck* truck = TruckAtStop()) {
            rules::TruckFill fill = truck->Fill();
            rules::BookPlace(fill);
            truck->SetFill(fill);
        }
    }

    // The places are taken before the drive starts, so a drive that ends at once (start
    // and end in one grid cell) finds its booking in place.
    StartCoroutine("FollowPath", FollowPath());
}

void Unit::Chk() {
    MainTruck* truck = TruckAtStop();
    if (!truck) return;
    rules::TruckFill fill = truck->Fill();
    // Counts the car under the place for its kind, VIP or ordinary; the general booking is made
    // separately in OnPathFound.
    if (rules::CountPlaceOfKind(fill, Kind())) Debuging = "Matched";
    truck->SetFill(fill);
}

void Unit::MakeSpotBooked(eng::GameObject* Target) {
    if (!Target) return;
    SpotOf(Target)->MakeSpotFilled(gameObject());
}

void Unit::MakeSpotAvailable(eng::GameObject* Target) {
    if (!Target) return;
    SpotOf(Target)->MakeSpotAvailable(gameObject());
}

void Unit::NearEnd() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (qh->CarSmashParti)
        qh->CarSmashParti->transform().setPosition(transform().position() + glm::vec3(0.0f, 2.0f, 1.0f));
    eng::Tween::rotateLocal(gameObject(), glm::vec3(0.0f), 0.0f);
}

eng::Routine Unit::FollowPath() {
    bool FirstTime = false;
    bool followingPath = true;
    if (SmokeParti) SmokeParti->Play();

    if (path.empty()) {
        // Start and end share a grid cell: the car is already where it was going.
        NearEnd();
        isMatched ? FinishAtTruck() : FinishAtQueue();
        followingPath = false;
        co_return;
    }

    glm::vec3 currentWaypoint = path[0];
    while (followingPath) {
        const glm::vec3 pos = transform().position();
        // The limit is a squared distance, about 0.00001 units in length. It works because
        // MoveTowards lands exactly on the waypoint.
        if (glm::length2(pos - currentWaypoint) < kOnWaypoint) {
            targetIndex += 1;
            // Fires once, when at most four waypoints are left: on a path of 10 points at index 6,
            // on one of 5 or fewer at the first waypoint reached.
            if (targetIndex + 4 >= static_cast<int>(path.size()) && !FirstTime) {
                FirstTime = true;
                NearEnd();
            }
            if (targetIndex >= static_cast<int>(path.size())) {
                isMatched ? FinishAtTruck() : FinishAtQueue();
                followingPath = false;
                co_return;
            }
            currentWaypoint = path[static_cast<std::size_t>(targetIndex)];
        }

        // The step is tied to the physics clock, not the frame, as the cars were tuned.
        const float fixed = eng::Time::fixedDeltaTime();
        const glm::vec3 toward = currentWaypoint - pos;
        const glm::quat rot = transform().rotation();
        // On the waypoint itself there is no direction to look in, so the rotation is kept.
        const glm::quat wanted = glm::length2(toward) > 0.0f ? eng::LookRotation(toward) : rot;
        // With a fixed step of 0.02 s the car moves up to 1 unit per frame and turns 0.8 of the
        // remaining angle; the clamp stops a longer step from turning past the wanted rotation.
        const glm::vec3 newPos = MoveTowards(pos, currentWaypoint, 50.0f * fixed);
        const glm::quat newRot = glm::slerp(rot, wanted, glm::clamp(40.0f * fixed, 0.0f, 1.0f));
        transform().setPosition(newPos);
        transform().setRotation(newRot);
        co_await eng::NextFrame{};
    }
}

void Unit::FinishAtTruck() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    HandTutorialOn();
    if (qh->DeliveryFillsTruck()) {
        // The truck change marks the trucks as moving the moment it starts.
        qh->SetChopperInput(false);
        qh->MoveQueueCar();
    } else {
        HandTutorialOn();
    }
    eng::GameObject* self = gameObject();
    eng::Tween::rotateLocal(self, glm::vec3(0.0f), 0.0f);
    eng::Tween::moveY(self, -0.5f, 0.2f).setOnComplete([self] {
        if (MainTruck* truck = TruckAtStop()) truck->SmallCarOn(self);
        eng::Destroy(self);
    });
    eng::Tween::scale(self, glm::vec3(0.85f), 0.2f);
    if (eng::PlayerPrefs::GetString(std::string(PrefKeys::vibration_on)) == PrefKeys::kOn) feedback::MediumHaptic();
    feedback::PlaySound(1);
}

void Unit::FinishAtQueue() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (SmokeParti) SmokeParti->Stop();
    eng::Tween::rotateLocal(gameObject(), glm::vec3(0.0f), 0.2f);
    PlayClip("CarParkedAni");
    if (target) {
        transform().setLocalPosition(target->transform.localPosition() + glm::vec3(0.0f, 0.0f, 0.3f));
        SpotOf(target)->Delay();
        if (qh->ParkedParti) {
            qh->ParkedParti->transform().setPosition(target->transform.position());
            qh->ParkedParti->Play();
        }
    }
    HandTutorialOn();
    if (eng::PlayerPrefs::GetString(std::string(PrefKeys::vibration_on)) == PrefKeys::kOn) feedback::MediumHaptic();
    feedback::PlaySound(1);
}

void Unit::MoveFromWaiting() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    MainTruck* truck = TruckAtStop();
    if (!truck) return;
    rules::TruckFill fill = truck->Fill();
    if (!rules::TakeFromQueue(fill, qh->MatchedChecked)) return;
    truck->SetFill(fill);

    // A car still on its way to the queue is taken straight to the truck instead.
    StopCoroutine("FollowPath");

    const glm::vec3 truckPos = truck->transform().position();
    const glm::vec3 toward = truckPos - transform().position();
    if (glm::length2(toward) > 0.0f) {
        const float frac = glm::clamp(25.0f * eng::Time::deltaTime(), 0.0f, 1.0f);
        transform().setRotation(glm::slerp(transform().rotation(), eng::LookRotation(toward), frac));
    }
    eng::GameObject* self = gameObject();
    eng::Tween::move(self, truckPos + glm::vec3(-2.0f, 0.0f, -5.5f), 0.4f).setOnComplete([self] {
        eng::Tween::moveY(self, -0.5f, 0.1f);
        eng::Tween::scale(self, glm::vec3(0.85f), 0.1f);
    });
}

void Unit::DestroyItself() {
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (!qh->CountSentCar()) return;
    MakeSpotAvailable(target);
    StartCoroutine(BoardAfterWait());
}

eng::Routine Unit::BoardAfterWait() {
    // As long as the move in MoveFromWaiting, which leaves the car time to cross before it is
    // removed.
    co_await eng::WaitForSeconds{0.4};
    if (MainTruck* truck = TruckAtStop()) truck->SmallCarOn(gameObject());
    eng::Destroy(gameObject());
}

void Unit::SpotLightFun() {
    MainTruck* truck = TruckAtStop();
    if (!truck || truck->BusColor != carColor) return;
    if (SpotLight) SpotLight->SetActive(true);
    ChopperWork = true;
    TL_EXPECTS(QueueHandling::instance, "the level scene has its queue");
    QueueHandling::instance->CheckNotCarFound += 1;
}

void Unit::SpotLightFunOff() {
    MainTruck* truck = TruckAtStop();
    // Compares with the truck now at the stop, so it has to run before the truck changes; a car
    // lit for another colour is left as it is.
    if (!truck || truck->BusColor != carColor) return;
    if (SpotLight) SpotLight->SetActive(false);
    ChopperWork = false;
}
