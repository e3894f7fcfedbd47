/*
 * Turns two JSON settings sources into one ServicesConfig and builds the ad and analytics objects
 * from it. LoadServicesConfig reads the ad ids first, then passes the result as the base to
 * ParseServicesFile, which lays the network and consent sections over it. UseServicesConfig stores
 * the outcome per engine and configures the simulated services, and BuildServices later reads that
 * stored copy. The order therefore matters: load, use, then build, or the objects come up with the
 * built-in settings. Loading stores nothing, so a failed load leaves the current settings as they
 * were.
 */
#include "scenes/Services.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "ads/AdMediation.h"
#include "ads/Sample.h"
#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "json/StrictJson.h"
#include "engine/EngineLocal.h"
#include "engine/Resources.h"
#include "engine/TextFile.h"
#include "engine/Ui.h"

namespace scenes {

namespace {

// Each engine starts from the built-in settings until its host hands over its own.
eng::EngineLocal<ServicesConfig> g_config;
// Hands out a reference, so the assignment in UseServicesConfig changes the stored settings
// themselves.
ServicesConfig& Current() { return g_config.value(); }

eng::GameObject* Ui(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pos, size);
    return g;
}

// Anchored at the parent's centre and closed to raycasts, so a caption lying over a button does
// not take the press meant for it.
eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size, float font,
                 const std::string& text) {
    auto* t = Ui(name, parent, {0.5f, 0.5f}, pos, size)->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = font;
    t->raycastTarget = false;
    return t;
}

// The panel is assembled inactive and stays so here; its buttons call straight into the one Sample
// component on it.
void BuildSamplePanel(eng::GameObject* holder, eng::Engine& engine) {
    eng::GameObject* panel = engine.CreateObject("Sample", holder);
    panel->SetActive(false);
    panel->tag = "Panel";
    // A high order draws it over lower canvases, such as the menu's scene chooser at 500.
    panel->AddComponent<eng::Canvas>()->sortingOrder = 800;
    panel->AddComponent<eng::RectTransform>()->Stretch();
    panel->AddComponent<eng::Image>()->color = eng::Color{0.08f, 0.1f, 0.16f, 0.92f};
    auto* sample = panel->AddComponent<Sample>();
    Label("SampleTitle", panel, {0, 1020}, {1000, 120}, 64.0f, "Ad test panel")->bold = true;
    Label("SampleHint", panel, {0, 930}, {1000, 80}, 34.0f, "A closes this panel");

    struct Entry {
        const char* name;
        const char* caption;
        void (Sample::*op)();
    };
    // Fifteen entries fill rows 0 to 7 of the two-column grid, the last row only on the left. Row
    // 8 is taken by the offline and close buttons below, so a seventeenth entry would land on top
    // of them.
    const Entry entries[] = {
        {"RequestInter", "Request interstitial", &Sample::RequestInter},
        {"ShowInter", "Show interstitial", &Sample::ShowInter},
        {"RequestReward", "Request rewarded", &Sample::RequestReward},
        {"ShowReward", "Show rewarded", &Sample::ShowReward},
        {"RequestMrec", "Request banner", &Sample::RequestMrec},
        {"ShowMrec", "Show MREC", &Sample::ShowMrec},
        {"HideMrec", "Hide MREC", &Sample::HideMrec},
        {"RequestRewardedInter", "Request rewarded inter.", &Sample::RequestRewardedInter},
        {"ShowRewardedInter", "Show rewarded inter.", &Sample::ShowRewardedInter},
        {"RequestAppOpen", "Request app open", &Sample::RequestAppOpen},
        {"ShowAppOpen", "Show app open", &Sample::ShowAppOpen},
        {"ShowInspactor", "Ad inspector", &Sample::ShowInspactor},
        {"ShowBanner", "Show banner", &Sample::ShowBanner},
        {"ShowSecondryBanner", "Second banner", &Sample::ShowSecondryBanner},
        {"HideBanner", "Hide banner", &Sample::HideBanner},
    };
    int i = 0;
    for (const Entry& e : entries) {
        float x = (i % 2 == 0) ? -250.0f : 250.0f;
        // Integer division gives both buttons of a pair the same row: entry 5 goes to the right
        // column at 780 - 2 * 170 = 440.
        float y = 780.0f - static_cast<float>(i / 2) * 170.0f;
        eng::GameObject* g = Ui(e.name, panel, {0.5f, 0.5f}, {x, y}, {470, 140});
        g->AddComponent<eng::Image>()->color = eng::Color{0.3f, 0.55f, 0.9f, 1.0f};
        // Copied out of the table because the listener runs after this function has returned, when
        // the local array is gone.
        auto op = e.op;
        g->AddComponent<eng::Button>()->AddListener([sample, op] { (sample->*op)(); });
        Label(std::string(e.name) + "Text", g, {0, 0}, {450, 140}, 36.0f, e.caption);
        ++i;
    }
    // What a player gets by switching the phone to flight mode.
    eng::GameObject* net = Ui("SampleOffline", panel, {0.5f, 0.5f}, {-250, 780.0f - 8 * 170.0f}, {470, 140});
    net->AddComponent<eng::Image>()->color = eng::Color{0.55f, 0.4f, 0.2f, 1.0f};
    eng::Text* netText = Label("SampleOfflineText", net, {0, 0}, {450, 140}, 36.0f, "Go offline");
    net->AddComponent<eng::Button>()->AddListener([netText] {
        eng::Engine& e = eng::Engine::Current();
        // Holds the state being switched to, so the caption names the opposite action: from a
        // reachable network it is true, and the text becomes "Go online". Switching back gives the
        // local network, whatever kind was set before.
        bool off = e.internetReachability != eng::Reachability::NotReachable;
        e.internetReachability = off ? eng::Reachability::NotReachable : eng::Reachability::ViaLocalAreaNetwork;
        netText->text = off ? "Go online" : "Go offline";
    });
    eng::GameObject* close = Ui("SampleClose", panel, {0.5f, 0.5f}, {250, 780.0f - 8 * 170.0f}, {470, 140});
    close->AddComponent<eng::Image>()->color = eng::Color{0.5f, 0.5f, 0.55f, 1.0f};
    close->tag = "CloseButton";
    close->AddComponent<eng::Button>()->AddListener([panel] { panel->SetActive(false); });
    Label("SampleCloseText", close, {0, 0}, {450, 140}, 36.0f, "Close");

    eng::Text* reward = Label("SampleReward", panel, {0, -720}, {1000, 140}, 64.0f, "Reward received");
    reward->color = eng::Color{1.0f, 0.85f, 0.2f, 1.0f};
    reward->gameObject()->SetActive(false);
    sample->RewardObject = reward->gameObject();

    // The key sits on the holder, which BuildServices wakes, and not on the panel, which starts
    // inactive.
    holder->AddComponent<SampleKey>()->panel = panel;
}

}  // namespace

// Works on its own copy of the base: a section that is absent keeps the base's values, so an empty
// object returns the base unchanged. The first error ends the parse with nullopt, and no
// half-applied settings reach the caller.
std::optional<ServicesConfig> ParseServicesFile(const std::string& text, const std::string& file, ServicesConfig base,
                                                std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ServicesConfig> {
        if (error) *error = file + ": " + why;
        return std::nullopt;
    };
    // Strictly: a field given twice would otherwise count only once, unnoticed.
    strictjson::Parsed parsed = strictjson::Parse(text);
    if (!parsed.doc) {
        // Only the first problem is reported, with its path when it has one. This relies on a
        // failed parse listing at least one problem.
        const strictjson::Problem& p = parsed.problems.front();
        return fail(p.path.empty() ? p.message : p.path + ": " + p.message);
    }
    const nlohmann::json& j = *parsed.doc;
    if (!j.is_object()) return fail("expected an object at the top");
    for (const auto& [k, v] : j.items()) {
        (void)v;
        // A misspelt section name is refused here; otherwise its settings would be dropped
        // silently and the base's used.
        if (k != "network" && k != "consent") return fail("unknown field \"" + k + "\" (fields: network, consent)");
    }
    std::string why;
    if (j.contains("network")) {
        // The section parser takes text, so the section is written out again; repeated fields were
        // already caught in the strict parse of the whole file.
        auto net = sdk::ParseAdNetworkConfig(j.at("network").dump(), &why);
        if (!net) return fail(why);
        base.network = *net;
    }
    if (j.contains("consent")) {
        const auto& c = j.at("consent");
        auto consent = sdk::ParseConsentServiceConfig(c.dump(), &why);
        if (!consent) return fail(why);
        base.consent = *consent;
        if (c.contains("useService")) {
            // Checked before the read because get<bool> throws on another type; a quoted "true" or
            // a 1 ends in an error message instead.
            if (!c.at("useService").is_boolean()) return fail("consent.useService: must be true or false");
            base.useConsentService = c.at("useService").get<bool>();
        }
    }
    return base;
}

std::optional<ServicesConfig> LoadServicesConfig(const std::string& dataDir, std::string* error) {
    ServicesConfig config;
    std::string why;
    auto ids = eng::Resources::LoadText("config");
    if (!ids) {
        if (error) *error = "config.json: " + ids.error();
        return std::nullopt;
    }
    auto parsed = ParseAdConfig(ids->text, &why);
    if (!parsed) {
        if (error) *error = ids->file + ": " + why;
        return std::nullopt;
    }
    config.ads = *parsed;
    std::string own = dataDir.empty() ? std::string() : (std::filesystem::path(dataDir) / "ads.json").string();
    std::error_code ec;
    // A copy in the data directory replaces the shipped file whole: a section it lacks falls back
    // to the built-in defaults, not to the shipped values. If it exists but cannot be read or
    // parsed, that is an error, and the shipped file is not tried.
    if (!own.empty() && std::filesystem::exists(own, ec)) {
        auto text = eng::ReadTextFile(own);
        if (!text) {
            if (error) *error = own + ": " + text.error();
            return std::nullopt;
        }
        return ParseServicesFile(*text, own, config, error);
    }
    auto shipped = eng::Resources::LoadText("ads");
    if (!shipped) {
        if (error) *error = "ads.json: " + shipped.error();
        return std::nullopt;
    }
    return ParseServicesFile(shipped->text, shipped->file, config, error);
}

// Objects that BuildServices has already made are not touched here.
void UseServicesConfig(const ServicesConfig& config) {
    Current() = config;
    sdk::AdNetwork::Configure(config.network);
    sdk::ConsentService::Configure(config.consent);
}

// Refers to the live settings, so a later UseServicesConfig shows through a reference that was
// kept.
const ServicesConfig& CurrentServicesConfig() { return Current(); }

void BuildServices(eng::Engine& engine) {
    const ServicesConfig& config = Current();
    // Built asleep and woken whole: the facade finds its mediation when it wakes.
    eng::GameObject* ads = engine.CreateObject("VarnelSDK");
    ads->SetActive(false);
    auto* mediation = ads->AddComponent<AdMediation>();
    mediation->testDeviceIds = config.ads.adTestDevices;
    auto* facade = ads->AddComponent<VarnelSDK>();
    facade->commonIds = config.ads.ids;
    BuildSamplePanel(ads, engine);
    // Comes after the ids, test devices and panel are in place; the panel was switched off itself,
    // so waking its parent does not open it.
    ads->SetActive(true);
    engine.CreateObject("FirebaseManager")->AddComponent<FirebaseManager>();
}

}  // namespace scenes
