/*
 * Moves one spot between free and taken while the queue's lists follow along. Take closes the spot
 * to other paths, MakeSpotFilled books its waiting car once, and MakeSpotAvailable reopens it and
 * drops the car. Delay starts a queue-full check a moment later.
 */
#include "gameplay/QueueSpotChecker.h"

#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "gameplay/QueueHandling.h"

eng::SceneInstance<QueueSpotChecker> QueueSpotChecker::instance;


void QueueSpotChecker::Awake() { instance = this; }

void QueueSpotChecker::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void QueueSpotChecker::Start() {
    UnWalkable = eng::LayerMask::NameToLayer("Unwalkable");
    Default = eng::LayerMask::NameToLayer("Default");
    OneTime = false;
}

void QueueSpotChecker::Take() {
    gameObject()->layer = UnWalkable;
    SpotState = CurrentState::Filled;
}

void QueueSpotChecker::MakeSpotFilled(eng::GameObject* car) {
    // OneTime keeps a second call from renaming or rebooking the spot until MakeSpotAvailable
    // clears it.
    if (OneTime || !car) return;
    CarParkedName = car->name;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    qh->AddWaitingCar(car);
    OneTime = true;
}

void QueueSpotChecker::MakeSpotAvailable(eng::GameObject* car) {
    OneTime = false;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    // State and layer change only if the queue did not already count the spot free; the car leaves
    // the waiting list either way.
    if (qh->FreeSpot(gameObject())) {
        SpotState = CurrentState::Available;
        gameObject()->layer = Default;
    }
    qh->RemoveWaitingCar(car);
}

void QueueSpotChecker::Delay() { StartCoroutine(DelayRoutine()); }

eng::Routine QueueSpotChecker::DelayRoutine() {
    co_await eng::WaitForSeconds{0.2};
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    // Asked after the wait, so a truck change that began or ended meanwhile decides the check.
    if (qh->isTruckMoving())
        qh->StartCoroutine("CheckingIfAllSpotCovered", qh->CheckingIfAllSpotCovered());
    else
        qh->StartCoroutine("CheckingIfAllSpotCoveredCurrently", qh->CheckingIfAllSpotCoveredCurrently());
}
