// The first scene (build index 0): the services that live for the whole run, the consent
// popup, the loading panel and `Loading`, which settles consent, starts the services and
// loads the level scene.
#include "core/TaskHandler.h"
#include "engine/Ui.h"
#include "scenes/LevelScene.h"
#include "scenes/Services.h"
#include "startup/Loading.h"

namespace scenes {

namespace {

// Makes an object with a RectTransform and gives back the object, so callers can hang further
// components on it. It goes through Engine::Current(), not through the engine BuildFirstScene was
// given, so both must be the same engine while the scene is built.
eng::GameObject* Ui(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pos, size);
    return g;
}

// The text is no raycast target: a caption lying over a button leaves the tap to the button below
// it.
eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size, float font,
                 const std::string& text, eng::Color colour = {}) {
    auto* t = Ui(name, parent, {0.5f, 0.5f}, pos, size)->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = font;
    t->raycastTarget = false;
    t->color = colour;
    return t;
}

// The caption is a child of the button, centred on it and given the same size, and is named after
// it: "AcceptBtn" gets "AcceptBtnText". The listener is left to the caller, because the object it
// calls does not exist yet.
eng::Button* PopupButton(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                         const std::string& caption, eng::Color colour) {
    eng::GameObject* g = Ui(name, parent, {0.5f, 0.5f}, pos, size);
    g->AddComponent<eng::Image>()->color = colour;
    auto* b = g->AddComponent<eng::Button>();
    Label(name + "Text", g, {0, 0}, size, 50.0f, caption);
    return b;
}

}  // namespace

// Popup and panel are built first and left hidden, then Loading is made and handed both. The
// buttons get their listeners last, since these need the Loading pointer.
void BuildFirstScene(eng::Engine& engine) {
    BuildServices(engine);
    engine.CreateObject("TaskHandler")->AddComponent<TaskHandler>();
    const ServicesConfig& config = CurrentServicesConfig();

    eng::GameObject* canvas = engine.CreateObject("FirstCanvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* bg = Ui("Background", canvas, {0, 0}, {0, 0}, {0, 0});
    bg->GetComponent<eng::RectTransform>()->Stretch();
    auto* bgImage = bg->AddComponent<eng::Image>();
    bgImage->color = eng::Color{0.16f, 0.42f, 0.62f, 1.0f};
    bgImage->raycastTarget = false;
    Label("GameTitle", canvas, {0, 500}, {1000, 220}, 140.0f, "Truckload")->bold = true;

    // The own consent popup: asked once, the answer kept under "npa".
    eng::GameObject* popup = Ui("GDPR_Popup", canvas, {0, 0}, {0, 0}, {0, 0});
    popup->GetComponent<eng::RectTransform>()->Stretch();
    // PanelsShown lists active objects with this tag, so a host sees the popup while it is up. The
    // loading panel below has no such tag and is not listed.
    popup->tag = "Panel";
    popup->AddComponent<eng::Image>()->color = eng::Color{0.0f, 0.0f, 0.0f, 0.65f};
    eng::GameObject* card = Ui("GDPR_Card", popup, {0.5f, 0.5f}, {0, 0}, {960, 1400});
    card->AddComponent<eng::Image>()->color = eng::Color{1.0f, 1.0f, 1.0f, 1.0f};
    const eng::Color ink{0.12f, 0.12f, 0.16f, 1.0f};
    Label("GDPR_Title", card, {0, 520}, {880, 160}, 68.0f, "Ads and your data", ink)->bold = true;
    Label("GDPR_Text", card, {0, 170}, {860, 480}, 40.0f,
          "Truckload is free to play and shows ads. May we and our ad partners use data from this device "
          "to show ads that suit you? If you cancel, you will still see ads, but they will not be personalised.",
          ink);
    // The three buttons step down by 180: with a height of 150, Accept at -200 and Cancel at -380
    // stay 30 apart.
    eng::Button* accept = PopupButton("AcceptBtn", card, {0, -200}, {760, 150}, "Accept", {0.18f, 0.62f, 0.3f, 1.0f});
    eng::Button* cancel = PopupButton("CancelBtn", card, {0, -380}, {760, 150}, "Cancel", {0.5f, 0.52f, 0.58f, 1.0f});
    eng::Button* privacy =
        PopupButton("PrivacyPolicyBtn", card, {0, -560}, {560, 110}, "Privacy policy", {0.25f, 0.45f, 0.8f, 1.0f});
    popup->SetActive(false);

    eng::GameObject* panel = Ui("Loadingpanel", canvas, {0, 0}, {0, 0}, {0, 0});
    panel->GetComponent<eng::RectTransform>()->Stretch();
    auto* shade = panel->AddComponent<eng::Image>();
    shade->color = eng::Color{0.1f, 0.12f, 0.2f, 1.0f};
    Label("LoadingText", panel, {0, -200}, {900, 140}, 72.0f, "Loading...");
    panel->SetActive(false);

    auto* loading = engine.CreateObject("Loading")->AddComponent<Loading>();
    // The setting is turned round here: useConsentService true gives disableGoogleGdpr false.
    loading->disableGoogleGdpr = !config.useConsentService;
    loading->GDPR_Popup = popup;
    loading->Loadingpanel = panel;
    loading->deviceIds = config.ads.consentTestDevices;
    loading->privacyPolicyUrl = config.ads.privacyPolicyUrl;
    // The listeners hold the bare pointer, so Loading has to live as long as these buttons.
    accept->AddListener([loading] { loading->OnUserClickAccept(); });
    cancel->AddListener([loading] { loading->OnUserClickCancel(); });
    privacy->AddListener([loading] { loading->OnUserClickPrivacyPolicy(); });
}

}  // namespace scenes
