// content/config.json, parsed: the ad unit ids, the test devices of the ad and consent
// layers, the two addresses the game opens in the browser, and the interstitials' pacing. The scene builder reads
// the file (eng::Resources::LoadText("config")) and hands the text here; the components
// themselves never touch files.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ads/DataCountainer.h"

struct AdConfig {
    DataCountainer ids;                         // "adUnits": field name -> id, the twelve of DataCountainer
    std::vector<std::string> adTestDevices;     // "adTestDevices": two, 32 upper-case hex
    std::vector<std::string> consentTestDevices;  // "consentTestDevices": four, the same form
    std::string privacyPolicyUrl;               // "privacyPolicyUrl"
    std::string storeUrl;                       // "storeUrl"
    // "leastPlaySecondsBetweenAds", optional: the least seconds of play between two
    // full-screen ads before a plain payout shows an interstitial; 0 (or left out): no
    // pacing, one at every plain payout from the third won level on.
    int leastPlaySecondsBetweenAds = 0;
};

// nullopt on text that is not JSON or a field that is missing, misspelt or of the wrong
// kind; *error then says which field and what is wrong with it.
std::optional<AdConfig> ParseAdConfig(const std::string& text, std::string* error);

// True for 32 characters of 0-9 and A-F, the form the test-device lists take.
bool IsTestDeviceId(const std::string& id);
