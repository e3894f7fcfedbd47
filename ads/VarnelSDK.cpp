/*
 * Passes the game's ad calls on to the AdMediation component of the same object and picks ad unit
 * ids by kind. Awake and Start both look for the component; while none is held, commands return at
 * once and the loaded queries answer false. The full-screen check asks the ad network directly, so
 * it works without a mediation.
 */
#include "ads/VarnelSDK.h"

#include "ads/AdMediation.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "sdk/AdNetwork.h"

void VarnelSDK::Awake() {
    GenericSingletonClass::Awake();
    if (isDuplicate()) return;
    FindMediation();
}

void VarnelSDK::Start() { FindMediation(); }

void VarnelSDK::FindMediation() {
    // Searches only while nothing is held, so the call from Start is a second try for a component
    // that Awake did not find.
    if (!adMediation_.get()) adMediation_ = GetComponent<AdMediation>();
}

AdMediation* VarnelSDK::adMediation() const { return adMediation_.get(); }

// A facade made on demand has no mediation: every call then does nothing.
#define WITH_MEDIATION(m) \
    AdMediation* m = adMediation(); \
    if (!m) return

void VarnelSDK::ServerInitialized() {
    WITH_MEDIATION(m);
    m->Init();
}

bool VarnelSDK::isRewardAdLoaded() const {
    // Written out because WITH_MEDIATION returns without a value, which a bool function cannot do.
    AdMediation* m = adMediation();
    return m && m->IsRewardAdLoadedAdmob;
}

void VarnelSDK::LoadRewardedAd() {
    WITH_MEDIATION(m);
    // With a rewarded ad already loaded no new request is made, so callers may repeat this call
    // freely.
    if (!m->IsRewardAdLoadedAdmob) m->RequestRewardedAdAdmob();
}

void VarnelSDK::ShowRewardedAd() { ShowAdmobPriorityRewarded(); }

void VarnelSDK::ShowAdmobPriorityRewarded() {
    WITH_MEDIATION(m);
    // The caller gets no sign when no ad is loaded; one that waits for a reward has to ask
    // isRewardAdLoaded first.
    if (m->IsRewardAdLoadedAdmob) m->ShowRewardAdAdmob();
}

void VarnelSDK::ShowInterstitial() {
    WITH_MEDIATION(m);
    m->ShowInterstitialAdmob();
}

bool VarnelSDK::isFullScreenAdOnScreen() const { return sdk::AdNetwork::OpenAd() != nullptr; }

void VarnelSDK::ShowAdmobPriorityInter() {
    WITH_MEDIATION(m);
    m->ShowInterstitialAdmob();
}

void VarnelSDK::RequestInterSample() {
    WITH_MEDIATION(m);
    eng::Debug::Log("AdMob Mediation " + m->name() + " (AdMediation)");
    m->LoadInterstitialAd();
}

void VarnelSDK::RequestBannerSample() {
    WITH_MEDIATION(m);
    m->RequestBannerAd();
}

void VarnelSDK::ShowMREC() {
    WITH_MEDIATION(m);
    // Cleared before the show, so that the mediation does not find the mark of an earlier HideMREC
    // while it handles this one.
    m->MrecHideCalled = false;
    m->ShowMrecAdAdmob();
}

void VarnelSDK::HideMREC() {
    WITH_MEDIATION(m);
    // Set even when no view exists yet, which records the wish to hide; ShowMREC takes it back.
    // The view itself is only hidden here, not destroyed.
    m->MrecHideCalled = true;
    if (m->mrecViewAdmob) m->mrecViewAdmob->Hide();
    m->isMrecAdmobShowed = false;
}

void VarnelSDK::LoadRewardedInterstitialAd() {
    WITH_MEDIATION(m);
    m->RequestRewardedInterstitial();
}

bool VarnelSDK::IsRewardedInterstitialLoaded() const {
    AdMediation* m = adMediation();
    return m && m->isRewardedInterLoaded;
}

void VarnelSDK::ShowRewardedInterstitialAd() {
    WITH_MEDIATION(m);
    m->ShowRewardedInterstitialAdmob();
}

void VarnelSDK::LoadAppOpenAd() {
    WITH_MEDIATION(m);
    m->LoadAppOpen();
}

void VarnelSDK::ShowAppOpenAd() {
    WITH_MEDIATION(m);
    m->ShowAppOpen();
}

void VarnelSDK::OpenAdInspector() {
    WITH_MEDIATION(m);
    m->OpenAdInspector();
}

#undef WITH_MEDIATION

const std::string& VarnelSDK::LiveId(AdKind kind) const {
    switch (kind) {
        case AdKind::Banner: return commonIds.bannerAdmobID;
        case AdKind::Mrec: return commonIds.mrecAdmobID;
        case AdKind::Interstitial: return commonIds.interAdmobID;
        case AdKind::Rewarded: return commonIds.rewardAdmobID;
        case AdKind::AppOpen: return commonIds.appOpenAdmobID;
        case AdKind::RewardedInterstitial: return commonIds.rewardedInterAdmobID;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return commonIds.bannerAdmobID;
}

const std::string& VarnelSDK::UnitIdFor(AdKind kind) const {
    // In a development build the result is a test unit even for a kind whose live id is empty, so
    // whether a kind is configured has to be asked of LiveId.
    if (!eng::Application::isDevelopmentBuild()) return LiveId(kind);
    switch (kind) {
        // The medium rectangle loads with the banner's test unit (they hold the same id).
        case AdKind::Banner:
        case AdKind::Mrec: return commonIds.BannerAdmobTestID;
        case AdKind::Interstitial: return commonIds.InterAdmobTestID;
        case AdKind::Rewarded: return commonIds.RewardAdmobTestID;
        case AdKind::AppOpen: return commonIds.AppOpenAdmobTestID;
        case AdKind::RewardedInterstitial: return commonIds.RewardedInterstitialAdmobTestID;
    }
    return commonIds.BannerAdmobTestID;
}
