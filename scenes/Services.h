// The services that live for the whole run and the settings they are built with: the ad
// facade with its mediation component and test panel, the analytics logger, and the
// configuration of the simulated ad network and consent service.
//
// Two files feed them: content/config.json (ad unit ids, test devices, addresses; see
// ads/AdConfig.h) and ads.json (the simulated network and consent service; the data
// directory's copy wins over content/'s; see docs/ads.md). The host reads and checks
// both before the first frame (LoadServicesConfig) and hands them over with
// UseServicesConfig; the scenes build from what it was given.
#pragma once
#include <optional>
#include <string>

#include "ads/AdConfig.h"
#include "engine/Engine.h"
#include "sdk/AdNetwork.h"
#include "sdk/Consent.h"

namespace scenes {

struct ServicesConfig {
    AdConfig ads;                       // content/config.json
    sdk::AdNetworkConfig network;       // ads.json "network"
    sdk::ConsentServiceConfig consent;  // ads.json "consent"
    bool useConsentService = false;     // ads.json "consent.useService": the first scene's choice
};

// Parses the text of ads.json; `file` names it in the error.
std::optional<ServicesConfig> ParseServicesFile(const std::string& text, const std::string& file, ServicesConfig base,
                                                std::string* error);

// Reads config.json from content/ and ads.json from `dataDir` when it holds one, else
// from content/. Needs a current engine (for content/). nullopt with *error naming the
// file and the field when either is unreadable or wrong.
std::optional<ServicesConfig> LoadServicesConfig(const std::string& dataDir, std::string* error);

// Makes `config` the one the scenes build with and configures the simulated services.
// Call after the engine is made (a new engine resets the services).
void UseServicesConfig(const ServicesConfig& config);
const ServicesConfig& CurrentServicesConfig();

// The facade's object, kept across scenes: VarnelSDK with AdMediation (ids and test
// devices from the configuration), the test panel "Sample" (inactive) and its key; and
// the analytics logger. A second call (the first scene loaded again) builds copies that
// take themselves down, as the singletons do.
void BuildServices(eng::Engine& engine);

}  // namespace scenes
