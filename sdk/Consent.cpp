/*
 * Simulates a consent service inside the engine: an update decides whether consent is needed, a
 * form drawn from the engine's UI asks for it, and the answer settles the status. The expected
 * order is ConsentInformation::Update, then LoadAndShowConsentFormIfRequired, which opens the form
 * only if consent is still required, then a button that calls ConsentService::AnswerForm. All of
 * them work on one State per engine. State changes take effect inside the call, while callbacks
 * are posted, so the status can be read before its callback has run.
 */
#include "sdk/Consent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Ui.h"

namespace sdk {

namespace {

struct State {
    ConsentServiceConfig config;
    ConsentStatus status = ConsentStatus::Unknown;
    // True exactly while status is Required; Update and AnswerForm change the two together.
    bool required = false;
    // Set by AnswerForm alone, so it stays false where no form was answered, even with status
    // NotRequired.
    bool personalised = false;
    int updates = 0;
    ConsentRequestParameters last;
    // Held while the form is open; AnswerForm takes it out and posts it.
    std::function<void(const FormError*)> formDone;
    eng::Ref<eng::GameObject> form;
};

eng::EngineLocal<State> g_state;
State& S() { return g_state.value(); }

// An answer from the service's side arrives on the main thread a few frames later.
void Answer(int frames, std::function<void()> fn) {
    eng::Engine* engine = &eng::Engine::Current();
    // Even with no delay the callback goes through Post, so it does not run inside the call that
    // asked for it.
    if (frames <= 0) {
        engine->Post(std::move(fn));
        return;
    }
    // Each repost waits for the next frame's batch. With frames = 2, the first batch calls
    // Answer(1), the second Answer(0), and the third runs fn, two frames after the first.
    engine->Post([engine, frames, fn = std::move(fn)]() mutable {
        (void)engine;
        Answer(frames - 1, std::move(fn));
    });
}

eng::GameObject* Ui(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pos, size);
    return g;
}

eng::Text* Label(eng::GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size, float font,
                 const std::string& text) {
    auto* t = Ui(name, parent, {0.5f, 0.5f}, pos, size)->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = font;
    t->raycastTarget = false;
    t->color = eng::Color{0.1f, 0.1f, 0.15f, 1.0f};
    return t;
}

// The caller must have checked that no form is open and stored formDone, since this replaces
// s.form unconditionally.
void ShowForm() {
    State& s = S();
    eng::Engine& e = eng::Engine::Current();
    eng::GameObject* root = e.CreateObject("ConsentForm");
    root->tag = "Panel";
    root->AddComponent<eng::Canvas>()->sortingOrder = 950;
    root->AddComponent<eng::RectTransform>()->Stretch();
    root->AddComponent<eng::Image>()->color = eng::Color{0.0f, 0.0f, 0.0f, 0.6f};
    eng::GameObject* card = Ui("ConsentFormCard", root, {0.5f, 0.5f}, {0, 0}, {960, 1300});
    card->AddComponent<eng::Image>()->color = eng::Color{1.0f, 1.0f, 1.0f, 1.0f};
    Label(card, "ConsentFormTitle", {0, 480}, {880, 160}, 64.0f, "Your privacy")->bold = true;
    Label(card, "ConsentFormText", {0, 150}, {860, 460}, 40.0f,
          "This game and its advertising partners would like to use data from your device to show you "
          "personalised ads. You can change your mind at any time in the settings.");
    auto button = [&](const char* name, float y, const char* caption, bool consent, eng::Color colour) {
        eng::GameObject* g = Ui(name, card, {0.5f, 0.5f}, {0, y}, {760, 150});
        g->AddComponent<eng::Image>()->color = colour;
        // The listener outlives this function, so it captures just the bool by value and finds the
        // state again through AnswerForm.
        g->AddComponent<eng::Button>()->AddListener([consent] { ConsentService::AnswerForm(consent); });
        auto* t = Label(g, std::string(name) + "Text", {0, 0}, {760, 150}, 48.0f, caption);
        t->color = eng::Color{1.0f, 1.0f, 1.0f, 1.0f};
    };
    button("ConsentFormConsent", -270, "Consent", true, eng::Color{0.15f, 0.45f, 0.85f, 1.0f});
    button("ConsentFormDoNotConsent", -460, "Do not consent", false, eng::Color{0.45f, 0.47f, 0.52f, 1.0f});
    s.form = root;
}

}  // namespace

const char* ConsentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "Unknown";
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

void ConsentInformation::Update(const ConsentRequestParameters& request, std::function<void(const FormError*)> onUpdated) {
    State& s = S();
    ++s.updates;
    s.last = request;
    const auto& ids = request.debugSettings.testDeviceHashedIds;
    // An empty deviceId matches nothing, even if the list holds an empty string.
    bool testDevice = !s.config.deviceId.empty() && std::find(ids.begin(), ids.end(), s.config.deviceId) != ids.end();
    bool eea = s.config.eea;
    // The debug geography counts only on a listed test device, as a real service's does.
    if (testDevice && request.debugSettings.geography == DebugGeography::EEA) eea = true;
    if (testDevice && request.debugSettings.geography == DebugGeography::NotEEA) eea = false;
    std::optional<FormError> error;
    // A configured error wins over being offline. Either one leaves status and required as the
    // last successful update or answer set them.
    if (!s.config.updateError.empty()) error = FormError{1, s.config.updateError};
    else if (eng::Engine::Current().internetReachability == eng::Reachability::NotReachable)
        error = FormError{2, "Consent information update failed: the device is offline."};
    if (!error) {
        // An answer already given survives later updates. Otherwise the region decides afresh:
        // with config.eea false, a listed test device asking for EEA gets Required, while an
        // unlisted one gets NotRequired.
        if (s.status != ConsentStatus::Obtained) s.status = eea ? ConsentStatus::Required : ConsentStatus::NotRequired;
        s.required = s.status == ConsentStatus::Required;
    }
    // The error is copied into the posted action, so the pointer passed to onUpdated is valid only
    // during that callback.
    Answer(s.config.latencyFrames, [error, onUpdated = std::move(onUpdated)] {
        if (onUpdated) onUpdated(error ? &*error : nullptr);
    });
}

ConsentStatus ConsentInformation::GetConsentStatus() { return S().status; }

// Obtained covers a refusal too: ads may then be requested, and personalisedAllowed tells which
// kind.
bool ConsentInformation::CanRequestAds() {
    return S().status == ConsentStatus::Obtained || S().status == ConsentStatus::NotRequired;
}

void ConsentForm::LoadAndShowConsentFormIfRequired(std::function<void(const FormError*)> onDismissed) {
    State& s = S();
    // Checked first, so a configured form error is reported even when no form would be required.
    if (!s.config.formError.empty()) {
        FormError err{3, s.config.formError};
        Answer(s.config.latencyFrames, [err, onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(&err);
        });
        return;
    }
    // A call made while a form is open gets its own answer without an error and does not wait for
    // that form; this keeps the first caller's formDone from being overwritten.
    if (!s.required || s.form.get()) {
        Answer(s.config.latencyFrames, [onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(nullptr);
        });
        return;
    }
    s.formDone = std::move(onDismissed);
    ShowForm();
}

std::optional<ConsentServiceConfig> ParseConsentServiceConfig(const std::string& text, std::string* error) {
    // The reason carries its own separator, giving texts such as "consent.region: must be ..." or
    // "consent: must be an object".
    auto fail = [error](const std::string& why) {
        if (error) *error = "consent" + why;
        return std::nullopt;
    };
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // rejects.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail(": must be an object");
    ConsentServiceConfig c;
    for (const auto& [k, v] : j.items()) {
        if (k == "region") {
            if (!v.is_string() || (v != "EEA" && v != "other")) return fail(".region: must be \"EEA\" or \"other\"");
            c.eea = v == "EEA";
        } else if (k == "deviceId" || k == "updateError" || k == "formError") {
            if (!v.is_string()) return fail("." + k + ": must be text");
            (k == "deviceId" ? c.deviceId : k == "updateError" ? c.updateError : c.formError) = v.get<std::string>();
        } else if (k == "latencyFrames") {
            if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 600)
                return fail(".latencyFrames: must be a whole number from 0 to 600");
            c.latencyFrames = v.get<int>();
        } else if (k != "useService") {
            // "useService" is the first scene's setting, read there.
            return fail(": unknown field \"" + k + "\"");
        }
    }
    return c;
}

void ConsentService::Configure(const ConsentServiceConfig& config) { S().config = config; }
ConsentServiceConfig ConsentService::CurrentConfig() { return S().config; }
bool ConsentService::formShown() { return S().form.get() != nullptr; }

bool ConsentService::AnswerForm(bool consent) {
    State& s = S();
    eng::GameObject* form = s.form.get();
    if (!form) return false;
    eng::Engine::Current().Destroy(form);
    s.form = eng::Ref<eng::GameObject>();
    // Both buttons lead to Obtained; the choice itself is kept in personalised.
    s.status = ConsentStatus::Obtained;
    s.required = false;
    s.personalised = consent;
    // Taken out of the state before posting, so a form opened before the answer arrives can store
    // its own callback.
    auto done = std::move(s.formDone);
    s.formDone = nullptr;
    Answer(s.config.latencyFrames, [done] {
        if (done) done(nullptr);
    });
    return true;
}

bool ConsentService::personalisedAllowed() { return S().personalised; }
int ConsentService::updates() { return S().updates; }
ConsentRequestParameters ConsentService::lastRequest() { return S().last; }

// The configuration returns to its defaults as well, so Configure has to come after a Reset.
void ConsentService::Reset() { S() = State{}; }

}  // namespace sdk
