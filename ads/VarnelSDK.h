// The ad facade: the one door to advertising that the game sees. It holds the ad unit
// identifiers and the reward event; the operations that reach the mediation layer live
// on it too, and arrive with the mediation component.
#pragma once
#include <string>

#include "ads/DataCountainer.h"
#include "core/GameEvent.h"
#include "core/GenericSingletonClass.h"

enum class AdKind { Banner, Mrec, Interstitial, Rewarded, AppOpen, RewardedInterstitial };

class VarnelSDK : public GenericSingletonClass<VarnelSDK> {
public:
    static constexpr const char* kSingletonName = "VarnelSDK";

    DataCountainer commonIds;  // set by the scene, from the configuration
    // Raised once per reward the viewer has earned (by the mediation layer).
    GameEvent OnRewardAdReward;

    // The live ids, as stored (empty when not configured), in every build.
    const std::string& GetAdmobBannerId() const { return commonIds.bannerAdmobID; }
    const std::string& GetAdmobInterId() const { return commonIds.interAdmobID; }
    const std::string& GetAdmobRewardId() const { return commonIds.rewardAdmobID; }
    const std::string& GetAdmobAppOpenId() const { return commonIds.appOpenAdmobID; }

    // The live id of a format (empty: that format is not to be loaded).
    const std::string& LiveId(AdKind kind) const;
    // The id a load of that format uses: the test unit in a development build (the medium
    // rectangle takes the banner's), the live one otherwise.
    const std::string& UnitIdFor(AdKind kind) const;
};
