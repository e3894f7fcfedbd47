/*
 * Shows the consent question with the stored answer put into words, and closes it again. Ask opens
 * it; Answer stores the new choice and tells the ad layer, while Keep closes it with nothing
 * stored. All three play the click sound, so they need the scene's sound controller.
 */
#include "ui/ConsentSetting.h"

#include <string>

#include "ads/AdMediation.h"
#include "ads/ConsentAnswer.h"
#include "ads/VarnelSDK.h"
#include "engine/Contract.h"
#include "engine/Log.h"
#include "engine/Ui.h"
#include "ui/sound_controller.h"

eng::SceneInstance<ConsentSetting> ConsentSetting::instance;

namespace {

void Click() {
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

const char* Described(ConsentAnswer a) {
    switch (a) {
        case ConsentAnswer::Personalised: return "Now: ads that suit you";
        case ConsentAnswer::NonPersonalised: return "Now: ads not based on you";
        case ConsentAnswer::None:
        case ConsentAnswer::Unreadable: break;
    }
    return "Not answered yet: ads not based on you";
}

}  // namespace

void ConsentSetting::Awake() { instance = this; }

void ConsentSetting::OnDestroy() {
    // A copy that is not the registered one must not clear the entry of the one that is.
    if (instance == this) instance = nullptr;
}

void ConsentSetting::Ask() {
    if (CurrentAnswer) CurrentAnswer->text = Described(StoredConsentAnswer());
    if (ConsentQuestion) ConsentQuestion->SetActive(true);
    Click();
}

void ConsentSetting::Answer(int npa) {
    // Stored before ConsentChanged, which is passed no answer. Any value but 0 counts as 1, the
    // choice without personalised ads.
    StoreConsentAnswer(npa == 0 ? 0 : 1);
    eng::Debug::Log("VL>> Consent answered again in the settings: npa=" + std::to_string(npa == 0 ? 0 : 1));
    // Without the ad layer (a level scene started on its own) the answer is only stored.
    if (VarnelSDK* ads = VarnelSDK::Registered())
        if (AdMediation* m = ads->adMediation()) m->ConsentChanged();
    if (ConsentQuestion) ConsentQuestion->SetActive(false);
    Click();
}

void ConsentSetting::Keep() {
    if (ConsentQuestion) ConsentQuestion->SetActive(false);
    Click();
}
