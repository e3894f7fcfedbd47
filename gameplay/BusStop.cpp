/*
 * Looks straight up from each stop that has a role and acts on the truck it meets: the main and
 * upcoming stops hand it to the queue, the full stop drives it away. Each role has one latch,
 * shared by all stops of the same engine. A find sets it, and that role then stays idle until
 * ClearLatches runs.
 */
#include "gameplay/BusStop.h"

#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "gameplay/QueueHandling.h"

eng::EngineLocal<bool> BusStop::CheckRayCast;
eng::EngineLocal<bool> BusStop::CheckRayCastUpcomingBus;
eng::EngineLocal<bool> BusStop::CheckRayCastFullBus;

namespace {

// A filled truck leaves the lane this far along X.
constexpr float kDriveOff = 30.0f;
constexpr float kDriveOffTime = 1.35f;

// Null also when the ray hits something not tagged "Truck", so the caller's latch stays open and
// it tries again next frame.
eng::GameObject* TruckAbove(glm::vec3 from, float distance) {
    eng::RaycastHit hit;
    if (!eng::Physics::Raycast(from, glm::vec3(0.0f, 1.0f, 0.0f), &hit, distance)) return nullptr;
    eng::GameObject* g = hit.gameObject();
    return g && g->CompareTag("Truck") ? g : nullptr;
}
}  // namespace

void BusStop::ClearLatches() {
    CheckRayCast = false;
    CheckRayCastUpcomingBus = false;
    CheckRayCastFullBus = false;
}

// The latches are static and outlive the stops, so a new scene must clear them or its stops would
// never look.
void BusStop::Start() { ClearLatches(); }

void BusStop::Update() {
    // Most stops have no role, or have seen their truck: they have nothing to look for.
    const bool main = MainStop && !CheckRayCast, upcoming = UpcomingBus && !CheckRayCastUpcomingBus,
               exit = FullBus && !CheckRayCastFullBus;
    if (!main && !upcoming && !exit) return;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    const glm::vec3 p = transform().position();
    if (MainStop && !CheckRayCast) {
        if (eng::GameObject* t = TruckAbove(p, raycastDistance)) {
            qh->MainTruck = t;
            CheckRayCast = true;
        }
    }
    if (UpcomingBus && !CheckRayCastUpcomingBus) {
        if (eng::GameObject* t = TruckAbove(p, raycastDistance)) {
            qh->UpComingTruck = t;
            CheckRayCastUpcomingBus = true;
        }
    }
    if (FullBus && !CheckRayCastFullBus) {
        if (eng::GameObject* t = TruckAbove(p + glm::vec3(-2.0f, 0.0f, 0.0f), raycastDistance)) {
            // The target is relative: a truck at x = 4 ends at x = 34. The latch below keeps the
            // next frame from starting a second move.
            eng::Tween::moveX(t, t->transform.position().x + kDriveOff, kDriveOffTime)
                .setEase(eng::Ease::Linear)
                .setOnComplete([t] { t->SetActive(false); });
            CheckRayCastFullBus = true;
        }
    }
}
