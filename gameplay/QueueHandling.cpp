#include "gameplay/QueueHandling.h"

#include <algorithm>
#include <string>

#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "gameplay/BusStop.h"
#include "gameplay/Feedback.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/TruckController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"

eng::SceneInstance<QueueHandling> QueueHandling::instance;

namespace {

// The helicopter can be used from this level index on; below it its button stays as the
// level loader left it.
constexpr int kHelicopterFromLevel = 14;

::MainTruck* TruckOf(eng::GameObject* g) { return g ? g->GetComponent<::MainTruck>() : nullptr; }
VipTruckScript* VipOf(eng::GameObject* g) { return g ? g->GetComponent<VipTruckScript>() : nullptr; }
Unit* CarOf(eng::GameObject* g) { return g ? g->GetComponent<Unit>() : nullptr; }

std::string ChargeLabel(int count) { return count <= 0 ? std::string("AD") : std::to_string(count); }

void AppendMissing(std::vector<eng::Ref<eng::GameObject>>& into, const std::vector<eng::Ref<eng::GameObject>>& from) {
    for (const auto& r : from)
        if (std::find(into.begin(), into.end(), r) == into.end()) into.push_back(r);
}

// Room on the truck for a car of its colour, as the queue-full checks judge it: a VIP
// truck needs both kinds of place still open; a truck without VIP places takes any car.
bool HasRoomForCheck(eng::GameObject* truck) {
    if (VipTruckScript* vip = VipOf(truck)) return vip->HasRoom();
    return true;
}
}  // namespace

void QueueHandling::Awake() {
    instance = this;
    TotalSpacesForCarWaiting = 5;
}

void QueueHandling::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void QueueHandling::Start() { StartCoroutine(SceneStart()); }

eng::Routine QueueHandling::SceneStart() {
    MakeNextSpotFree();
    MatchedChecked = 0;
    isTruckMoving = true;  // the trucks are rolling into their stops
    TotalSpacesForCarWaiting = 5;
    if (AbilityAvailableHeli)
        AbilityAvailableHeli->text =
            ChargeLabel(eng::PlayerPrefs::GetInt(std::string(PrefKeys::HelicopterCount), PrefKeys::kDefaultCharges));
    if (AbilityAvailableTiles)
        AbilityAvailableTiles->text =
            ChargeLabel(eng::PlayerPrefs::GetInt(std::string(PrefKeys::TilesCount), PrefKeys::kDefaultCharges));
    co_await eng::WaitForSeconds{1.0};
    isTruckMoving = false;
}

void QueueHandling::SetChopperInput(bool on) {
    if (feedback::LevelPlayed() > kHelicopterFromLevel && ChopperBtn) ChopperBtn->setEnabled(on);
}

void QueueHandling::MakeNextSpotFree() {
    AllAvailableSpots.clear();
    for (eng::GameObject* spot : AllQueueSpot)
        if (auto* c = spot ? spot->GetComponent<QueueSpotChecker>() : nullptr; c && c->SpotState == CurrentState::Available)
            AllAvailableSpots.push_back(spot);
    smallest = INT_MAX;
    if (AllAvailableSpots.empty()) return;  // queue full: the last spot handed out stays named
    for (eng::GameObject* spot : AllAvailableSpots) {
        const int n = spot->GetComponent<QueueSpotChecker>()->SpotNumber;
        if (n < smallest) {
            AvalibleSpot = spot;
            smallest = n;
        }
    }
}

void QueueHandling::MoveQueueCar() {
    SetChopperInput(false);
    StartCoroutine(TruckChange());
}

eng::Routine QueueHandling::TruckChange() {
    isTruckMoving = true;
    co_await eng::WaitForSeconds{0.2};

    if (TruckController* tc = TruckController::instance)
        for (eng::GameObject* t : tc->AllTrucks)
            if (::MainTruck* truck = TruckOf(t)) truck->CheckingNextStop();
    co_await eng::WaitForSeconds{0.8};

    BusStop::ClearLatches();
    CheckingIsSmallCarLoaded();
    co_await eng::WaitForSeconds{0.05};

    if (TruckController::instance) TruckController::instance->CheckLevelCompleted();
    co_await eng::WaitForSeconds{0.5};

    if (WaitingCars.empty()) co_return;
    AppendMissing(BackingUpWaitingCars, WaitingCars);
    co_await eng::WaitForSeconds{0.2};

    isTruckMoving = false;
    {
        int sent = 0;
        for (std::size_t i = 0; i < BackingUpWaitingCars.size(); ++i) {
            if (!PassEntry(i, sent)) continue;
            MakeNextSpotFree();
            co_await eng::WaitForSeconds{0.2};
        }
    }

    BackingUpWaitingCars.clear();
    AppendMissing(BackingUpWaitingCars, WaitingCars);
    co_await eng::WaitForSeconds{0.4};

    if (MatchedChecked > 2) {
        // The queue alone has filled the new truck: it leaves in turn.
        MatchedChecked = 0;
        MoveQueueCar();
        co_return;
    }
    co_await eng::WaitForSeconds{0.4};
    StartCoroutine("ChkMoveAgain", ChkMoveAgain());
}

eng::Routine QueueHandling::ChkMoveAgain() {
    int sent = 0;
    for (std::size_t i = 0; i < BackingUpWaitingCars.size(); ++i) {
        if (!PassEntry(i, sent)) continue;
        MakeNextSpotFree();
        co_await eng::WaitForSeconds{0.2};
    }
    // As after the first pass: once the last car sent has had its time to climb aboard,
    // a truck the queue has filled must leave, or nothing else would ever send it off.
    co_await eng::WaitForSeconds{0.4};
    if (MatchedChecked > 2) {
        MatchedChecked = 0;
        MoveQueueCar();
    }
}

bool QueueHandling::PassEntry(std::size_t index, int& sent) {
    eng::GameObject* carObj = BackingUpWaitingCars[index].get();
    if (!carObj) return false;
    Unit* car = CarOf(carObj);
    ::MainTruck* truck = TruckOf(MainTruck);
    if (!car || !truck || car->carColor != truck->BusColor) return true;

    bool send = false;
    if (VipTruckScript* vip = VipOf(MainTruck)) {
        int& received = car->VipCar ? vip->VipCarReceived : vip->NormalCarReceived;
        const int total = car->VipCar ? vip->TotalVipCar : vip->TotalNormalCar;
        if (received < total) {
            received += 1;
            send = sent < 3;
        }
    } else {
        send = sent < 3 && truck->SmallCarCounter < 3;
    }
    if (send) {
        sent += 1;
        car->MoveFromWaiting();
        car->DestroyItself();
    }
    return true;
}

void QueueHandling::CheckingIsSmallCarLoaded() {
    if (::MainTruck* truck = TruckOf(MainTruck)) {
        VipTruckScript* vip = VipOf(MainTruck);
        int vipCount = 0;
        int normalCount = 0;
        for (const auto& ref : WaitingCars) {
            Unit* car = CarOf(ref.get());
            if (!car || car->carColor != truck->BusColor) continue;
            if (vip) {
                int& count = car->VipCar ? vipCount : normalCount;
                if (count < (car->VipCar ? vip->TotalVipCar : vip->TotalNormalCar)) {
                    truck->SmallCarCounter += 1;
                    count += 1;
                }
            } else if (truck->SmallCarCounter <= 2) {
                truck->SmallCarCounter += 1;
            }
        }
    }
    StartCoroutine(ClearTruckMovingRealtime());
}

eng::Routine QueueHandling::ClearTruckMovingRealtime() {
    co_await eng::WaitForSecondsRealtime{0.3};
    isTruckMoving = false;
}

void QueueHandling::ReloadScene() { eng::SceneManager::LoadScene(0); }

eng::Routine QueueHandling::CheckingIfAllSpotCoveredCurrently() {
    bool Gameover = true;
    if (static_cast<int>(WaitingCars.size()) < TotalSpacesForCarWaiting) co_return;
    co_await eng::WaitForSeconds{0.1};

    if (::MainTruck* truck = TruckOf(MainTruck)) {
        for (std::size_t i = 0; i < WaitingCars.size(); ++i) {
            Unit* car = CarOf(WaitingCars[i].get());
            if (!car) {
                Gameover = false;  // a car has left: the queue is not really full
                break;
            }
            if (car->carColor != truck->BusColor) continue;
            if (VipOf(MainTruck) && !HasRoomForCheck(MainTruck)) {
                Gameover = true;
                continue;
            }
            Gameover = false;
            break;
        }
        if (!Gameover) eng::Debug::Log("NotWin");
    }
    co_await eng::WaitForSeconds{0.4};

    ::MainTruck* truck = TruckOf(MainTruck);
    if (!isTruckMoving && truck && truck->SmallCarCounter <= 2 && Gameover) BringUpFailure();
}

eng::Routine QueueHandling::CheckingIfAllSpotCovered() {
    bool Gameover = true;
    co_await eng::WaitForSeconds{1.1};
    if (static_cast<int>(BackingUpWaitingCars.size()) < TotalSpacesForCarWaiting) co_return;

    ::MainTruck* main = TruckOf(MainTruck);
    ::MainTruck* upcoming = TruckOf(UpComingTruck);
    for (std::size_t i = 0; i < BackingUpWaitingCars.size(); ++i) {
        Unit* car = CarOf(BackingUpWaitingCars[i].get());
        if (!car) {
            Gameover = false;
            break;
        }
        const bool fitsMain = main && car->carColor == main->BusColor;
        const bool fitsUpcoming = upcoming && car->carColor == upcoming->BusColor;
        if (!fitsMain && !fitsUpcoming) continue;
        if (car->VipCar) {
            if (HasRoomForCheck(MainTruck) || fitsUpcoming) {
                Gameover = false;
                break;
            }
            Gameover = true;
            continue;
        }
        if (VipOf(MainTruck)) {
            if (HasRoomForCheck(MainTruck)) {
                Gameover = false;
                break;
            }
            Gameover = true;
            continue;
        }
        Gameover = false;
        break;
    }
    if (!Gameover) eng::Debug::Log("NotWin");

    main = TruckOf(MainTruck);
    if (!isTruckMoving && main && main->SmallCarCounter <= 2) {
        co_await eng::WaitForSeconds{0.5};
        if (Gameover) BringUpFailure();
    }
}

void QueueHandling::BringUpFailure() {
    eng::Debug::Log("GameOver");
    LoadLevel* ll = LoadLevel::instance;
    if (ll) {
        ll->CheckForPopUp = true;
        // The player has just paid to go on: this queue gets its chance first.
        if (ll->CoinsAvailable) return;
        if (ll->LevelFailed) ll->LevelFailed->SetActive(true);
        if (TotalSpacesForCarWaiting == 8 && ll->KeepPlaying) ll->KeepPlaying->SetActive(false);
    }
    eng::Time::setTimeScale(0.0f);
    feedback::PlaySound(2);
}

void QueueHandling::OpenExtraSpots() {
    if (ExtraTilesBtn) ExtraTilesBtn->interactable = false;
    for (eng::GameObject* spot : ExtraQueueSpotForAbility) {
        if (!spot) continue;
        spot->SetActive(true);
        AllQueueSpot.push_back(spot);
        AllAvailableSpots.push_back(spot);
    }
    TotalSpacesForCarWaiting = 8;
}

void QueueHandling::MakeOtherQueueSpotAvailable2() {
    OpenExtraSpots();
    if (!AllAvailableSpots.empty()) AvalibleSpot = AllAvailableSpots.front();
    feedback::PlaySound(0);
}
