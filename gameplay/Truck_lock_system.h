// The reward dispatcher: every rewarded ad of the level scene pays out here. A caller
// names the reward it offers (an ability charge, the coin bonus of a won level, a life),
// the dispatcher shows the ad or the no-ad notice, and when the viewer has earned the
// reward it grants exactly that reward, once. A reward event with nothing waiting for it
// (a second event for the same ad, an ad this scene never asked for, an ad closed
// early and then a stray event) grants nothing and says so in the log.
#pragma once
#include <string>

#include "core/GameEvent.h"
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/Routine.h"

class Truck_lock_system : public eng::Component {
public:
    static eng::SceneInstance<Truck_lock_system> instance;

    // The reward kinds, by the names the offers pass.
    static constexpr int kExtraTiles = 1;
    static constexpr int kChopper = 2;
    static constexpr int kCoins = 3;
    static constexpr int kExtraLives = 4;

    int Number_lock = 0;  // the kind last chosen; 0 until the first Click_Ad

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Chooses the reward kind by its name; a name outside the four leaves it as it was.
    void Click_Ad(const std::string& name);
    // The listener of the facade's reward event: grants the reward the shown ad was for.
    void get_reward();
    void TileAdWorking();
    void HelicoptertAdWorking();

    // Small handlers for the level's interface.
    void failed_to_get_reward();
    void click_exit();
    void Yes_call_for_rewarded_ads();
    void delay_level();

    // The whole offer: chooses `name`, then shows the rewarded ad when one is loaded (the
    // reward of that ad is then waited for) or the no-ad notice. Returns whether the ad
    // was shown.
    bool OfferRewardedAd(const std::string& name);

    // The kind the ad on screen will pay, 0 when no reward is waited for.
    int pendingKind() const { return pending_; }
    // Rewards granted in this scene, for the tests and the snapshot.
    int grantsMade() const { return grants_; }

private:
    eng::Routine WaitAfterFailure();
    void OnAdClosed();
    int pending_ = 0;
    int grants_ = 0;
    GameEvent::Token rewardToken_ = 0;
    GameEvent::Token closedToken_ = 0;
};
