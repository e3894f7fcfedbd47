#include "gameplay/Truck_lock_system.h"

#include <array>
#include <string_view>

#include "ads/VarnelSDK.h"
#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "flow/LifeTimer.h"
#include "gameplay/Feedback.h"
#include "gameplay/QueueHandling.h"
#include "ui/UiControl.h"

eng::SceneInstance<Truck_lock_system> Truck_lock_system::instance;

namespace {

struct Kind {
    std::string_view name;
    int number;
};
constexpr std::array<Kind, 4> kKinds{{{"ExtraTilesBtn", Truck_lock_system::kExtraTiles},
                                      {"ChopperFun", Truck_lock_system::kChopper},
                                      {"Coins", Truck_lock_system::kCoins},
                                      {"ExtraLives", Truck_lock_system::kExtraLives}}};

// One more charge under `key`; the label shows the new count.
void GrantCharge(std::string_view key, eng::Text* label) {
    const int count = savedcount::Add(key, 1, 0);
    if (label) label->text = std::to_string(count);
}

}  // namespace

void Truck_lock_system::Awake() { instance = this; }

void Truck_lock_system::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Truck_lock_system::OnEnable() {
    VarnelSDK* ads = VarnelSDK::Registered();
    if (!ads) return;
    rewardToken_ = ads->OnRewardAdReward.AddListener([this] { get_reward(); });
    closedToken_ = ads->OnRewardAdClosed.AddListener([this] { OnAdClosed(); });
}

void Truck_lock_system::OnDisable() {
    if (VarnelSDK* ads = VarnelSDK::Registered()) {
        ads->OnRewardAdReward.RemoveListener(rewardToken_);
        ads->OnRewardAdClosed.RemoveListener(closedToken_);
    }
    rewardToken_ = closedToken_ = 0;
    offer_ = Offer{};  // the scene is going: whoever waited goes with it
}

void Truck_lock_system::Click_Ad(const std::string& name) {
    for (const Kind& k : kKinds)
        if (name == k.name) {
            Number_lock = k.number;
            return;
        }
}

bool Truck_lock_system::OfferRewardedAd(const std::string& name, std::function<void(bool)> done) {
    Click_Ad(name);
    VarnelSDK* ads = VarnelSDK::Registered();
    if (ads && ads->isRewardAdLoaded()) {
        // A new ad: an earlier one still waited on after its close has had its chance.
        if (offer_.kind != 0) EndWithNothing("another rewarded ad is shown");
        // The reward of this ad is the kind chosen now, whatever is chosen until it pays.
        offer_ = Offer{Number_lock, false, false, std::move(done)};
        ads->ShowRewardedAd();
        return true;
    }
    if (UiControl::instance) UiControl::instance->NoRewardedAdAvailable();
    return false;
}

void Truck_lock_system::get_reward() {
    if (offer_.kind == 0 || offer_.earned) {
        eng::Debug::LogWarning("a rewarded ad's reward came with no reward waiting for it (last offered: " +
                               std::to_string(Number_lock) + "): nothing granted");
        return;
    }
    offer_.earned = true;
    Bank();
    if (offer_.closed) Grant();
    else eng::Debug::Log("reward earned: stored, shown once the ad has closed");
}

void Truck_lock_system::Bank() {
    // What can be stored without anything moving is stored at once: a game ended behind
    // the ad keeps it. A life reloads the level, so it waits for the close.
    switch (offer_.kind) {
        case kExtraTiles: TileAdWorking(); break;
        case kChopper: HelicoptertAdWorking(); break;
        case kCoins:
            if (CoinAnimation* coins = CoinAnimation::Instance) coins->BankRewarded();
            break;
        default: break;
    }
}

void Truck_lock_system::OnAdClosed() {
    if (offer_.kind == 0 || offer_.closed) return;
    offer_.closed = true;
    if (offer_.earned) {
        Grant();
        return;
    }
    StopCoroutine("WaitForLateReward");
    StartCoroutine("WaitForLateReward", WaitForLateReward());
}

eng::Routine Truck_lock_system::WaitForLateReward() {
    co_await eng::WaitForSecondsRealtime{kLateRewardWait};
    if (offer_.kind != 0 && offer_.closed && !offer_.earned) EndWithNothing("rewarded ad closed before its reward");
}

void Truck_lock_system::EndWithNothing(const char* why) {
    eng::Debug::Log(std::string(why) + ": nothing granted");
    std::function<void(bool)> done = std::move(offer_.done);
    offer_ = Offer{};
    if (done) done(false);
}

void Truck_lock_system::Grant() {
    const int kind = offer_.kind;
    std::function<void(bool)> done = std::move(offer_.done);
    offer_ = Offer{};  // one ad, one reward
    ++grants_;
    switch (kind) {
        case kCoins:
            if (CoinAnimation* coins = CoinAnimation::Instance) coins->CallOnRewardAd();
            break;
        case kExtraLives:
            if (LifeTimer::instance) LifeTimer::instance->IncreaseHeart();
            break;
        default: break;
    }
    if (done) done(true);
}

void Truck_lock_system::TileAdWorking() {
    GrantCharge(PrefKeys::TilesCount, QueueHandling::instance ? QueueHandling::instance->AbilityAvailableTiles : nullptr);
}

void Truck_lock_system::HelicoptertAdWorking() {
    GrantCharge(PrefKeys::HelicopterCount, QueueHandling::instance ? QueueHandling::instance->AbilityAvailableHeli : nullptr);
}

void Truck_lock_system::failed_to_get_reward() {
    eng::Time::setTimeScale(1.0f);
    StartCoroutine(WaitAfterFailure());
}

eng::Routine Truck_lock_system::WaitAfterFailure() { co_await eng::WaitForSeconds{1.0}; }

void Truck_lock_system::click_exit() {
    feedback::PlaySound(0);
    eng::Time::setTimeScale(1.0f);
}

void Truck_lock_system::Yes_call_for_rewarded_ads() {
    feedback::PlaySound(0);
    eng::Time::setTimeScale(1.0f);
}

void Truck_lock_system::delay_level() { eng::SceneManager::LoadScene(1); }
