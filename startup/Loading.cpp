#include "startup/Loading.h"

#include "ads/AdMediation.h"
#include "ads/ConsentAnswer.h"
#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "sdk/Consent.h"

namespace {

constexpr int kLevelScene = 1;

std::string Key(std::string_view k) { return std::string(k); }

void WarnUnreadable() {
    eng::Debug::LogWarning("VL>> the stored consent answer (npa = " + StoredConsentText() +
                           ") is not one the game writes: asking again");
}

}  // namespace

void Loading::Start() {
    eng::PlayerPrefs::SetFloat(Key(PrefKeys::gamecompleted), 0.0f);
    eng::Time::setTimeScale(1.0f);
    if (disableGoogleGdpr) {
        CheckForGdpr();
        return;
    }
    // An answer given once, in the service's form or in the own popup, is remembered: the
    // player is not asked at every start. The settings ask again on request.
    const ConsentAnswer answer = StoredConsentAnswer();
    if (answer == ConsentAnswer::Personalised || answer == ConsentAnswer::NonPersonalised) {
        eng::Debug::Log("VL>> Consent answered before (npa=" + StoredNpaChoice() + "): not asked again");
        Initialize();
        return;
    }
    if (answer == ConsentAnswer::Unreadable) WarnUnreadable();
    sdk::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.debugSettings.geography = sdk::DebugGeography::NotEEA;
    request.debugSettings.testDeviceHashedIds = deviceIds;
    eng::Ref<Loading> self(this);
    sdk::ConsentInformation::Update(request, [self](const sdk::FormError* error) {
        if (Loading* l = self.get()) l->OnConsentInfoUpdated(error);
    });
}

void Loading::OnConsentInfoUpdated(const sdk::FormError* error) {
    if (error) {
        _gdprFailed = true;
        eng::Debug::LogError(error->Message);
        return;
    }
    eng::Ref<Loading> self(this);
    sdk::ConsentForm::LoadAndShowConsentFormIfRequired([self](const sdk::FormError* formError) {
        Loading* l = self.get();
        if (!l) return;
        if (formError) {
            l->_gdprFailed = true;
            eng::Debug::LogError(formError->Message);
            return;
        }
        if (sdk::ConsentInformation::CanRequestAds()) {
            eng::Debug::Log(std::string("VL>> Consent Status: ") +
                            sdk::ConsentStatusName(sdk::ConsentInformation::GetConsentStatus()));
            // The form was answered: kept, so that the next start does not ask again.
            if (sdk::ConsentInformation::GetConsentStatus() == sdk::ConsentStatus::Obtained)
                StoreConsentAnswer(sdk::ConsentService::personalisedAllowed() ? 0 : 1);
            l->_doInitialize = true;
        } else {
            // The service would let no ad be asked for: ask the player ourselves rather
            // than leave them on the loading screen for good.
            eng::Debug::LogWarning("VL>> Consent service allows no ads; asking with the own popup");
            l->_gdprFailed = true;
        }
    });
}

void Loading::Update() {
    // The back key on the consent question answers it as its cancel button does: no data
    // for personal ads, and the game goes on. Leaving the question open would leave the
    // key dead; the loading panel after it only waits and takes no key.
    if (GDPR_Popup && GDPR_Popup->activeInHierarchy() && eng::Input::GetKeyDown(eng::KeyEscape)) OnUserClickCancel();
    if (_doInitialize) {
        // Lowered before the call, so one approval starts the game once and not again on the next
        // frame.
        _doInitialize = false;
        Initialize();
    }
    if (_gdprFailed) {
        _gdprFailed = false;
        CheckForGdpr();
    }
}

void Loading::CheckForGdpr() {
    switch (StoredConsentAnswer()) {
        case ConsentAnswer::Personalised:
        case ConsentAnswer::NonPersonalised: Initialize(); return;
        case ConsentAnswer::Unreadable: WarnUnreadable(); break;
        case ConsentAnswer::None: break;
    }
    if (GDPR_Popup) GDPR_Popup->SetActive(true);
    eng::Time::setTimeScale(0.0f);
}

void Loading::Answer(int npa) {
    StoreConsentAnswer(npa, /*fromFirstPopup=*/true);
    if (GDPR_Popup) GDPR_Popup->SetActive(false);
    eng::Time::setTimeScale(1.0f);
    Initialize();
}

void Loading::OnUserClickAccept() { Answer(0); }
void Loading::OnUserClickCancel() { Answer(1); }

void Loading::OnUserClickPrivacyPolicy() {
    if (!privacyPolicyUrl.empty()) eng::Application::OpenURL(privacyPolicyUrl);
}

// A missing mediation component costs only the ads: analytics and the level load still go ahead.
void Loading::Initialize() {
    if (AdMediation* m = VarnelSDK::Instance()->adMediation()) m->Init();
    else eng::Debug::LogWarning("VL>> the ad facade has no mediation component: ads stay off");
    FirebaseManager::Instance()->InstantiateFirebase();
    StartCoroutine("StartGame", StartGame());
}

eng::Routine Loading::StartGame() {
    if (Loadingpanel) Loadingpanel->SetActive(true);
    co_await eng::WaitForSeconds{loadingDelay};
    eng::SceneManager::LoadSceneAsync(kLevelScene);
}
