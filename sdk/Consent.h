// The consent service the first scene may ask before ads start, simulated in the open.
// Its surface is a consent SDK's: an information update with request parameters (under-age
// tag, debug geography, test devices) and a callback that gets an error or nothing; a
// consent form that loads and shows itself only when the region requires one; whether ads
// may be requested; the consent status.
//
// Answers come the way a real service's do, from elsewhere: they are posted to the main
// thread (step 11 of the frame) `latencyFrames` frames after the call. The region, the
// errors and the latency are configured (docs/ads.md). The form, when required, is drawn
// from the engine's UI model ("ConsentForm", buttons "ConsentFormConsent" and
// "ConsentFormDoNotConsent"); either answer obtains consent and lets ads be requested.
// The service remembers its answer for the run only. Each engine has its own.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct FormError {
    int ErrorCode = 0;
    std::string Message;
};

enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings debugSettings;
};

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ConsentStatusName(ConsentStatus s);

class ConsentInformation {
public:
    static void Update(const ConsentRequestParameters& request, std::function<void(const FormError*)> onUpdated);
    static ConsentStatus GetConsentStatus();
    static bool CanRequestAds();
};

class ConsentForm {
public:
    // Shows the form if the last update said one is required; the callback runs once it
    // has been answered (or at once when none is needed), with an error or nothing.
    static void LoadAndShowConsentFormIfRequired(std::function<void(const FormError*)> onDismissed);
};

struct ConsentServiceConfig {
    bool eea = true;              // the device's real region
    std::string deviceId;         // this device, for the debug settings' test list
    std::string updateError;      // non-empty: every update fails with this text
    std::string formError;        // non-empty: every form load fails with this text
    int latencyFrames = 1;        // frames until an answer is posted
};

// nullopt on a bad section; *error names the field.
std::optional<ConsentServiceConfig> ParseConsentServiceConfig(const std::string& text, std::string* error);

class ConsentService {
public:
    static void Configure(const ConsentServiceConfig& config);
    static ConsentServiceConfig CurrentConfig();
    static bool formShown();
    // Answers the form as its buttons do; false when no form is up.
    static bool AnswerForm(bool consent);
    // Whether the viewer agreed to personalised ads in the form (false until asked).
    static bool personalisedAllowed();
    static int updates();
    static ConsentRequestParameters lastRequest();
    static void Reset();
};

}  // namespace sdk
