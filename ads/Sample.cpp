#include "ads/Sample.h"

#include "ads/AdMediation.h"
#include "ads/VarnelSDK.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"

namespace {

// The panel is built on the facade's object, beside the mediation.
AdMediation& Mediation() {
    AdMediation* m = VarnelSDK::Instance()->adMediation();
    TL_EXPECTS(m, "the ad test panel has the ad mediation beside it");
    return *m;
}

}  // namespace

void Sample::OnEnable() {
    eng::Time::setTimeScale(1.0f);
    // Keeps one listener at a time: a second one would run RewardedInterShown twice for one
    // reward.
    if (subscribed_) return;
    eng::Ref<Sample> self(this);
    rewardToken_ = VarnelSDK::Instance()->OnRewardAdReward.AddListener([self] {
        if (Sample* s = self.get()) s->RewardedInterShown();
    });
    subscribed_ = true;
}

void Sample::OnDisable() {
    if (!subscribed_) return;
    // The facade may be gone first, as the run ends.
    if (VarnelSDK* sdk = VarnelSDK::Registered()) sdk->OnRewardAdReward.RemoveListener(rewardToken_);
    subscribed_ = false;
}

void Sample::Start() { StartCoroutine(InitLater()); }

eng::Routine Sample::InitLater() {
    co_await eng::WaitForSeconds{2.0};
    // A further set-up on top of the game's own, as a tester would start one.
    Mediation().Init();
}

void Sample::RequestInter() { VarnelSDK::Instance()->RequestInterSample(); }
void Sample::ShowInter() { Mediation().ShowInterstitialAdmob(); }
void Sample::RequestReward() { VarnelSDK::Instance()->LoadRewardedAd(); }
void Sample::ShowReward() { VarnelSDK::Instance()->ShowAdmobPriorityRewarded(); }
void Sample::RequestMrec() {
    // The banner: the medium rectangle is requested by its first show.
    Mediation().RequestBannerAd();
}
void Sample::ShowMrec() { VarnelSDK::Instance()->ShowMREC(); }
void Sample::HideMrec() { VarnelSDK::Instance()->HideMREC(); }
void Sample::RequestRewardedInter() { Mediation().RequestRewardedInterstitial(); }
void Sample::ShowRewardedInter() { Mediation().ShowRewardedInterstitialAdmob(); }
void Sample::RequestAppOpen() { Mediation().LoadAppOpen(); }
void Sample::ShowAppOpen() { Mediation().ShowAppOpen(); }
void Sample::ShowInspactor() { Mediation().OpenAdInspector(); }

void Sample::RewardedInterShown() {
    eng::Debug::Log("Rewarded call back reached home");
    if (RewardObject) RewardObject->SetActive(true);
    Invoke("HideObject", 5.0, [this] { HideObject(); });
}

void Sample::HideObject() {
    if (RewardObject) RewardObject->SetActive(false);
}

void SampleKey::Update() {
    if (!panel || !eng::Input::GetKeyDown(kKey)) return;
    panel->SetActive(!panel->activeSelf());
}
