// The waiting queue and the hand-over of waiting cars to the trucks: the queue's spots
// and which are free, the spot the next queued car gets, the cars waiting, the truck at
// the loading stop and the one behind it, how many cars the current truck has had, and
// the truck change that moves every truck on by one stop when the third car is in. The
// two queue-full checks that end a level live here too.
#pragma once
#include <climits>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/EngineLocal.h"

namespace eng {
class ParticleSystem;
class Button;
class Text;
}  // namespace eng

class QueueHandling : public eng::Component {
public:
    // Opened extra spots grow from this share of their size to the whole, each this long,
    // the next starting this much later.
    static constexpr float kSpotAppearFrom = 0.05f;
    static constexpr float kSpotAppearSeconds = 0.3f;
    static constexpr float kSpotAppearStagger = 0.08f;

    static eng::SceneInstance<QueueHandling> instance;

    std::vector<eng::GameObject*> AllQueueSpot;  // the row, in order; each has a QueueSpotChecker
    // The free spots ("AllAvailableSpots") and the cars waiting in them, in the order they
    // booked ("WaitingCars"): the queue keeps both, and its spots tell it through the
    // three writers below.
    const std::vector<eng::GameObject*>& AllAvailableSpots() const { return freeSpots_; }
    const std::vector<eng::Ref<eng::GameObject>>& WaitingCars() const { return waitingCars_; }
    // A car has booked a spot: it waits from now on (a car already waiting stays once).
    void AddWaitingCar(eng::GameObject* car);
    // A waiting car has left for the truck (nothing for one that was not waiting).
    void RemoveWaitingCar(eng::GameObject* car);
    // A spot of the row is free again: true when it was not already counted free.
    bool FreeSpot(eng::GameObject* spot);
    std::vector<eng::Ref<eng::GameObject>> BackingUpWaitingCars;  // what the queue passes walk
    int smallest = INT_MAX;
    eng::GameObject* AvalibleSpot = nullptr;  // where the next queued car drives
    eng::GameObject* MainTruck = nullptr;     // the truck at the loading stop (a MainTruck object)
    eng::GameObject* UpComingTruck = nullptr;
    int MatchedChecked = 0;  // deliveries to the current truck
    // The trucks are changing over (or the helicopter is delivering): the queue holds its
    // cars and the softlock watch waits. Written only through SetTrucksMoving.
    bool isTruckMoving() const { return trucksMoving_; }
    void SetTrucksMoving(bool moving) { trucksMoving_ = moving; }
    eng::ParticleSystem* ParkedParti = nullptr;
    eng::ParticleSystem* CarSmashParti = nullptr;
    eng::GameObject* Chopper = nullptr;
    int TotalSpacesForCarWaiting = 5;

    // Helicopter ability: what the rules touch.
    bool HelicopterMode = false;
    eng::Button* ChopperBtn = nullptr;  // enabled = its input switch
    eng::Text* AbilityAvailableHeli = nullptr;
    int CheckNotCarFound = 0;
    eng::GameObject* DirectLight = nullptr;      // carries the scene's MainLight
    eng::GameObject* noCarAvailable = nullptr;  // "no car to pick" notice

    // Extra spots ability: what the rules touch.
    std::vector<eng::GameObject*> ExtraQueueSpotForAbility;  // inactive until opened
    eng::Text* AbilityAvailableTiles = nullptr;
    eng::Button* ExtraTilesBtn = nullptr;
    eng::GameObject* ExtraTilesBadge = nullptr;  // its charge badge, "AbilityHeliTiles"

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void MakeNextSpotFree();
    // The deliveries to the truck at the stop, counted here only (by the rules): a car or
    // the helicopter has delivered one, true when it was the third and the count starts
    // over; a car the queue sends counts once three have not been delivered yet.
    bool DeliveryFillsTruck();
    bool CountSentCar();
    // Start a truck change; the caller has set MatchedChecked back to 0.
    void MoveQueueCar();
    eng::Routine ChkMoveAgain();
    void CheckingIsSmallCarLoaded();
    void ReloadScene();

    // The queue-full checks: at rest, and during a truck change.
    eng::Routine CheckingIfAllSpotCoveredCurrently();
    eng::Routine CheckingIfAllSpotCovered();

    // The extra-spots button: spend a charge and open the three spots, or offer the
    // rewarded ad that grants one.
    void MakeOtherQueueSpotAvailable();
    // Open the three extra spots after the player has paid to keep playing.
    void MakeOtherQueueSpotAvailable2();

    // The helicopter button: spend a charge and light the cars it may lift, or offer the
    // rewarded ad that grants one.
    void MakeChopperWork();
    void HideNotEnoughCarPanel();
    // The pick ends with no car lifted: the mode and the light go back, the button comes
    // back on, the charge spent is given back (to the charges as stored now) and shown,
    // and the notice says why.
    void EndPickWithNoCar();
    // The main light's type (area while the player picks).
    void SetMainLight(bool area);

    // Switches of the helicopter button, which act only once the helicopter is unlocked.
    void SetChopperInput(bool on);
    // The level-failed panel and the pause: a full queue, or a lot where nothing can move.
    void BringUpFailure();

private:
    eng::Routine SceneStart();
    eng::Routine TruckChange();
    eng::Routine ClearTruckMovingRealtime();
    // One entry of a queue pass: sends the car when it fits the truck. Returns false
    // for an entry whose car has left the scene (skipped without a wait).
    bool PassEntry(std::size_t index, int& sent);
    void OpenExtraSpots();
    bool trucksMoving_ = false;
    std::vector<eng::GameObject*> freeSpots_;
    std::vector<eng::Ref<eng::GameObject>> waitingCars_;
};
