// The first scene's component: settles advertising consent, starts the ads and the
// analytics, shows the loading panel for `loadingDelay` seconds of game time and loads
// the level scene. Consent comes from the game's own popup (the default; the answer is
// stored under "npa") or from the consent service, with the own popup as the fall-back
// when the service reports an error.
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace sdk {
struct FormError;
}

class Loading : public eng::Component {
public:
    bool disableGoogleGdpr = true;  // true: the own popup only
    float loadingDelay = 2.0f;
    eng::GameObject* GDPR_Popup = nullptr;
    eng::GameObject* Loadingpanel = nullptr;
    bool _doInitialize = false;
    bool _gdprFailed = false;
    std::vector<std::string> deviceIds;  // the consent service's test devices
    std::string privacyPolicyUrl;        // opened by the popup's privacy button

    void Start() override;
    void Update() override;

    void OnUserClickAccept();
    void OnUserClickCancel();
    void OnUserClickPrivacyPolicy();
    void OnConsentInfoUpdated(const sdk::FormError* error);
    void CheckForGdpr();
    void Initialize();

private:
    eng::Routine StartGame();
    void Answer(int npa);
};
