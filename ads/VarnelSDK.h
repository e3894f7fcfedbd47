// The ad facade: the one door to advertising that the game sees. It holds the ad unit
// identifiers and the reward event, and hands every ad call on to the mediation
// component on its own object (found when the component wakes, so the first scene's
// consent step can start the ads in the same frame).
#pragma once
#include <string>

#include "ads/DataCountainer.h"
#include "core/GameEvent.h"
#include "engine/Object.h"
#include "core/GenericSingletonClass.h"

class AdMediation;

enum class AdKind { Banner, Mrec, Interstitial, Rewarded, AppOpen, RewardedInterstitial };

class VarnelSDK : public GenericSingletonClass<VarnelSDK> {
public:
    static constexpr const char* kSingletonName = "VarnelSDK";

    DataCountainer commonIds;  // set by the scene, from the configuration
    // Raised once per reward the viewer has earned (by the mediation layer).
    GameEvent OnRewardAdReward;
    // Raised when a rewarded ad has gone from the screen, after its reward if it earned one:
    // whoever waits for a reward stops waiting then.
    GameEvent OnRewardAdClosed;

    // The live ids, as stored (empty when not configured), in every build.
    const std::string& GetAdmobBannerId() const { return commonIds.bannerAdmobID; }
    const std::string& GetAdmobInterId() const { return commonIds.interAdmobID; }
    const std::string& GetAdmobRewardId() const { return commonIds.rewardAdmobID; }
    const std::string& GetAdmobAppOpenId() const { return commonIds.appOpenAdmobID; }

    void Awake() override;
    void Start() override;

    // The mediation component on this object (null on a facade made on demand).
    AdMediation* adMediation() const;

    void ServerInitialized();
    bool isRewardAdLoaded() const;
    void LoadRewardedAd();
    void ShowRewardedAd();
    void ShowAdmobPriorityRewarded();
    void ShowInterstitial();
    // A full-screen ad covers the game now.
    bool isFullScreenAdOnScreen() const;
    void ShowAdmobPriorityInter();
    void RequestInterSample();
    void RequestBannerSample();
    // Banners are not part of this game's screens: these do nothing.
    void ShowBanner() {}
    void ShowBannerBottom() {}
    void ShowBannerCalling() {}
    void HideBanner() {}
    void ShowMREC();
    void HideMREC();
    void LoadRewardedInterstitialAd();
    bool IsRewardedInterstitialLoaded() const;
    void ShowRewardedInterstitialAd();
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void OpenAdInspector();

    // The live id of a format (empty: that format is not to be loaded).
    const std::string& LiveId(AdKind kind) const;
    // The id a load of that format uses: the test unit in a development build (the medium
    // rectangle takes the banner's), the live one otherwise.
    const std::string& UnitIdFor(AdKind kind) const;

private:
    void FindMediation();
    eng::Ref<AdMediation> adMediation_;
};
