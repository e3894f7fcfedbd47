// The reward dispatcher: every rewarded ad of the level scene pays out here. A caller
// names the reward it offers (an ability charge, the coin bonus of a won level, a life),
// the dispatcher shows the ad or the no-ad notice, and when the viewer has earned the
// reward it grants exactly that reward, once.
//
// Networks do not promise the order of the reward and the close: the reward may come
// while the ad is up or a moment after it has closed. The grant is stored as soon as the
// reward is earned (a charge, the coins; a life reloads the level and waits), and shown
// once both the reward and the close have come, so it is made once whatever the order,
// and the player sees it (the coins fly, the life arrives). An ad that closes with no reward is waited on for
// kLateRewardWait more before the offer ends with nothing. A reward event with nothing
// waiting for it (a second event for the same ad, an ad this scene never asked for, a
// stray event long after a close) grants nothing and says so in the log.
//
// The dispatcher knows no reward's owner: each owner (the coins, the lives, the ability
// charges) registers what banking and showing its kind mean, for the life of its scene.
#pragma once
#include <functional>
#include <string>

#include "core/GameEvent.h"
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/Routine.h"
#include "gameplay/RewardKind.h"

class Truck_lock_system : public eng::Component {
public:
    static eng::SceneInstance<Truck_lock_system> instance;

    // The reward kinds, by the names the offers pass.
    static constexpr RewardKind kExtraTiles = RewardKind::ExtraTiles;
    static constexpr RewardKind kChopper = RewardKind::Chopper;
    static constexpr RewardKind kCoins = RewardKind::Coins;
    static constexpr RewardKind kExtraLives = RewardKind::ExtraLives;
    // Seconds of real time a reward may still come after its ad has closed.
    static constexpr double kLateRewardWait = 1.0;

    RewardKind Number_lock = RewardKind::None;  // the kind last chosen; None until the first Click_Ad

    // What a reward kind's owner does with a reward: `bank` as soon as it is earned
    // (stores what needs nothing to move), `show` once the ad has gone. Either may be
    // empty. A later registration for a kind replaces the earlier; Unregister by an
    // owner that has been replaced already does nothing.
    struct RewardGrant {
        std::function<void()> bank;
        std::function<void()> show;
    };
    static void Register(RewardKind kind, const void* owner, RewardGrant grant);
    static void Unregister(RewardKind kind, const void* owner);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Chooses the reward kind by its name. A name outside the four is refused with a
    // warning and leaves the kind as it was; returns whether the name was taken.
    bool Click_Ad(const std::string& name);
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
    // was shown; a name outside the four shows nothing. `done`, when given, hears how a shown ad ended: true right after its
    // grant, false when it ended with nothing.
    bool OfferRewardedAd(const std::string& name, std::function<void(bool granted)> done = {});

    // The kind the ad on screen (or just closed) will pay, None when no reward is waited for.
    RewardKind pendingKind() const { return offer_.kind; }
    // Rewards granted in this scene, for the tests and the snapshot.
    int grantsMade() const { return grants_; }

private:
    struct Offer {
        RewardKind kind = RewardKind::None;
        bool earned = false;  // the reward has been reported
        bool closed = false;  // the ad has gone from the screen
        std::function<void(bool)> done;
    };
    eng::Routine WaitAfterFailure();
    eng::Routine WaitForLateReward();
    void OnAdClosed();
    void Bank();
    void Grant();
    void EndWithNothing(const char* why);
    Offer offer_;
    int grants_ = 0;
    GameEvent::Token rewardToken_ = 0;
    GameEvent::Token closedToken_ = 0;
};
