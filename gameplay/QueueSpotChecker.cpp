#include "gameplay/QueueSpotChecker.h"

#include <algorithm>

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

void QueueSpotChecker::MakeSpotFilled(eng::GameObject* car) {
    if (OneTime || !car) return;
    CarParkedName = car->name;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    auto& waiting = qh->WaitingCars;
    if (std::find(waiting.begin(), waiting.end(), eng::Ref<eng::GameObject>(car)) == waiting.end())
        waiting.emplace_back(car);
    OneTime = true;
}

void QueueSpotChecker::MakeSpotAvailable(eng::GameObject* car) {
    OneTime = false;
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    auto& free = qh->AllAvailableSpots;
    if (std::find(free.begin(), free.end(), gameObject()) == free.end()) {
        free.push_back(gameObject());
        SpotState = CurrentState::Available;
        gameObject()->layer = Default;
    }
    auto& waiting = qh->WaitingCars;
    auto it = std::find(waiting.begin(), waiting.end(), eng::Ref<eng::GameObject>(car));
    if (car && it != waiting.end()) waiting.erase(it);
}

void QueueSpotChecker::Delay() { StartCoroutine(DelayRoutine()); }

eng::Routine QueueSpotChecker::DelayRoutine() {
    co_await eng::WaitForSeconds{0.2};
    QueueHandling* qh = QueueHandling::instance;
    TL_EXPECTS(qh, "the level scene has its queue");
    if (qh->isTruckMoving())
        qh->StartCoroutine("CheckingIfAllSpotCovered", qh->CheckingIfAllSpotCovered());
    else
        qh->StartCoroutine("CheckingIfAllSpotCoveredCurrently", qh->CheckingIfAllSpotCoveredCurrently());
}
