// The game's layer over the advertising network. It owns one ad object of each kind,
// knows whether each is requested, loaded or on screen, loads them with the right unit id
// and reacts to the network's events. Gameplay never calls it: everything goes through
// the facade VarnelSDK on the same object.
//
// The unit-id rule, every kind: a load is skipped while the live id of its kind is empty
// (in every build, and the request guard then stays set); otherwise it uses the test unit
// in a development build and the live one elsewhere. The rewarded interstitial alone
// does not look at its live id.
//
// Three things differ from a plain pass-through, because the plain way loses players
// their ads or their privacy:
//  - every request carries the player's stored consent answer ("npa" = "1" asks for
//    non-personalised ads), read so that the integer the popup stores counts;
//  - a failed load of the interstitial or the rewarded ad is tried again after 2 s of
//    real time, then 4, 8, ... up to 60 s, held while the device is offline and tried at
//    once when it comes back; a success starts the back-off over;
//  - a failed medium rectangle is requested again on the same back-off instead of at once.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ConsentAnswer.h"
#include "ads/DataCountainer.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "sdk/AdNetwork.h"

enum class AppState { Unknown = 0, Foreground = 1, Background = 2 };

class AdMediation : public eng::Component {
    // First, beside the engine's own fields: the per-frame check reads nothing else.
    int retriesPending_ = 0;

public:
    // Back-off of failed loads, in seconds of real time.
    static constexpr double kRetryFirst = 2.0;
    static constexpr double kRetryMost = 60.0;

    bool isBannerAdmobShowed = false;
    bool BannerHideCalled = false;  // a banner that finishes loading hides at once; nothing sets it
    bool IsBannerLoadedAdmob = false;
    bool IsBannerLoadedAdmob_P = false;
    bool IsLoadedMrecAdmob = false;
    bool MrecHideCalled = false;
    sdk::AdPosition adPosition = sdk::AdPosition::Top;
    sdk::AdPosition LoadedBannerPosition = sdk::AdPosition::Top;
    bool IsRewardAdLoadedAdmob = false;
    bool isRewardedInterLoaded = false;
    bool isRequestedBannerAdmob = false;
    bool isRequestedMrecAdmob = false;
    bool isMrecAdmobShowed = false;
    bool isRewardedAdRequested = false;
    bool isRewardSuccess = false;
    bool IsIntersitialLoadedAdmob = false;
    bool isIntersitialRequested = false;
    bool isAppOPenShowingAd = false;
    sdk::AdSize AdSizeBanner;
    std::unique_ptr<sdk::BannerView> bannerView;
    std::unique_ptr<sdk::BannerView> mrecViewAdmob;
    std::shared_ptr<sdk::InterstitialAd> interstitialAd;
    std::shared_ptr<sdk::RewardedInterstitialAd> rewardedInterstitialAd;
    std::string NPA = "0";
    bool isDebugBuild = false;
    std::shared_ptr<sdk::RewardedAd> rewardedAd;
    const std::chrono::hours APPOPEN_TIMEOUT{4};
    std::int64_t appOpenExpireTime = 0;
    DataCountainer dataContainer;
    std::function<void()> userEarnedReward;
    std::shared_ptr<sdk::AppOpenAd> appOpenAd;
    bool isRewardedInterRequested = false;

    // The devices that get test ads (set by the scene from the configuration).
    std::vector<std::string> testDeviceIds;

    // --- set-up ---
    void Init();
    void PrintStatus(const std::string& message);
    sdk::AdRequest CreateAdRequest() const;
    void OpenAdInspector();
    // The player has answered the consent question again: later requests carry the new
    // answer, and a loaded ad asked for under the old one is asked for again.
    void ConsentChanged();

    // --- banner and medium rectangle ---
    void RequestBannerAd();
    void ShowBannerAdAdmob();
    void HideBannerAdAdmob();
    void DestroyBannerAd();
    void RequestMrecAdAdmob();
    void ShowMrecAdAdmob();
    void HideMrecAdAdmob();
    void DestroyMrecAd();

    // --- full-screen kinds ---
    void LoadInterstitialAd();
    void RequestIntersitialOnCloseEvent() { LoadInterstitialAd(); }
    void ShowInterstitialAdmob();
    void DestroyInterstitialAd();
    void RequestRewardedAdAdmob();
    void LoadRewaredAdAdmob() { RequestRewardedAdAdmob(); }
    void ShowRewardAdAdmob();
    void RequestRewardedInterstitial();
    void LoadRewardedInterstitial() { RequestRewardedInterstitial(); }
    void ShowRewardedInterstitialAdmob();
    void LoadAppOpen();
    void ShowAppOpen();
    bool IsAdAvailable() const;
    void OnAppStateChanged(AppState state);

    void Update() override;
    void OnDestroy() override;

    // What the mediation knows of a retry in waiting (tests and the test panel read it).
    struct Retry {
        bool pending = false;
        double due = 0.0;             // real time
        double delay = kRetryFirst;   // the wait the next failure gets
    };
    const Retry& interstitialRetry() const { return retryInter_; }
    const Retry& rewardedRetry() const { return retryReward_; }
    const Retry& mrecRetry() const { return retryMrec_; }

private:
    void SetConsetsForAllAdapters();
    void HandleInitCompleteAction(const sdk::InitializationStatus& status);
    void CheckAdapterInitilization(const sdk::InitializationStatus& status);
    eng::Routine LoadAdsPreodically();
    void UnregisterBannerAds();
    void UnRegisterMrecAd();
    void AttachBannerHandlers();
    void AttachMrecHandlers();
    void AttachInterstitialHandlers();
    void DetachInterstitialHandlers();
    void AttachRewardedHandlers();
    void DetachRewardedHandlers();  // and asks for the next rewarded ad
    void AttachRewardedInterHandlers();
    void AttachAppOpenHandlers();
    void DetachAppOpenHandlers();
    void DropAppOpen();
    void GrantReward();

    const std::string& UnitFor(sdk::AdFormat format) const;
    const std::string& LiveFor(sdk::AdFormat format) const;
    void ScheduleRetry(Retry& retry, const char* what);
    void LoadOrHoldWhileOffline(Retry& retry, void (AdMediation::*load)());
    void RunRetry(Retry& retry, void (AdMediation::*load)());
    void ResetRetry(Retry& retry);  // a filled load starts the back-off over
    // Runs `fn` on the executor, unless this component is gone by then.
    void Queue(std::function<void(AdMediation&)> fn);

    Retry retryInter_, retryReward_, retryMrec_;
};

