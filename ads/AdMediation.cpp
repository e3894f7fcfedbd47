/*
 * Loads, shows and replaces the game's ads through the ad network. Init starts the network, and
 * its answer starts a coroutine that asks for the interstitial and then the rewarded ad. Every
 * kind except app open has a "requested" flag that turns away further loads until it is cleared,
 * so the order in which flags are cleared and loads are asked for matters throughout. Failed loads
 * of the interstitial, the rewarded ad and the medium rectangle come back through Update with
 * growing delays. Much of the work goes through Queue, which drops it if the layer has gone by the
 * time it runs.
 */
#include "ads/AdMediation.h"

#include <algorithm>

#include "ads/TimerForInterAD.h"
#include "ads/VarnelSDK.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "sdk/Consent.h"

using sdk::AdFormat;

namespace {

// Every handler the layer attaches to an ad comes off together.
void DetachAll(sdk::FullScreenAd& ad) {
    ad.OnAdPaid.Clear();
    ad.OnAdClicked.Clear();
    ad.OnAdImpressionRecorded.Clear();
    ad.OnAdFullScreenContentOpened.Clear();
    ad.OnAdFullScreenContentClosed.Clear();
    ad.OnAdFullScreenContentFailed.Clear();
}

void DetachAll(sdk::BannerView& v) {
    v.OnBannerAdLoaded.Clear();
    v.OnBannerAdLoadFailed.Clear();
    v.OnAdPaid.Clear();
    v.OnAdClicked.Clear();
    v.OnAdImpressionRecorded.Clear();
    v.OnAdFullScreenContentOpened.Clear();
    v.OnAdFullScreenContentClosed.Clear();
}

bool OfflineNow() { return eng::Application::internetReachability() == eng::Reachability::NotReachable; }

}  // namespace

void AdMediation::PrintStatus(const std::string& message) { eng::Debug::Log("VL>> " + message); }

// Defers fn to the network's update executor and looks the layer up again when it runs. State may
// have changed in between, so fn should read it from the AdMediation it is given and not from
// values taken at the time of queueing.
void AdMediation::Queue(std::function<void(AdMediation&)> fn) {
    eng::Ref<AdMediation> self(this);
    sdk::AdNetwork::ExecuteInUpdate([self, fn = std::move(fn)] {
        if (AdMediation* m = self.get()) fn(*m);
    });
}

sdk::AdRequest AdMediation::CreateAdRequest() const {
    sdk::AdRequest request;
    // The player's consent answer goes with every request: a "no" asks for ads that are
    // not personalised.
    request.extras["npa"] = NPA == "1" ? "1" : "0";
    return request;
}

const std::string& AdMediation::LiveFor(AdFormat f) const {
    switch (f) {
        case AdFormat::Banner: return dataContainer.bannerAdmobID;
        case AdFormat::Mrec: return dataContainer.mrecAdmobID;
        case AdFormat::Interstitial: return dataContainer.interAdmobID;
        case AdFormat::Rewarded: return dataContainer.rewardAdmobID;
        case AdFormat::RewardedInterstitial: return dataContainer.rewardedInterAdmobID;
        case AdFormat::AppOpen: return dataContainer.appOpenAdmobID;
    }
    // Reached only by a value that has no case above; without it the function could end without
    // returning a reference.
    return dataContainer.bannerAdmobID;
}

// Picks the id a load is sent with: the test id in a development build, the live one otherwise.
// The banner, rectangle, interstitial, rewarded and app open loads look at the live id first and
// stop if it is empty, so a blank live id switches that kind off in development builds too.
const std::string& AdMediation::UnitFor(AdFormat f) const {
    if (!isDebugBuild) return LiveFor(f);
    switch (f) {
        // The medium rectangle takes the banner's test unit (the two hold the same id).
        case AdFormat::Banner:
        case AdFormat::Mrec: return dataContainer.BannerAdmobTestID;
        case AdFormat::Interstitial: return dataContainer.InterAdmobTestID;
        case AdFormat::Rewarded: return dataContainer.RewardAdmobTestID;
        case AdFormat::RewardedInterstitial: return dataContainer.RewardedInterstitialAdmobTestID;
        case AdFormat::AppOpen: return dataContainer.AppOpenAdmobTestID;
    }
    return dataContainer.BannerAdmobTestID;
}

// ---------------------------------------------------------------- set-up

void AdMediation::Init() {
    dataContainer = VarnelSDK::Instance()->commonIds;
    SetConsetsForAllAdapters();
    sdk::AdNetwork::SetRaiseAdEventsOnMainThread(true);
    sdk::RequestConfiguration config;
    config.testDeviceIds = testDeviceIds;
    sdk::AdNetwork::SetRequestConfiguration(config);
    eng::Ref<AdMediation> self(this);
    // The first load comes only after the opening wait in LoadAdsPreodically, so NPA, isDebugBuild
    // and the flags set below are in place by then, even if the network answers at once.
    sdk::AdNetwork::Initialize([self](const sdk::InitializationStatus& status) {
        if (AdMediation* m = self.get()) m->HandleInitCompleteAction(status);
    });
    NPA = StoredNpaChoice();
    isDebugBuild = eng::Application::isDevelopmentBuild();
    IsBannerLoadedAdmob = false;
    IsIntersitialLoadedAdmob = false;
    IsRewardAdLoadedAdmob = false;
    IsLoadedMrecAdmob = false;
    // The marks go, so the guards go with them: else a second set-up (the first scene
    // loaded again, the test panel) leaves a kind "requested" with nothing loading, and
    // the start-up loads that follow it are turned away for the rest of the run.
    isIntersitialRequested = false;
    isRewardedAdRequested = false;
    isRequestedMrecAdmob = false;
}

// The consent answer travels inside the request, so an ad that is already loaded still carries the
// old one and has to be fetched again. NPA is updated before the early return, so later requests
// use the new answer even when nothing is replaced now. An unchanged answer costs no reload.
void AdMediation::ConsentChanged() {
    const std::string before = NPA;
    NPA = StoredNpaChoice();
    PrintStatus("Consent answer now npa=" + NPA);
    if (NPA == before || sdk::AdNetwork::OpenAd()) return;
    if (IsIntersitialLoadedAdmob && interstitialAd) {
        DetachInterstitialHandlers();
        interstitialAd->Destroy();
        interstitialAd.reset();
        IsIntersitialLoadedAdmob = false;
        // The guard must be down before the call below, or LoadInterstitialAd returns at its first
        // line and the slot stays empty.
        isIntersitialRequested = false;
        LoadInterstitialAd();
    }
    if (IsRewardAdLoadedAdmob && rewardedAd) {
        // DetachRewardedHandlers is not used here because it also asks for the next ad, and that
        // request has to wait until the slot is empty and the guard is cleared.
        DetachAll(*rewardedAd);
        rewardedAd->Destroy();
        rewardedAd.reset();
        IsRewardAdLoadedAdmob = false;
        isRewardedAdRequested = false;
        RequestRewardedAdAdmob();
    }
}

void AdMediation::SetConsetsForAllAdapters() {
    // The adapters take no consent of their own here: the answer travels with each request.
    if (NPA == "0") {
    } else if (NPA == "1") {
    }
}

void AdMediation::HandleInitCompleteAction(const sdk::InitializationStatus& status) {
    // The status is captured by value: the reference belongs to the network's callback and may not
    // outlive it.
    Queue([status](AdMediation& m) { m.CheckAdapterInitilization(status); });
}

void AdMediation::CheckAdapterInitilization(const sdk::InitializationStatus& status) {
    const auto& map = status.getAdapterStatusMap();
    PrintStatus("Adapter Staus Map Size " + std::to_string(map.size()));
    for (const auto& [name, adapter] : map) {
        if (adapter.initializationState == sdk::AdapterState::NotReady) PrintStatus("Adapter: Not Ready " + name);
        else PrintStatus("Adapter: Initilized " + name);
    }
    // The loads start whatever the adapters reported; one that is not ready is logged and holds
    // nothing back.
    StartCoroutine("LoadAdsPreodically", LoadAdsPreodically());
}

// Runs through once and ends. The interstitial is asked for after 0.25 s and the rewarded ad after
// about 0.5 s, so the two requests do not go out together; later loads come from the close
// handlers, the retries and the show calls.
eng::Routine AdMediation::LoadAdsPreodically() {
    co_await eng::WaitForSeconds{0.25};
    LoadOrHoldWhileOffline(retryInter_, &AdMediation::LoadInterstitialAd);
    co_await eng::WaitForSeconds{0.25};
    LoadOrHoldWhileOffline(retryReward_, &AdMediation::RequestRewardedAdAdmob);
}

// Offline a load can only fail, and a phone that opens the game offline should send nothing:
// the load waits as a retry that is already due, so it goes out the moment the network is back.
void AdMediation::LoadOrHoldWhileOffline(Retry& retry, void (AdMediation::*load)()) {
    if (!OfflineNow()) {
        (this->*load)();
        return;
    }
    // The count rises only if this retry was idle, which keeps retriesPending_ equal to the number
    // of pending retries. The delay is left alone, so time spent offline does not lengthen the
    // wait after the first real failure.
    if (!retry.pending) ++retriesPending_;
    retry.pending = true;
    retry.due = eng::Time::unscaledTime();
}

void AdMediation::OpenAdInspector() {
    PrintStatus("Opening Ad inspector.");
    eng::Ref<AdMediation> self(this);
    sdk::AdNetwork::OpenAdInspector([self](const sdk::AdError* error) {
        AdMediation* m = self.get();
        if (!m) return;
        if (error) m->PrintStatus("Ad inspector failed to open with error: " + error->ToString());
        else m->PrintStatus("Ad inspector opened successfully.");
    });
}

void AdMediation::Update() {
    // A frame with nothing waiting ends here, without reading the clock or the network state. This
    // works only while each change of a pending mark also changes the count.
    if (retriesPending_ == 0) return;
    RunRetry(retryInter_, &AdMediation::LoadInterstitialAd);
    RunRetry(retryReward_, &AdMediation::RequestRewardedAdAdmob);
    RunRetry(retryMrec_, &AdMediation::RequestMrecAdAdmob);
}

// The event handlers capture a bare this, unlike the load callbacks, which hold a Ref and check
// it. Clearing the events is therefore the only thing that keeps an ad from calling into a
// destroyed layer; a new ad kind with such handlers has to be added here.
void AdMediation::OnDestroy() {
    // The network may still hold an ad of ours (open, or answering): it must not call back
    // into a layer that is gone.
    if (bannerView) DetachAll(*bannerView);
    if (mrecViewAdmob) DetachAll(*mrecViewAdmob);
    // The casts to the common base let four pointer types share one list; the raw pointers own
    // nothing.
    for (sdk::FullScreenAd* ad : {static_cast<sdk::FullScreenAd*>(interstitialAd.get()), static_cast<sdk::FullScreenAd*>(rewardedAd.get()),
                                  static_cast<sdk::FullScreenAd*>(rewardedInterstitialAd.get()), static_cast<sdk::FullScreenAd*>(appOpenAd.get())})
        if (ad) DetachAll(*ad);
}

// Waits the present delay and then doubles it for the next failure, up to kRetryMost: a delay of
// 10 s would be followed by 20 and 40 if the cap allows it. Calling it while a retry is already
// pending moves the due time but does not count it twice.
void AdMediation::ScheduleRetry(Retry& retry, const char* what) {
    if (!retry.pending) ++retriesPending_;
    retry.pending = true;
    // Unscaled time keeps running while an open full-screen ad holds the time scale at 0.
    retry.due = eng::Time::unscaledTime() + retry.delay;
    PrintStatus(std::string(what) + " will be requested again in " + std::to_string(static_cast<int>(retry.delay)) + " s");
    retry.delay = std::min(retry.delay * 2.0, kRetryMost);
}

// Called when a load succeeds. The fresh Retry also drops the grown delay, so the next failure
// starts again from the shortest wait. The count has to be lowered first, because the assignment
// wipes the pending mark.
void AdMediation::ResetRetry(Retry& retry) {
    if (retry.pending) --retriesPending_;
    retry = Retry{};
}

void AdMediation::RunRetry(Retry& retry, void (AdMediation::*load)()) {
    // The small allowance lets a retry go when rounding leaves the clock a hair short of its due
    // time.
    if (!retry.pending || eng::Time::unscaledTime() + 1e-6 < retry.due) return;
    // Offline, a try can only fail: wait for the network and go at once when it is back.
    if (OfflineNow()) return;
    // The mark and the count are settled before the load, since a load that fails schedules itself
    // anew through ScheduleRetry. The delay is kept, so repeated failures go on spacing out.
    retry.pending = false;
    --retriesPending_;
    (this->*load)();
}

// ---------------------------------------------------------------- banner

void AdMediation::RequestBannerAd() {
    PrintStatus("Creating banner view");
    // Repeat calls are turned away until a failed load, a closed full-screen view or
    // DestroyBannerAd clears the flag.
    if (isRequestedBannerAdmob) return;
    isRequestedBannerAdmob = true;
    IsBannerLoadedAdmob = false;
    if (dataContainer.bannerAdmobID.empty()) return;
    if (bannerView) {
        UnregisterBannerAds();
        bannerView->Destroy();
        bannerView.reset();
    }
    AdSizeBanner = sdk::AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(sdk::AdNetwork::DeviceSafeWidth());
    // Remembered so that ShowBannerAdAdmob can tell when adPosition has changed since this view
    // was built.
    LoadedBannerPosition = adPosition;
    bannerView = std::make_unique<sdk::BannerView>(UnitFor(AdFormat::Banner), AdSizeBanner, adPosition);
    sdk::BannerView* view = bannerView.get();
    Queue([view](AdMediation& m) {
        if (m.bannerView.get() != view) return;  // replaced before the executor got to it
        view->LoadAd(m.CreateAdRequest());
        // Handlers go on after LoadAd, which relies on the network answering later and not from
        // inside that call.
        m.AttachBannerHandlers();
    });
}

void AdMediation::AttachBannerHandlers() {
    sdk::BannerView& v = *bannerView;
    v.OnBannerAdLoaded.Add([this] {
        isBannerAdmobShowed = true;
        IsBannerLoadedAdmob = true;
        // A load counts as showing the banner. If BannerHideCalled is set by then, the view is
        // hidden at once and the shown mark taken back.
        if (BannerHideCalled && bannerView) {
            bannerView->Hide();
            isBannerAdmobShowed = false;
        }
        if (isDebugBuild) PrintStatus("Normal Admob banner loaded");
    });
    v.OnBannerAdLoadFailed.Add([this](const sdk::AdError& error) {
        PrintStatus("Banner ad failed to load with error: " + error.GetMessage());
        isRequestedBannerAdmob = false;
        IsBannerLoadedAdmob = false;
        // A failed banner gets no timed retry, unlike the medium rectangle: the next attempt waits
        // for another call to show or request one.
        DestroyBannerAd();
    });
    v.OnAdPaid.Add([this](const sdk::AdValue& value) {
        PrintStatus("Banner view paid " + std::to_string(value.valueMicros) + " " + value.currencyCode);
    });
    v.OnAdClicked.Add([] {});
    v.OnAdImpressionRecorded.Add([] {});
    v.OnAdFullScreenContentOpened.Add([] {});
    v.OnAdFullScreenContentClosed.Add([this] { isRequestedBannerAdmob = false; });
}

void AdMediation::UnregisterBannerAds() {
    if (bannerView) DetachAll(*bannerView);
}

// A loaded view is reused only if it was built for the present adPosition; after a move from
// bottom to top, say, a new one is made. DestroyBannerAd has to come before the request because it
// clears isRequestedBannerAdmob. A call made while a load is under way therefore throws that view
// away and starts over.
void AdMediation::ShowBannerAdAdmob() {
    if (IsBannerLoadedAdmob && adPosition == LoadedBannerPosition && bannerView) {
        isBannerAdmobShowed = true;
        bannerView->Show();
        return;
    }
    DestroyBannerAd();
    RequestBannerAd();
}

void AdMediation::HideBannerAdAdmob() {
    isBannerAdmobShowed = false;
    if (bannerView) bannerView->Hide();
}

void AdMediation::DestroyBannerAd() {
    isBannerAdmobShowed = false;
    isRequestedBannerAdmob = false;
    IsBannerLoadedAdmob = false;
    if (bannerView) {
        UnregisterBannerAds();
        bannerView->Destroy();
        bannerView.reset();
    }
}

// ---------------------------------------------------------------- medium rectangle

void AdMediation::RequestMrecAdAdmob() {
    // The retry run by Update comes through here too, and gets past this line only because the
    // failure handler has cleared the flag.
    if (isRequestedMrecAdmob) return;
    isRequestedMrecAdmob = true;
    IsLoadedMrecAdmob = false;
    if (dataContainer.mrecAdmobID.empty()) return;
    if (mrecViewAdmob) {
        UnRegisterMrecAd();
        mrecViewAdmob->Destroy();
        mrecViewAdmob.reset();
    }
    mrecViewAdmob = std::make_unique<sdk::BannerView>(UnitFor(AdFormat::Mrec), sdk::AdSize::MediumRectangle(),
                                                      sdk::AdPosition::BottomLeft);
    sdk::BannerView* view = mrecViewAdmob.get();
    Queue([view](AdMediation& m) {
        // The captured pointer is compared with the view now in the slot before it is used, so
        // work queued for a replaced view is dropped.
        if (m.mrecViewAdmob.get() != view) return;
        view->LoadAd(m.CreateAdRequest());
        m.AttachMrecHandlers();
    });
}

void AdMediation::AttachMrecHandlers() {
    sdk::BannerView& v = *mrecViewAdmob;
    v.OnBannerAdLoaded.Add([this] {
        isMrecAdmobShowed = true;
        IsLoadedMrecAdmob = true;
        // Cancels a retry still waiting from an earlier failure, which would otherwise ask again
        // for a rectangle that is already here.
        ResetRetry(retryMrec_);
        if (MrecHideCalled && mrecViewAdmob) {
            mrecViewAdmob->Hide();
            isMrecAdmobShowed = false;
        }
    });
    v.OnBannerAdLoadFailed.Add([this](const sdk::AdError& error) {
        PrintStatus("MRec Ad failed to load with error: " + error.GetMessage());
        // The flag is cleared and the view removed below so that the retry finds the way open and
        // builds a new view.
        isRequestedMrecAdmob = false;
        IsLoadedMrecAdmob = false;
        isMrecAdmobShowed = false;
        // Asking again at once would hammer a network that has nothing to give.
        ScheduleRetry(retryMrec_, "MRec Ad");
        UnRegisterMrecAd();
        mrecViewAdmob->Destroy();
        mrecViewAdmob.reset();
    });
    // Only the guard is cleared. The loaded view stays in use, but a later RequestMrecAdAdmob may
    // now replace it.
    v.OnAdFullScreenContentClosed.Add([this] { isRequestedMrecAdmob = false; });
    v.OnAdFullScreenContentOpened.Add([this] { PrintStatus("MRec Ad Opened"); });
    v.OnAdImpressionRecorded.Add([this] { PrintStatus("MRec Ad Impression Recorded"); });
    v.OnAdClicked.Add([this] { PrintStatus("MRec Ad Clicked"); });
    v.OnAdPaid.Add([this](const sdk::AdValue&) { PrintStatus("MRec Ad Paid"); });
}

void AdMediation::UnRegisterMrecAd() {
    if (mrecViewAdmob) DetachAll(*mrecViewAdmob);
}

// Without a loaded rectangle this only asks for one, and a request already under way absorbs the
// call. The load handler sets the shown mark when the ad arrives, unless MrecHideCalled makes it
// hide the view.
void AdMediation::ShowMrecAdAdmob() {
    if (!IsLoadedMrecAdmob || !mrecViewAdmob) {
        RequestMrecAdAdmob();
        return;
    }
    isMrecAdmobShowed = true;
    mrecViewAdmob->Show();
}

void AdMediation::HideMrecAdAdmob() {
    if (mrecViewAdmob) mrecViewAdmob->Hide();
    isMrecAdmobShowed = false;
}

void AdMediation::DestroyMrecAd() {
    if (!mrecViewAdmob) return;
    isRequestedMrecAdmob = false;
    isMrecAdmobShowed = false;
    IsLoadedMrecAdmob = false;
    UnRegisterMrecAd();
    mrecViewAdmob->Destroy();
    mrecViewAdmob.reset();
}

// ---------------------------------------------------------------- interstitial

void AdMediation::LoadInterstitialAd() {
    // The guard stays up after a successful load as well, for as long as the ad waits to be shown.
    // A call made with an ad in hand therefore changes nothing; closing, a failure, a changed
    // consent answer or a show that finds nothing loaded opens the way again.
    if (isIntersitialRequested) return;
    IsIntersitialLoadedAdmob = false;
    isIntersitialRequested = true;
    if (dataContainer.interAdmobID.empty()) return;
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    PrintStatus("Loading the interstitial ad.");
    Queue([](AdMediation& m) {
        // The load answers after this queued work has finished, so the callback carries a Ref of
        // its own and checks it again.
        eng::Ref<AdMediation> self(&m);
        sdk::InterstitialAd::Load(m.UnitFor(AdFormat::Interstitial), m.CreateAdRequest(),
                                  [self](std::shared_ptr<sdk::InterstitialAd> ad, const sdk::AdError* error) {
                                      AdMediation* me = self.get();
                                      if (!me) return;
                                      // An answer with neither an error nor an ad counts as a
                                      // failure too.
                                      if (error || !ad) {
                                          me->PrintStatus("Interstitial ad failed to load an ad with error : " +
                                                          (error ? error->ToString() : std::string("no ad")));
                                          me->IsIntersitialLoadedAdmob = false;
                                          // If the guard stayed up, the retry scheduled below
                                          // would be turned away at the top of LoadInterstitialAd.
                                          me->isIntersitialRequested = false;
                                          me->ScheduleRetry(me->retryInter_, "Interstitial");
                                          return;
                                      }
                                      me->PrintStatus("Interstitial ad loaded with response : " +
                                                      ad->GetResponseInfo().ToString());
                                      // The slot is filled before the handlers are attached,
                                      // because AttachInterstitialHandlers works on whatever the
                                      // slot holds.
                                      me->interstitialAd = ad;
                                      me->IsIntersitialLoadedAdmob = true;
                                      me->ResetRetry(me->retryInter_);
                                      me->AttachInterstitialHandlers();
                                  });
    });
}

void AdMediation::AttachInterstitialHandlers() {
    sdk::InterstitialAd& ad = *interstitialAd;
    ad.OnAdPaid.Add([this](const sdk::AdValue&) { PrintStatus("Interstitial Paid Event"); });
    ad.OnAdClicked.Add([this] { PrintStatus("Interstitial Clicked"); });
    ad.OnAdImpressionRecorded.Add([this] { PrintStatus("Interstitial Impression Recorded"); });
    ad.OnAdFullScreenContentOpened.Add([this] {
        Queue([](AdMediation& m) {
            eng::Time::setTimeScale(0.0f);
            m.PrintStatus("Interstitial Opened");
        });
    });
    ad.OnAdFullScreenContentClosed.Add([this] {
        Queue([](AdMediation& m) {
            // Sets the scale to 1 and does not restore an earlier value, so a game that ran at
            // another speed before the ad has to set it again.
            eng::Time::setTimeScale(1.0f);
            TimerForInterAD::FullScreenAdClosed();
            m.PrintStatus("Interstitial Closed");
            m.IsIntersitialLoadedAdmob = false;
            m.isIntersitialRequested = false;
            // The closed ad must still be in its slot here, since LoadInterstitialAd destroys it
            // and empties the slot. The flags above are cleared first so that this load gets past
            // its guard.
            m.DetachInterstitialHandlers();
            m.LoadInterstitialAd();
        });
    });
    ad.OnAdFullScreenContentFailed.Add([this](const sdk::AdError&) {
        Queue([](AdMediation& m) {
            m.PrintStatus("Interstitial Failed");
            m.DetachInterstitialHandlers();
            // With the loaded mark down and the slot still filled, the next ShowInterstitialAdmob
            // passes its null test, skips Show and reaches its reload branch.
            m.IsIntersitialLoadedAdmob = false;
            m.isIntersitialRequested = false;
            // Destroyed but kept in its slot: the next show starts a new load.
            if (m.interstitialAd) m.interstitialAd->Destroy();
        });
    });
}

void AdMediation::DetachInterstitialHandlers() {
    if (interstitialAd) DetachAll(*interstitialAd);
}

void AdMediation::ShowInterstitialAdmob() {
    // An empty slot means no ad has arrived yet; fetching one is left to the start-up load and the
    // retries.
    if (!interstitialAd) return;
    if (IsIntersitialLoadedAdmob) {
        interstitialAd->Show();
        PrintStatus("Normal Admob interstitial shown");
        return;
    }
    IsIntersitialLoadedAdmob = false;
    isIntersitialRequested = false;
    PrintStatus("Inter AD not availble loading another one ");
    LoadInterstitialAd();
    // No ad will open here, so no close handler will set the scale back; a game paused ahead of
    // the ad would otherwise stay at 0.
    eng::Time::setTimeScale(1.0f);
}

void AdMediation::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->Destroy();
}

// ---------------------------------------------------------------- rewarded

void AdMediation::RequestRewardedAdAdmob() {
    // The start-up load, the retry, a changed consent answer and DetachRewardedHandlers can all
    // ask. The first goes through and the others return here until a failure, a close or a consent
    // change clears the flag.
    if (isRewardedAdRequested) return;
    isRewardedAdRequested = true;
    IsRewardAdLoadedAdmob = false;
    if (dataContainer.rewardAdmobID.empty()) return;
    if (rewardedAd) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    PrintStatus("Loading the rewarded ad.");
    Queue([](AdMediation& m) {
        eng::Ref<AdMediation> self(&m);
        sdk::RewardedAd::Load(m.UnitFor(AdFormat::Rewarded), m.CreateAdRequest(),
                              [self](std::shared_ptr<sdk::RewardedAd> ad, const sdk::AdError* error) {
                                  AdMediation* me = self.get();
                                  if (!me) return;
                                  if (error || !ad) {
                                      me->PrintStatus("Rewarded ad failed to load an ad with error : " +
                                                      (error ? error->ToString() : std::string("no ad")));
                                      me->IsRewardAdLoadedAdmob = false;
                                      me->isRewardedAdRequested = false;
                                      me->ScheduleRetry(me->retryReward_, "Rewarded ad");
                                      return;
                                  }
                                  me->PrintStatus("Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
                                  me->rewardedAd = ad;
                                  me->IsRewardAdLoadedAdmob = true;
                                  me->ResetRetry(me->retryReward_);
                                  me->AttachRewardedHandlers();
                              });
    });
}

void AdMediation::AttachRewardedHandlers() {
    sdk::RewardedAd& ad = *rewardedAd;
    ad.OnAdPaid.Add([this](const sdk::AdValue&) { PrintStatus("Rewarded Ad Paid"); });
    ad.OnAdClicked.Add([this] { PrintStatus("Rewarded Clicked"); });
    ad.OnAdImpressionRecorded.Add([this] { PrintStatus("Rewarded Impression Recorded"); });
    ad.OnAdFullScreenContentOpened.Add([this] {
        Queue([](AdMediation& m) {
            eng::Time::setTimeScale(0.0f);
            m.PrintStatus("Rewarded Opened");
        });
    });
    ad.OnAdFullScreenContentClosed.Add([this] {
        Queue([](AdMediation& m) {
            eng::Time::setTimeScale(1.0f);
            TimerForInterAD::FullScreenAdClosed();
            // Has to be false before DetachRewardedHandlers, which ends by asking for the next ad
            // and would otherwise be turned away.
            m.isRewardedAdRequested = false;
            m.isRewardSuccess = false;
            m.IsRewardAdLoadedAdmob = false;
            m.DetachRewardedHandlers();
            // Raised last, so listeners find the time scale back at 1 and the next ad already
            // asked for.
            VarnelSDK::Instance()->OnRewardAdClosed.Invoke();
        });
    });
    ad.OnAdFullScreenContentFailed.Add([this](const sdk::AdError&) {
        Queue([](AdMediation& m) {
            m.PrintStatus("Rewarded Failed");
            eng::Debug::Log("NotRewardedAdAvailbel");
            m.isRewardedAdRequested = false;
            m.IsRewardAdLoadedAdmob = false;
            m.DetachRewardedHandlers();
            // A show that fails raises the same event as a close, so a listener waiting for the ad
            // to end is released; OnRewardAdReward is not raised on this path.
            VarnelSDK::Instance()->OnRewardAdClosed.Invoke();
        });
    });
}

void AdMediation::DetachRewardedHandlers() {
    if (rewardedAd) DetachAll(*rewardedAd);
    // Whoever lets go of a rewarded ad asks for the next one.
    RequestRewardedAdAdmob();
}

void AdMediation::ShowRewardAdAdmob() {
    // With no ad ready the call ends without raising any event, so a caller should not wait for
    // OnRewardAdClosed after it.
    if (!rewardedAd || !rewardedAd->CanShowAd()) return;
    eng::Ref<AdMediation> self(this);
    rewardedAd->Show([self](sdk::Reward) {
        // The reward's type and amount are the network's business; the game knows its own.
        if (AdMediation* m = self.get()) m->Queue([](AdMediation& me) { me.GrantReward(); });
    });
}

void AdMediation::GrantReward() {
    VarnelSDK::Instance()->OnRewardAdReward.Invoke();
    // Set after the event, so a listener that reads it while handling OnRewardAdReward still sees
    // the earlier value. The close handler puts it back to false.
    isRewardSuccess = true;
    PrintStatus("Reward Granted");
}

// ---------------------------------------------------------------- rewarded interstitial

void AdMediation::RequestRewardedInterstitial() {
    // This load is called directly, not through Queue, and has no timed retry: a failure clears
    // the guard and leaves the next attempt to the caller.
    if (isRewardedInterRequested) return;
    isRewardedInterRequested = true;
    isRewardedInterLoaded = false;
    if (isDebugBuild) PrintStatus("Rewarded Inter requested:" + dataContainer.RewardedInterstitialAdmobTestID);
    eng::Ref<AdMediation> self(this);
    // Takes the layer as an argument and captures nothing, so the copy held by the load callback
    // keeps no pointer to it; the callback checks its Ref first.
    auto failed = [](AdMediation& m) {
        m.isRewardedInterRequested = false;
        m.isRewardedInterLoaded = false;
        m.PrintStatus("Rewarded interstitial ad has failed to present.");
    };
    sdk::RewardedInterstitialAd::Load(
        UnitFor(AdFormat::RewardedInterstitial), CreateAdRequest(),
        [self, failed](std::shared_ptr<sdk::RewardedInterstitialAd> ad, const sdk::AdError* error) {
            AdMediation* m = self.get();
            if (!m) return;
            if (error) {
                m->PrintStatus("Rewarded intersitial ad failed to load with error: " + error->GetMessage());
                failed(*m);
                return;
            }
            if (!ad) {
                m->PrintStatus("Rewarded intersitial ad failed to load.");
                failed(*m);
                return;
            }
            m->PrintStatus("Rewarded interstitial ad loaded.");
            m->isRewardedInterLoaded = true;
            m->rewardedInterstitialAd = ad;
            m->AttachRewardedInterHandlers();
        });
}

void AdMediation::AttachRewardedInterHandlers() {
    sdk::RewardedInterstitialAd& ad = *rewardedInterstitialAd;
    // These handlers only write to the log: unlike those of the interstitial and the rewarded ad,
    // they leave the time scale alone.
    ad.OnAdFullScreenContentOpened.Add([this] { PrintStatus("Rewarded intersitial ad opening."); });
    ad.OnAdFullScreenContentClosed.Add([this] { PrintStatus("Rewarded intersitial ad closed."); });
    ad.OnAdImpressionRecorded.Add([this] { PrintStatus("Rewarded intersitial ad recorded an impression."); });
    ad.OnAdClicked.Add([this] { PrintStatus("Rewarded intersitial ad recorded a click."); });
    ad.OnAdFullScreenContentFailed.Add([this](const sdk::AdError& error) {
        PrintStatus("Rewarded intersitial ad failed to show with error: " + error.GetMessage());
    });
    ad.OnAdPaid.Add([this](const sdk::AdValue& value) {
        PrintStatus("Rewarded interstitial ad paid " + std::to_string(value.valueMicros) + " " + value.currencyCode);
    });
}

void AdMediation::ShowRewardedInterstitialAdmob() {
    if (!rewardedInterstitialAd) {
        PrintStatus("Rewarded Interstitial ad is not ready yet.");
        return;
    }
    eng::Ref<AdMediation> self(this);
    rewardedInterstitialAd->Show([self](sdk::Reward) {
        AdMediation* m = self.get();
        if (!m) return;
        m->PrintStatus("User win reward");
        // The same event a rewarded ad raises, and it carries no argument, so listeners cannot
        // tell from it which kind of ad paid out.
        VarnelSDK::Instance()->OnRewardAdReward.Invoke();
        m->isRewardedInterRequested = false;
        m->isRewardedInterLoaded = false;
    });
}

// ---------------------------------------------------------------- app open

void AdMediation::LoadAppOpen() {
    // There is no "requested" flag for this kind: each call with a live id drops the ad in hand,
    // usable or not, and asks for another.
    PrintStatus("Loading AppOpenAd");
    if (dataContainer.appOpenAdmobID.empty()) return;
    if (appOpenAd) {
        DetachAppOpenHandlers();
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    Queue([](AdMediation& m) {
        eng::Ref<AdMediation> self(&m);
        sdk::AppOpenAd::Load(m.UnitFor(AdFormat::AppOpen), m.CreateAdRequest(),
                             [self](std::shared_ptr<sdk::AppOpenAd> ad, const sdk::AdError* error) {
                                 AdMediation* me = self.get();
                                 if (!me) return;
                                 if (error || !ad) {
                                     me->PrintStatus("App open ad failed to load an ad with error : " +
                                                     (error ? error->ToString() : std::string("no ad")));
                                     return;
                                 }
                                 me->PrintStatus("App open ad loaded with response : " + ad->GetResponseInfo().ToString());
                                 // Two loads in flight: the later answer replaces the earlier ad.
                                 if (me->appOpenAd) {
                                     me->DetachAppOpenHandlers();
                                     me->appOpenAd->Destroy();
                                 }
                                 me->appOpenAd = ad;
                                 me->AttachAppOpenHandlers();
                             });
    });
}

void AdMediation::AttachAppOpenHandlers() {
    sdk::AppOpenAd& ad = *appOpenAd;
    ad.OnAdClicked.Add([this] { PrintStatus("App Open AD Clicked"); });
    ad.OnAdFullScreenContentClosed.Add([this] {
        isAppOPenShowingAd = false;
        // Nothing is loaded in its place: after a close or a failed show, LoadAppOpen has to be
        // called before ShowAppOpen can show an ad again.
        DropAppOpen();
        PrintStatus("App Open Content Closed");
    });
    ad.OnAdFullScreenContentFailed.Add([this](const sdk::AdError& error) {
        PrintStatus("Load error string: " + (error.cause.empty() ? error.message : error.cause));
        PrintStatus("App Open Content Failed");
        DropAppOpen();
    });
    ad.OnAdFullScreenContentOpened.Add([this] {
        isAppOPenShowingAd = true;
        PrintStatus("App Open Content Opened");
    });
    ad.OnAdImpressionRecorded.Add([this] { PrintStatus("App Open Impression Recorded"); });
    ad.OnAdPaid.Add([this](const sdk::AdValue&) { PrintStatus("App Open Paid Event"); });
}

void AdMediation::DetachAppOpenHandlers() {
    if (appOpenAd) DetachAll(*appOpenAd);
}

// Emptying the slot makes IsAdAvailable false, so a later ShowAppOpen logs and returns without
// touching a destroyed ad.
void AdMediation::DropAppOpen() {
    if (!appOpenAd) return;
    DetachAppOpenHandlers();
    appOpenAd->Destroy();
    appOpenAd.reset();
}

bool AdMediation::IsAdAvailable() const { return appOpenAd && appOpenAd->CanShowAd(); }

void AdMediation::ShowAppOpen() {
    if (IsAdAvailable()) {
        appOpenAd->Show();
        return;
    }
    eng::Debug::Log("AppOpenfailed");
}

void AdMediation::OnAppStateChanged(AppState state) {
    // Indexed by the enum's value, so AppState has to keep Unknown at 0, Foreground at 1 and
    // Background at 2, and a new state needs a name here.
    static const char* const kNames[] = {"Unknown", "Foreground", "Background"};
    PrintStatus(std::string("App State is ") + kNames[static_cast<int>(state)]);
    // Whether an ad can be shown is judged when the queued work runs, not when the state changes;
    // states other than Foreground are only logged.
    Queue([state](AdMediation& m) {
        if (state == AppState::Foreground) m.ShowAppOpen();
    });
}
