#include "gameplay/QueueHandling.h"

#include <algorithm>
#include <optional>
#include <string>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "gameplay/BusStop.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/Feedback.h"
#include "gameplay/MainLight.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/TruckController.h"
#include "gameplay/Truck_lock_system.h"
#include "gameplay/Unit.h"
#include "level/rules/Rules.h"

eng::SceneInstance<QueueHandling> QueueHandling::instance;

namespace {

::MainTruck* TruckOf(eng::GameObject* g) { return g ? g->GetComponent<::MainTruck>() : nullptr; }
Unit* CarOf(eng::GameObject* g) { return g ? g->GetComponent<Unit>() : nullptr; }

// The waiting cars as the queue-full checks read them: an empty entry for a car that has left.
std::vector<std::optional<rules::CarKind>> KindsOf(const std::vector<eng::Ref<eng::GameObject>>& cars) {
    // One entry is made for each ref, so the size still equals the number of cars listed, gone or
    // not.
    std::vector<std::optional<rules::CarKind>> out;
    out.reserve(cars.size());
    for (const auto& ref : cars) {
        if (Unit* car = CarOf(ref.get())) out.emplace_back(car->Kind());
        else out.emplace_back(std::nullopt);
    }
    return out;
}

void LogEvent(const char* word) {
    // A scene started on its own, without the first scene's services, logs no events.
    if (FirebaseManager* analytics = FirebaseManager::Registered()) analytics->LogFirebaseEvent("GP_", word, -1);
}

// A count of 3 reads "3"; 0 or less reads "AD", as the next press offers a rewarded ad instead.
std::string ChargeLabel(int count) { return count <= 0 ? std::string("AD") : std::to_string(count); }

// A press spends one of the charges as stored now, in one step with reading them: another
// copy of the game on the same save may have earned or spent one meanwhile.
rules::ChargePress SpendCharge(std::string_view key) {
    rules::ChargePress press;
    savedcount::Update(key, PrefKeys::kDefaultCharges, [&](int charges) {
        press = rules::PressAbility(charges);
        return press.spent ? std::optional<int>(press.left) : std::nullopt;
    });
    return press;
}

// Keeps the order and adds no ref twice: [B, C] appended to [A, B] gives [A, B, C].
void AppendMissing(std::vector<eng::Ref<eng::GameObject>>& into, const std::vector<eng::Ref<eng::GameObject>>& from) {
    for (const auto& r : from)
        if (std::find(into.begin(), into.end(), r) == into.end()) into.push_back(r);
}
}  // namespace

namespace {
// One more charge under `key`; the label shows the new count.
void GrantCharge(std::string_view key, eng::Text* label) {
    const int count = savedcount::Add(key, 1, 0);
    if (label) label->text = std::to_string(count);
}
}  // namespace

void QueueHandling::Awake() {
    instance = this;
    TotalSpacesForCarWaiting = rules::QueueCapacity(false);
    // The ability charges a rewarded ad pays are stored the moment it is earned.
    Truck_lock_system::Register(RewardKind::ExtraTiles, this,
                                {[this] { GrantCharge(PrefKeys::TilesCount, AbilityAvailableTiles); }, {}});
    Truck_lock_system::Register(RewardKind::Chopper, this,
                                {[this] { GrantCharge(PrefKeys::HelicopterCount, AbilityAvailableHeli); }, {}});
}

void QueueHandling::OnDestroy() {
    if (instance == this) instance = nullptr;
    Truck_lock_system::Unregister(RewardKind::ExtraTiles, this);
    Truck_lock_system::Unregister(RewardKind::Chopper, this);
}

void QueueHandling::Start() { StartCoroutine(SceneStart()); }

eng::Routine QueueHandling::SceneStart() {
    MakeNextSpotFree();
    MatchedChecked = 0;
    SetTrucksMoving(true);  // the trucks are rolling into their stops
    TotalSpacesForCarWaiting = rules::QueueCapacity(false);
    if (AbilityAvailableHeli)
        AbilityAvailableHeli->text =
            ChargeLabel(savedcount::Read(PrefKeys::HelicopterCount, PrefKeys::kDefaultCharges));
    if (AbilityAvailableTiles)
        AbilityAvailableTiles->text = ChargeLabel(savedcount::Read(PrefKeys::TilesCount, PrefKeys::kDefaultCharges));
    co_await eng::WaitForSeconds{1.0};
    SetTrucksMoving(false);
}

void QueueHandling::SetChopperInput(bool on) {
    // This switches the button component itself and leaves interactable alone, so a truck's
    // arrival cannot lift the block set by a spent charge.
    if (rules::HelicopterUnlocked(feedback::LevelPlayed()) && ChopperBtn) ChopperBtn->setEnabled(on);
}

void QueueHandling::AddWaitingCar(eng::GameObject* car) {
    if (car && std::find(waitingCars_.begin(), waitingCars_.end(), eng::Ref<eng::GameObject>(car)) == waitingCars_.end())
        waitingCars_.emplace_back(car);
}

void QueueHandling::RemoveWaitingCar(eng::GameObject* car) {
    auto it = std::find(waitingCars_.begin(), waitingCars_.end(), eng::Ref<eng::GameObject>(car));
    if (car && it != waitingCars_.end()) waitingCars_.erase(it);
}

bool QueueHandling::FreeSpot(eng::GameObject* spot) {
    if (std::find(freeSpots_.begin(), freeSpots_.end(), spot) != freeSpots_.end()) return false;
    freeSpots_.push_back(spot);
    return true;
}

void QueueHandling::MakeNextSpotFree() {
    freeSpots_.clear();
    std::vector<rules::SpotState> states;
    std::vector<eng::GameObject*> spots;
    for (eng::GameObject* spot : AllQueueSpot)
        if (spot) {
            auto* c = spot->GetComponent<QueueSpotChecker>();
            TL_EXPECTS(c, "a queue spot has its checker");
            const bool filled = c->SpotState != CurrentState::Available;
            if (!filled) freeSpots_.push_back(spot);
            states.push_back({c->SpotNumber, filled});
            spots.push_back(spot);
        }
    smallest = INT_MAX;
    const int next = rules::NextFreeSpot(states);
    if (next < 0) return;  // queue full: the last spot handed out stays named
    AvalibleSpot = spots[static_cast<std::size_t>(next)];
    smallest = states[static_cast<std::size_t>(next)].number;
}

bool QueueHandling::DeliveryFillsTruck() { return rules::DeliveredFillsTruck(MatchedChecked); }

bool QueueHandling::CountSentCar() { return rules::CountDelivery(MatchedChecked); }

void QueueHandling::MoveQueueCar() {
    SetChopperInput(false);
    StartCoroutine(TruckChange());
}

eng::Routine QueueHandling::TruckChange() {
    SetTrucksMoving(true);
    co_await eng::WaitForSeconds{0.2};

    TL_EXPECTS(TruckController::instance, "the level scene has its truck lane");
    for (eng::GameObject* t : TruckController::instance->AllTrucks)
        if (::MainTruck* truck = TruckOf(t)) truck->CheckingNextStop();
    co_await eng::WaitForSeconds{0.8};

    BusStop::ClearLatches();
    CheckingIsSmallCarLoaded();
    co_await eng::WaitForSeconds{0.05};

    TL_EXPECTS(TruckController::instance, "the level scene has its truck lane");
    TruckController::instance->CheckLevelCompleted();
    co_await eng::WaitForSeconds{0.5};

    if (waitingCars_.empty()) co_return;
    AppendMissing(BackingUpWaitingCars, waitingCars_);
    co_await eng::WaitForSeconds{0.2};

    SetTrucksMoving(false);
    {
        int sent = 0;
        for (std::size_t i = 0; i < BackingUpWaitingCars.size(); ++i) {
            if (!PassEntry(i, sent)) continue;
            MakeNextSpotFree();
            co_await eng::WaitForSeconds{0.2};
        }
    }

    BackingUpWaitingCars.clear();
    AppendMissing(BackingUpWaitingCars, waitingCars_);
    co_await eng::WaitForSeconds{0.4};

    if (rules::QueueFilledTruck(MatchedChecked)) {
        // The queue alone has filled the new truck: it leaves in turn.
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
    if (rules::QueueFilledTruck(MatchedChecked)) MoveQueueCar();
}

// The result tells whether the entry took a turn, not whether its car was sent: it is false only
// when the car no longer exists.
bool QueueHandling::PassEntry(std::size_t index, int& sent) {
    eng::GameObject* carObj = BackingUpWaitingCars[index].get();
    if (!carObj) return false;
    Unit* car = CarOf(carObj);
    ::MainTruck* truck = TruckOf(MainTruck);
    if (!car || !truck) return true;

    rules::TruckFill fill = truck->Fill();
    const bool send = rules::PassSends(fill, car->Kind(), sent);
    // Written back before the next entry is tried, since that entry reads the truck's counts
    // afresh.
    truck->SetFill(fill);
    if (send) {
        sent += 1;
        car->MoveFromWaiting();
        car->DestroyItself();
    }
    return true;
}

void QueueHandling::CheckingIsSmallCarLoaded() {
    if (::MainTruck* truck = TruckOf(MainTruck)) {
        std::vector<rules::CarKind> waiting;
        for (const auto& ref : waitingCars_)
            if (Unit* car = CarOf(ref.get())) waiting.push_back(car->Kind());
        rules::TruckFill fill = truck->Fill();
        rules::CountWaitingAboard(fill, waiting);
        truck->SetFill(fill);
    }
    StartCoroutine(ClearTruckMovingRealtime());
}

eng::Routine QueueHandling::ClearTruckMovingRealtime() {
    co_await eng::WaitForSecondsRealtime{0.3};
    SetTrucksMoving(false);
}

// Loads the scene at index 0, whichever scene is running.
void QueueHandling::ReloadScene() { eng::SceneManager::LoadScene(0); }

eng::Routine QueueHandling::CheckingIfAllSpotCoveredCurrently() {
    bool Gameover = true;
    if (static_cast<int>(waitingCars_.size()) < TotalSpacesForCarWaiting) co_return;
    co_await eng::WaitForSeconds{0.1};

    if (::MainTruck* truck = TruckOf(MainTruck)) {
        const rules::TruckFill fill = truck->Fill();
        Gameover = rules::NoWaitingCarFits(&fill, KindsOf(waitingCars_));
        if (!Gameover) eng::Debug::Log("NotWin");
    }
    co_await eng::WaitForSeconds{0.4};

    if (::MainTruck* truck = TruckOf(MainTruck)) {
        const rules::TruckFill fill = truck->Fill();
        if (rules::QueueStuck(true, trucksMoving_, &fill, Gameover)) BringUpFailure();
    }
}

eng::Routine QueueHandling::CheckingIfAllSpotCovered() {
    bool Gameover = true;
    co_await eng::WaitForSeconds{1.1};
    if (static_cast<int>(BackingUpWaitingCars.size()) < TotalSpacesForCarWaiting) co_return;

    {
        const ::MainTruck* main = TruckOf(MainTruck);
        const ::MainTruck* upcoming = TruckOf(UpComingTruck);
        const std::optional<rules::TruckFill> mainFill = main ? std::optional(main->Fill()) : std::nullopt;
        const std::optional<rules::TruckFill> upFill = upcoming ? std::optional(upcoming->Fill()) : std::nullopt;
        Gameover = rules::NoWaitingCarFitsEither(mainFill ? &*mainFill : nullptr, upFill ? &*upFill : nullptr,
                                                 KindsOf(BackingUpWaitingCars));
    }
    if (!Gameover) eng::Debug::Log("NotWin");

    if (::MainTruck* main = TruckOf(MainTruck)) {
        const rules::TruckFill fill = main->Fill();
        // Whether the check may end the level is decided now; nothing found then is final.
        if (rules::QueueStuck(true, trucksMoving_, &fill, true)) {
            co_await eng::WaitForSeconds{0.5};
            if (Gameover) BringUpFailure();
        }
    }
}

void QueueHandling::BringUpFailure() {
    eng::Debug::Log("GameOver");
    RunningLevel& running = RunningLevel::Get();
    TL_EXPECTS(running.open(), "the level scene has its loader");
    running.SetPopupUp(true);
    // The player has just paid to go on: this queue gets its chance first.
    if (running.keptPlaying()) return;
    running.SetOutcome(LevelOutcome::Failed);
    eng::Time::setTimeScale(0.0f);
    feedback::PlaySound(2);
}

void QueueHandling::OpenExtraSpots() {
    if (ExtraTilesBtn) ExtraTilesBtn->interactable = false;
    // The button is done for this level: its badge ("AD" once the charge is spent) would
    // offer a video that the button can no longer start.
    if (ExtraTilesBadge) ExtraTilesBadge->SetActive(false);
    float delay = 0.0f;
    for (eng::GameObject* spot : ExtraQueueSpotForAbility) {
        if (!spot) continue;
        spot->SetActive(true);
        // The new spots grow into place one after the other, so the player sees where
        // they came; on the real clock, as they may open while the game is paused.
        auto* checker = spot->GetComponent<QueueSpotChecker>();
        TL_EXPECTS(checker, "an extra spot is a queue spot");
        checker->appear = kSpotAppearFrom;
        eng::Ref<QueueSpotChecker> grown = checker;
        eng::Tween::value(kSpotAppearFrom, 1.0f, kSpotAppearSeconds, [grown](float v) {
            if (grown) grown->appear = v;
        })
            .setDelay(delay)
            .setEase(eng::Ease::OutBack)
            .setIgnoreTimeScale(true)
            .setOnComplete([grown] {
                if (grown) grown->appear = 1.0f;
            });
        delay += kSpotAppearStagger;
        AllQueueSpot.push_back(spot);
        freeSpots_.push_back(spot);
    }
    TotalSpacesForCarWaiting = rules::QueueCapacity(true);
}

void QueueHandling::MakeOtherQueueSpotAvailable2() {
    OpenExtraSpots();
    if (!freeSpots_.empty()) AvalibleSpot = freeSpots_.front();
    feedback::PlaySound(0);
}

void QueueHandling::MakeOtherQueueSpotAvailable() {
    const rules::ChargePress press = SpendCharge(PrefKeys::TilesCount);
    if (!press.spent) {
        if (AbilityAvailableTiles) AbilityAvailableTiles->text = ChargeLabel(0);
        TL_EXPECTS(Truck_lock_system::instance, "the level scene has its reward dispatcher");
        Truck_lock_system::instance->OfferRewardedAd("ExtraTilesBtn");
        LogEvent("AbilityReward_ExtraTiles");
        feedback::PlaySound(0);
        return;
    }
    if (AbilityAvailableTiles) AbilityAvailableTiles->text = ChargeLabel(press.left);
    OpenExtraSpots();
    // While a spot of the row is free the next car still goes there. With the row full the
    // spot named is a taken one: every car sent to it would be refused, and with eight
    // spaces the queue-full failure never comes, so the new spots must be handed out now.
    const QueueSpotChecker* named = AvalibleSpot ? AvalibleSpot->GetComponent<QueueSpotChecker>() : nullptr;
    if (!named || named->SpotState != CurrentState::Available) MakeNextSpotFree();
    LogEvent("ExtraTiles_Click_");
    feedback::PlaySound(0);
}

void QueueHandling::SetMainLight(bool area) {
    // The lot's light comes with the interface; the lane's rules also play without one.
    if (MainLight* light = DirectLight ? DirectLight->GetComponent<MainLight>() : nullptr)
        light->type = area ? LightType::Area : LightType::Directional;
}

void QueueHandling::MakeChopperWork() {
    const rules::ChargePress press = SpendCharge(PrefKeys::HelicopterCount);
    if (!press.spent) {
        if (AbilityAvailableHeli) AbilityAvailableHeli->text = ChargeLabel(0);
        TL_EXPECTS(Truck_lock_system::instance, "the level scene has its reward dispatcher");
        Truck_lock_system::instance->OfferRewardedAd("ChopperFun");
        LogEvent("AbilityReward_Helicopter");
        feedback::PlaySound(0);
        return;
    }
    if (AbilityAvailableHeli) AbilityAvailableHeli->text = ChargeLabel(press.left);
    if (ChopperBtn) ChopperBtn->interactable = false;

    ChopperScript* chopper = Chopper ? Chopper->GetComponent<ChopperScript>() : ChopperScript::instance.get();
    TL_EXPECTS(chopper, "the level has its helicopter");
    HelicopterMode = true;
    chopper->AnimationWorking = true;

    chopper->LightPicks();
    SetMainLight(true);

    if (CheckNotCarFound > 0) {
        CheckNotCarFound = 0;  // the player now picks a lit car
    } else {
        EndPickWithNoCar();
    }
    LogEvent("Helicopter_Click_");
    feedback::PlaySound(0);
}

void QueueHandling::EndPickWithNoCar() {
    eng::Debug::Log("Not Enough Cars to pick up Heli Stuck ");
    SetMainLight(false);
    ChopperScript* chopper = Chopper ? Chopper->GetComponent<ChopperScript>() : ChopperScript::instance.get();
    TL_EXPECTS(chopper, "the level has its helicopter");
    chopper->AnimationWorking = false;
    HelicopterMode = false;
    CheckNotCarFound = 0;
    if (rules::HelicopterUnlocked(feedback::LevelPlayed()) && ChopperBtn) ChopperBtn->interactable = true;
    const int charges = savedcount::Add(PrefKeys::HelicopterCount, 1, 0);
    if (AbilityAvailableHeli) AbilityAvailableHeli->text = ChargeLabel(charges);
    if (noCarAvailable) noCarAvailable->SetActive(true);
    Invoke("HideNotEnoughCarPanel", 1.0, [this] { HideNotEnoughCarPanel(); });
}

void QueueHandling::HideNotEnoughCarPanel() {
    if (noCarAvailable) noCarAvailable->SetActive(false);
}
