#include "gameplay/Truck_lock_system.h"

#include <array>
#include <string_view>

#include "ads/VarnelSDK.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "gameplay/Feedback.h"
#include "ui/UiControl.h"

eng::SceneInstance<Truck_lock_system> Truck_lock_system::instance;

namespace {

struct Registered {
    const void* owner = nullptr;
    Truck_lock_system::RewardGrant grant;
};
constexpr std::size_t kKindCount = static_cast<std::size_t>(RewardKind::ExtraLives) + 1;
// Kept in the engine, not on the dispatcher: owners wake before or after it, as the
// scene is built.
eng::EngineLocal<std::array<Registered, kKindCount>> g_grants;

const Truck_lock_system::RewardGrant& GrantOf(RewardKind kind) {
    return g_grants.value()[static_cast<std::size_t>(kind)].grant;
}

void Run(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

void Truck_lock_system::Register(RewardKind kind, const void* owner, RewardGrant grant) {
    if (kind == RewardKind::None) return;
    g_grants.value()[static_cast<std::size_t>(kind)] = Registered{owner, std::move(grant)};
}

void Truck_lock_system::Unregister(RewardKind kind, const void* owner) {
    if (kind == RewardKind::None) return;
    Registered& r = g_grants.value()[static_cast<std::size_t>(kind)];
    if (r.owner == owner) r = Registered{};
}

void Truck_lock_system::Awake() { instance = this; }

void Truck_lock_system::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Truck_lock_system::OnEnable() {
    // A level scene started on its own plays without the ad layer: no reward can come.
    VarnelSDK* ads = VarnelSDK::Registered();
    if (!ads) return;
    // The tokens are kept because OnDisable needs them to remove exactly these two listeners; left
    // in place, they would call into this object after it is gone.
    rewardToken_ = ads->OnRewardAdReward.AddListener([this] { get_reward(); });
    closedToken_ = ads->OnRewardAdClosed.AddListener([this] { OnAdClosed(); });
}

void Truck_lock_system::OnDisable() {
    // The ad layer may be gone first, as the run ends.
    if (VarnelSDK* ads = VarnelSDK::Registered()) {
        ads->OnRewardAdReward.RemoveListener(rewardToken_);
        ads->OnRewardAdClosed.RemoveListener(closedToken_);
    }
    rewardToken_ = closedToken_ = 0;
    offer_ = Offer{};  // the scene is going: whoever waited goes with it
}

bool Truck_lock_system::Click_Ad(const std::string& name) {
    const std::optional<RewardKind> kind = RewardKindNamed(name);
    if (!kind) {
        eng::Debug::LogWarning("Truck_lock_system: no reward is called \"" + name + "\": refused");
        return false;
    }
    Number_lock = *kind;
    return true;
}

bool Truck_lock_system::OfferRewardedAd(const std::string& name, std::function<void(bool)> done) {
    // An ad for a reward nobody grants would cost the player an ad for nothing.
    if (!Click_Ad(name)) return false;
    // Without the ad layer (a level scene started on its own) there is no ad: the notice says so.
    VarnelSDK* ads = VarnelSDK::Registered();
    if (ads && ads->isRewardAdLoaded()) {
        // A new ad: an earlier one still waited on after its close has had its chance.
        if (offer_.kind != RewardKind::None) EndWithNothing("another rewarded ad is shown");
        // The reward of this ad is the kind chosen now, whatever is chosen until it pays.
        offer_ = Offer{Number_lock, false, false, std::move(done)};
        ads->ShowRewardedAd();
        return true;
    }
    TL_EXPECTS(UiControl::instance, "the scene has its UiControl");
    UiControl::instance->NoRewardedAdAvailable();
    return false;
}

void Truck_lock_system::get_reward() {
    if (offer_.kind == RewardKind::None || offer_.earned) {
        eng::Debug::LogWarning("a rewarded ad's reward came with no reward waiting for it (last offered: " +
                               std::to_string(static_cast<int>(Number_lock)) + "): nothing granted");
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
    if (offer_.kind != RewardKind::None) Run(GrantOf(offer_.kind).bank);
}

void Truck_lock_system::OnAdClosed() {
    if (offer_.kind == RewardKind::None || offer_.closed) return;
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
    if (offer_.kind != RewardKind::None && offer_.closed && !offer_.earned) EndWithNothing("rewarded ad closed before its reward");
}

void Truck_lock_system::EndWithNothing(const char* why) {
    eng::Debug::Log(std::string(why) + ": nothing granted");
    std::function<void(bool)> done = std::move(offer_.done);
    offer_ = Offer{};
    if (done) done(false);
}

void Truck_lock_system::Grant() {
    const RewardKind kind = offer_.kind;
    std::function<void(bool)> done = std::move(offer_.done);
    offer_ = Offer{};  // one ad, one reward
    ++grants_;
    if (kind != RewardKind::None) Run(GrantOf(kind).show);
    if (done) done(true);
}

void Truck_lock_system::TileAdWorking() { Run(GrantOf(kExtraTiles).bank); }

void Truck_lock_system::HelicoptertAdWorking() { Run(GrantOf(kChopper).bank); }

void Truck_lock_system::failed_to_get_reward() {
    eng::Time::setTimeScale(1.0f);
    StartCoroutine(WaitAfterFailure());
}

eng::Routine Truck_lock_system::WaitAfterFailure() { co_await eng::WaitForSeconds{1.0}; }

void Truck_lock_system::click_exit() {
    feedback::PlaySound(0);
    // Returns game time to normal speed, in case a panel had paused it.
    eng::Time::setTimeScale(1.0f);
}

void Truck_lock_system::Yes_call_for_rewarded_ads() {
    feedback::PlaySound(0);
    eng::Time::setTimeScale(1.0f);
}

void Truck_lock_system::delay_level() { eng::SceneManager::LoadScene(1); }
