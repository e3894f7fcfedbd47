/*
 * Simulates an ad network inside the game: no real ad is fetched, and fills, failures and paid
 * values are drawn from a configured chance. A load is recorded and decided at once in StartLoad,
 * then waits in a queue of due answers. A pump component runs that queue once a frame, together
 * with actions queued for the next update, the clock of the open full-screen ad and the redrawing
 * of the panels. Everything shared sits in one State per engine, so callbacks look the state up
 * again when they run. The last part parses and checks a JSON configuration, which takes effect
 * through Configure.
 */
#include "sdk/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Statics.h"
#include "engine/Ui.h"

namespace sdk {

namespace {

constexpr int kCanvasWidth = 1080;
constexpr int kSortingOrder = 900;       // over every canvas of the game
constexpr int kStripSortingOrder = 700;  // banners: over the game, under the ad test panel (800)

struct Due {
    double at;  // game time
    // Taken from a counter that rises with each Schedule call, so two answers due at the same
    // instant still have a definite order.
    std::uint64_t seq;
    std::function<void()> fn;
};

class AdNetworkPump;

// AdNetwork::Reset starts over by assigning a default-constructed State, so a new field needs an
// initial value here that means "nothing has happened yet".
struct State {
    // Read by the pump every frame, so kept together at the front: an idle frame touches
    // one cache line of the network and no more.
    std::vector<std::function<void()>> executor;
    std::vector<Due> due;
    // Shared ownership keeps the ad alive while it is on screen, even if the game has let go of
    // its own pointer.
    std::shared_ptr<FullScreenAd> open;
    std::int64_t executorUpdates = 0;
    bool overlayShown = false;  // what the last sync left on screen
    bool bannersDirty = false;  // a view was made, loaded, shown, hidden or destroyed

    AdNetworkConfig config;
    bool configured = false;
    std::mt19937 rng;
    bool seeded = false;
    bool mainThreadEvents = false;
    RequestConfiguration requestConfig;
    // The most recent loads (for the inspector, the snapshot and tests), not every load
    // of a run: a long session must not grow with the ads it asks for.
    std::vector<AdRequestRecord> requests;
    // Between loads this equals requestsDropped plus requests.size(). The record numbered n
    // therefore sits at index n - requestsDropped - 1; StartLoad relies on this to find a record
    // again.
    std::uint64_t requestsSeen = 0;     // every load since the device was fresh
    std::uint64_t requestsDropped = 0;  // of those, the oldest ones no longer held
    std::uint64_t dueSeq = 0;
    bool initialized = false;
    bool initializing = false;
    int initCalls = 0;
    std::vector<std::function<void(const InitializationStatus&)>> initWaiters;
    // Not owned: a view adds itself in its constructor and takes itself out in its destructor. The
    // order is that of creation, and it decides which view is drawn when several are visible.
    std::vector<BannerView*> banners;
    std::uint64_t bannerIds = 0;
    // False from the moment an ad is shown until its opening has been reported. In that gap its
    // clock stands still, clicks are ignored and it cannot be closed.
    bool openAnnounced = false;
    bool inspector = false;
    std::function<void(const AdError*)> inspectorDone;
    int responseIds = 0;

    eng::Ref<eng::GameObject> root;
    bool uiBuilt = false;
    bool bannersShown = false;
    eng::Ref<eng::GameObject> banner, mrec, overlay, inspectorPanel;
    eng::Ref<eng::GameObject> strips;  // the canvas of the banners, a root of its own
    // The raw Text pointers own nothing. The sync functions test the handle of the panel that
    // holds the text before they touch one of these.
    eng::Text* bannerText = nullptr;
    eng::Text* mrecText = nullptr;
    eng::Text* title = nullptr;
    eng::Text* countdown = nullptr;
    eng::Ref<eng::GameObject> rewardLabel, closeButton;
    eng::Text* inspectorText = nullptr;
};

// One game's network: each engine gets its own, so games side by side never share ads.
eng::EngineLocal<State> g_state;
State& S() { return g_state.value(); }

// Seeded on the first draw, not at start-up, with 1 as the engine seed when no engine is current.
// The arithmetic is unsigned and wraps at 2^32: engine seed 1 gives 2654438534, and engine seed 2
// gives 1013906999. The same seed and the same order of draws therefore repeat the same ad
// outcomes.
std::mt19937& Rng() {
    State& s = S();
    if (!s.seeded) {
        // A stream of its own: ad outcomes never shift the game's random numbers.
        std::uint32_t seed = eng::Engine::CurrentOrNull() ? eng::Engine::Current().seed() : 1u;
        s.rng.seed(seed * 2654435761u + 0xAD5u);
        s.seeded = true;
    }
    return s.rng;
}

// The range includes 0 but not 1. That is why a fill rate of 1 cannot miss and a fill rate of 0
// cannot fill when StartLoad tests for a value at or above the rate.
double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(Rng()); }

double GameNow() { return eng::Engine::Current().time().time; }

bool Offline() {
    return S().config.offline || eng::Application::internetReachability() == eng::Reachability::NotReachable;
}

// Searching backwards from position 0 can match only at the start of the text, so this is a prefix
// test that does not scan the rest.
bool IsTestUnit(const std::string& unit) { return unit.rfind("tl-test-unit/", 0) == 0; }

bool TestDevice() {
    // Compares the device id from the network's configuration with the ids the game registered. It
    // is asked again on each use, so a new request configuration changes the labels drawn after
    // it.
    const auto& list = S().requestConfig.testDeviceIds;
    return std::find(list.begin(), list.end(), S().config.deviceId) != list.end();
}

// Canvas units per dp: a screen 360 dp wide gives 1080 / 360 = 3. The lower bound of 1 prevents a
// division by zero, since Configure accepts a width without checking it.
float Scale() { return static_cast<float>(kCanvasWidth) / static_cast<float>(std::max(1, S().config.screenWidthDp)); }

void Schedule(double delay, std::function<void()> fn);

eng::GameObject* Ui(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pos, size);
    return g;
}

eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 float fontSize, const std::string& text) {
    eng::GameObject* g = Ui(name, parent, anchor, pos, size);
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    // Captions lie over the button they belong to. If they caught taps, the button underneath
    // would not get them.
    t->raycastTarget = false;
    return t;
}

eng::Button* Button(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                    const std::string& caption, std::function<void()> onClick) {
    eng::GameObject* g = Ui(name, parent, anchor, pos, size);
    auto* img = g->AddComponent<eng::Image>();
    img->color = eng::Color{0.95f, 0.95f, 0.95f, 1.0f};
    auto* b = g->AddComponent<eng::Button>();
    b->AddListener(std::move(onClick));
    auto* t = Label(name + "Text", g, {0.5f, 0.5f}, {0, 0}, size, 48.0f, caption);
    t->color = eng::Color{0.1f, 0.1f, 0.1f, 1.0f};
    return b;
}

// Loads wait on game time and the open ad on real time, so the network ticks once a
// frame whatever the time scale.
class AdNetworkPump : public eng::Component {
public:
    void Update() override;
    State* state = nullptr;  // this engine's network, which outlives the pump
};

// Builds the panels switched off and leaves their handles in the State. After that, SyncBanners,
// SyncOverlay and OpenAdInspector only fill in texts and switch the objects on and off.
void BuildUi(eng::GameObject* root) {
    State& s = S();
    root->AddComponent<eng::Canvas>()->sortingOrder = kSortingOrder;
    root->AddComponent<eng::RectTransform>()->Stretch();

    // Banners and medium rectangles sit over the game but under the ad test panel, whose
    // buttons must stay in reach while they show; full-screen ads cover everything.
    // A canvas is drawn in the order of its root, so the banners' is a root of its own.
    eng::Engine& e = eng::Engine::Current();
    // The strips are not children of the network's root, so they do not go away with it. When the
    // panels are built again under a new root, the old strips must be removed or there would be
    // two sets.
    if (s.strips.get()) e.Destroy(s.strips.get());
    eng::GameObject* strips = e.CreateObject("AdStrips");
    e.DontDestroyOnLoad(strips);
    s.strips = strips;
    strips->AddComponent<eng::Canvas>()->sortingOrder = kStripSortingOrder;
    strips->AddComponent<eng::RectTransform>()->Stretch();
    // The position and the size of 100 given here are placeholders: SyncBanners places the strip
    // before it switches it on.
    auto strip = [&](const char* name, eng::Text** text) {
        eng::GameObject* g = Ui(name, strips, {0.5f, 1.0f}, {0, 0}, {100, 100});
        auto* img = g->AddComponent<eng::Image>();
        img->color = eng::Color{0.98f, 0.96f, 0.86f, 1.0f};
        // A tap on the banner is a click on the ad, not on the lot under it.
        g->AddComponent<eng::Button>()->AddListener([name] {
            // Picks the first visible view of this strip's kind, the same choice SyncBanners
            // makes, so the click reaches the view that is drawn. Returning straight after the
            // event matters, because its handler may create or delete views and so change the list
            // being walked. The captured name is a pointer to a string literal, which stays valid
            // for the whole run.
            for (BannerView* v : S().banners)
                if (v->visible() && (std::string(name) == "AdMrec") == (v->GetAdSize() == AdSize::MediumRectangle())) {
                    v->OnAdClicked.Raise();
                    return;
                }
        });
        *text = Label(std::string(name) + "Text", g, {0.5f, 0.5f}, {0, 0}, {100, 100}, 36.0f, "");
        (*text)->color = eng::Color{0.2f, 0.2f, 0.2f, 1.0f};
        g->SetActive(false);
        return g;
    };
    s.banner = strip("AdBanner", &s.bannerText);
    s.mrec = strip("AdMrec", &s.mrecText);

    eng::GameObject* ov = Ui("AdOverlay", root, {0, 0}, {0, 0}, {0, 0});
    ov->GetComponent<eng::RectTransform>()->Stretch();
    ov->tag = "Panel";
    ov->AddComponent<eng::Image>()->color = eng::Color{0.06f, 0.07f, 0.12f, 0.97f};
    eng::GameObject* body = Ui("AdBody", ov, {0.5f, 0.5f}, {0, 60}, {900, 1500});
    body->AddComponent<eng::Image>()->color = eng::Color{0.22f, 0.45f, 0.75f, 1.0f};
    body->AddComponent<eng::Button>()->AddListener([] { AdNetwork::ClickOpenAd(); });
    s.title = Label("AdTitle", body, {0.5f, 0.5f}, {0, 300}, {860, 300}, 80.0f, "");
    s.title->bold = true;
    Label("AdHint", body, {0.5f, 0.5f}, {0, -150}, {860, 200}, 44.0f, "Simulated advertisement");
    s.countdown = Label("AdCountdown", ov, {0.5f, 1.0f}, {0, -120}, {900, 120}, 56.0f, "");
    eng::Text* reward = Label("AdRewardEarned", ov, {0.5f, 0.0f}, {0, 260}, {900, 140}, 72.0f, "Reward earned");
    reward->color = eng::Color{1.0f, 0.85f, 0.2f, 1.0f};
    reward->bold = true;
    s.rewardLabel = reward->gameObject();
    reward->gameObject()->SetActive(false);
    // The back key presses the topmost button tagged "CloseButton": the ad's own once it
    // may be closed, and until then one that does nothing, as a phone's ad swallows back.
    eng::GameObject* blocker = Ui("AdBackBlocker", ov, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Made before the real close button, so that the real one counts as the topmost as soon as it
    // is active.
    blocker->tag = "CloseButton";
    blocker->AddComponent<eng::Button>()->AddListener([] {});
    eng::Button* close = Button("AdCloseButton", ov, {1.0f, 1.0f}, {-100, -110}, {140, 140}, "X", [] { AdNetwork::CloseOpenAd(); });
    close->gameObject()->tag = "CloseButton";
    s.closeButton = close->gameObject();
    close->gameObject()->SetActive(false);
    ov->SetActive(false);
    s.overlay = ov;

    eng::GameObject* insp = Ui("AdInspector", root, {0, 0}, {0, 0}, {0, 0});
    insp->GetComponent<eng::RectTransform>()->Stretch();
    insp->tag = "Panel";
    insp->AddComponent<eng::Image>()->color = eng::Color{0.96f, 0.96f, 0.98f, 0.98f};
    Label("AdInspectorTitle", insp, {0.5f, 1.0f}, {0, -140}, {1000, 120}, 64.0f, "Ad inspector")->color =
        eng::Color{0.1f, 0.1f, 0.1f, 1.0f};
    s.inspectorText = Label("AdInspectorText", insp, {0.5f, 0.5f}, {0, 0}, {1000, 1800}, 34.0f, "");
    s.inspectorText->color = eng::Color{0.1f, 0.1f, 0.1f, 1.0f};
    s.inspectorText->alignment = eng::TextAlign::Left;
    Button("AdInspectorClose", insp, {0.5f, 0.0f}, {0, 160}, {400, 140}, "Close", [] { AdNetwork::CloseInspector(); })
        ->gameObject()->tag = "CloseButton";
    insp->SetActive(false);
    s.inspectorPanel = insp;
}

// Can be called as often as needed: it does nothing while a live root exists. A root that is
// already marked for destruction counts as gone, and clearing uiBuilt makes the next EnsureUi
// build the panels under the new root.
void EnsurePump() {
    State& s = S();
    if (s.root.get() && !s.root.get()->destroyPending()) return;
    eng::Engine& e = eng::Engine::Current();
    eng::GameObject* root = e.CreateObject("AdNetwork");
    e.DontDestroyOnLoad(root);
    // Handing the State over spares the pump a lookup by engine on each frame. Reset assigns into
    // the same State object, so the pointer stays good across it.
    root->AddComponent<AdNetworkPump>()->state = &s;
    s.root = root;
    s.uiBuilt = false;
}

// The drawn parts come with the first ad that needs them: until then a frame pays for
// nothing but the pump.
void EnsureUi() {
    // This has to come first: if it makes a new root it also clears uiBuilt, and the test below
    // then lets the panels be built again.
    EnsurePump();
    State& s = S();
    if (s.uiBuilt) return;
    s.uiBuilt = true;
    BuildUi(s.root.get());
}

// Does not run the function itself, not even with no delay: Pump does, so callers can finish their
// own work first. A negative delay counts as zero. The due time is in game time, so with a time
// scale of 0 an answer with a latency keeps waiting while one without a delay still comes through.
// An action from the executor queue that schedules with no delay gets its answer in the same tick;
// a due answer that does so waits for the next one.
void Schedule(double delay, std::function<void()> fn) {
    EnsurePump();
    State& s = S();
    s.due.push_back(Due{GameNow() + std::max(0.0, delay), ++s.dueSeq, std::move(fn)});
}

// Shown on the screen: the first visible view of each kind.
void SyncBanners() {
    State& s = S();
    // Moves one strip to match a view, or hides it when there is no view of its kind. A missing
    // object means the panels have not been built, and then there is nothing to hide.
    auto place = [](eng::GameObject* g, eng::Text* text, const BannerView* v) {
        if (!g) return;
        if (!v) {
            if (g->activeSelf()) g->SetActive(false);
            return;
        }
        float k = Scale();
        // Positions are measured from the anchor to the centre of the strip, hence the half sizes
        // below. At a scale of 3 a 320 by 50 banner becomes 960 by 150 units, and for Top its
        // centre lies 75 under the upper edge, so the strip touches the edge exactly.
        glm::vec2 size(static_cast<float>(v->GetAdSize().width) * k, static_cast<float>(v->GetAdSize().height) * k);
        glm::vec2 anchor{0.5f, 1.0f}, pos{0.0f, -size.y * 0.5f};
        switch (v->position()) {
            case AdPosition::Top: break;
            case AdPosition::Bottom: anchor = {0.5f, 0.0f}; pos = {0.0f, size.y * 0.5f}; break;
            case AdPosition::TopLeft: anchor = {0.0f, 1.0f}; pos = {size.x * 0.5f, -size.y * 0.5f}; break;
            case AdPosition::TopRight: anchor = {1.0f, 1.0f}; pos = {-size.x * 0.5f, -size.y * 0.5f}; break;
            case AdPosition::BottomLeft: anchor = {0.0f, 0.0f}; pos = {size.x * 0.5f, size.y * 0.5f}; break;
            case AdPosition::BottomRight: anchor = {1.0f, 0.0f}; pos = {-size.x * 0.5f, size.y * 0.5f}; break;
            case AdPosition::Center: anchor = {0.5f, 0.5f}; pos = {0.0f, 0.0f}; break;
        }
        g->GetComponent<eng::RectTransform>()->Place(anchor, pos, size);
        text->gameObject()->GetComponent<eng::RectTransform>()->sizeDelta = size;
        std::string label = std::string(IsTestUnit(v->adUnitId()) || TestDevice() ? "Test Ad  " : "Ad  ") +
                            std::to_string(v->GetAdSize().width) + " x " + std::to_string(v->GetAdSize().height);
        if (text->text != label) text->text = label;
        if (!g->activeSelf()) g->SetActive(true);
    };
    const BannerView* banner = nullptr;
    const BannerView* mrec = nullptr;
    // With two visible banners the older one is drawn; once it is hidden, the next sync finds the
    // other. A banner and a medium rectangle can show together, as each kind has its own strip.
    for (const BannerView* v : s.banners) {
        if (!v->visible()) continue;
        // Called only once a visible view is found, so hidden views do not cause the panels to be
        // built. It must happen before the handles are read below, which would otherwise still be
        // empty.
        EnsureUi();
        bool isMrec = v->GetAdSize() == AdSize::MediumRectangle();
        if (isMrec && !mrec) mrec = v;
        if (!isMrec && !banner) banner = v;
    }
    place(s.banner.get(), s.bannerText, banner);
    place(s.mrec.get(), s.mrecText, mrec);
    s.bannersShown = banner || mrec;
}

const char* FormatTitle(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded video";
        case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
        case AdFormat::AppOpen: return "App open";
        default: return "Ad";
    }
}

bool IsRewardedFormat(AdFormat f) { return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial; }

// A rewardAt of 0 means the reward comes when the ad has run its length. With a length of 15,
// rewardAt 10 pays after 10 seconds and rewardAt 0 after 15.
double RewardTime(const AdFormatConfig& c) { return c.rewardAt > 0 ? c.rewardAt : c.length; }

// Brings the overlay in line with the open ad, or hides it if there is none. Show and CloseOpenAd
// call it directly, so the change does not wait for the next tick; Pump repeats it while an ad is
// open to move the countdown.
void SyncOverlay() {
    State& s = S();
    if (s.open) EnsureUi();
    eng::GameObject* ov = s.overlay.get();
    if (!ov) return;
    FullScreenAd* ad = s.open.get();
    // Clearing overlayShown here is what lets Pump go back to its early return for idle frames.
    if (!ad) {
        if (ov->activeSelf()) ov->SetActive(false);
        s.overlayShown = false;
        return;
    }
    s.overlayShown = true;
    const AdFormatConfig& c = s.config.of(ad->format());
    std::string title = std::string(IsTestUnit(ad->GetResponseInfo().adUnitId) || TestDevice() ? "Test Ad\n" : "") +
                        FormatTitle(ad->format());
    // This runs on each frame of an open ad, so texts are written and objects switched only when
    // they differ from what is already there.
    if (s.title->text != title) s.title->text = title;
    // Rounds up to whole seconds, so 4.2 seconds left reads 5 and zero appears only when the time
    // is up. The tiny subtraction keeps rounding noise from adding a second: 3.0000000001 left
    // reads 3, not 4.
    auto secs = [](double left) { return std::to_string(static_cast<int>(std::ceil(std::max(0.0, left) - 1e-9))); };
    // The reward countdown goes before the countdown to the end. With rewardAt 10 and a length of
    // 15, the line reads "Reward in 3" at 7.5 seconds and "Ad ends in 3" at 12.5. It is left empty
    // if the ad has run out but may not be closed yet.
    std::string line;
    if (IsRewardedFormat(ad->format()) && !ad->rewardEarned())
        line = "Reward in " + secs(RewardTime(c) - ad->elapsed());
    else if (ad->elapsed() < c.length)
        line = "Ad ends in " + secs(c.length - ad->elapsed());
    else
        line = ad->closeAllowed() ? "Close the ad to go back" : "";
    if (s.countdown->text != line) s.countdown->text = line;
    if (auto* r = s.rewardLabel.get(); r && r->activeSelf() != ad->rewardEarned()) r->SetActive(ad->rewardEarned());
    if (auto* b = s.closeButton.get(); b && b->activeSelf() != ad->closeAllowed()) b->SetActive(ad->closeAllowed());
    if (!ov->activeSelf()) ov->SetActive(true);
}

std::string InspectorText() {
    State& s = S();
    std::ostringstream o;
    o << "Adapters\n";
    for (const auto& a : s.config.adapters)
        o << "  " << a.name << ": " << (a.state == AdapterState::Ready ? "ready" : "not ready") << "\n";
    o << "\nNetwork: " << (Offline() ? "offline" : "online") << "\nTest device: " << (TestDevice() ? "yes" : "no")
      << "\n\nLast requests\n";
    // Starts ten records from the end and lists them oldest first: with 25 held, the list begins
    // at index 15. Testing the size first keeps the unsigned subtraction from wrapping when fewer
    // are held.
    std::size_t from = s.requests.size() > 10 ? s.requests.size() - 10 : 0;
    for (std::size_t i = from; i < s.requests.size(); ++i) {
        const auto& r = s.requests[i];
        auto npa = r.extras.find("npa");
        o << "  #" << r.seq << " " << AdFormatName(r.format) << "  npa=" << (npa == r.extras.end() ? "-" : npa->second)
          << "  " << r.outcome << "\n";
    }
    return o.str();
}

// The size alone decides the format, and with it which fill rate, latency and paid range apply. A
// view given the medium rectangle size therefore uses the mrec settings.
AdFormat FormatOfBanner(const AdSize& size) { return size == AdSize::MediumRectangle() ? AdFormat::Mrec : AdFormat::Banner; }

}  // namespace

// ---------------------------------------------------------------- shared pieces

struct AdNetwork::Internal {
    // One tick of the network. The order matters: queued actions and due answers come first and
    // may load, show or close ads, and the panels come last, so those changes are drawn in the
    // same tick. The update counter rises on idle frames too.
    static void Pump(State& s) {
        // 1. the executor: only what was queued before this update
        ++s.executorUpdates;
        // An idle frame ends here, so new kinds of pending work must be added to this test or they
        // will not be handled. overlayShown is part of it because an overlay still on screen needs
        // one more sync after its ad is gone.
        if (s.executor.empty() && s.due.empty() && !s.open && !s.overlayShown && !s.bannersDirty) return;
        if (!s.executor.empty()) {
            // The actions run from a local list. One that queues another action adds to the
            // emptied member instead of the list being walked, and the new action waits for the
            // next update.
            std::vector<std::function<void()>> now;
            now.swap(s.executor);
            for (auto& fn : now)
                if (fn) fn();
        }
        // 2. answers that are due, by due time and then in the order they were made
        if (!s.due.empty()) {
            // The small allowance covers rounding in the sums of times: a due time computed as 0.1
            // + 0.2 lies a hair above 0.3, and it still counts as due when the clock reads 0.3.
            double t = GameNow() + 1e-7;
            // Due answers are moved out before one of them runs, because an answer may call
            // Schedule and grow the queue, which would break the iteration. It also means that
            // answers scheduled by these wait for the next tick, so a chain with no delay cannot
            // loop forever within one frame.
            std::vector<Due> ready;
            for (auto it = s.due.begin(); it != s.due.end();) {
                if (it->at <= t) {
                    ready.push_back(std::move(*it));
                    it = s.due.erase(it);
                } else {
                    ++it;
                }
            }
            std::stable_sort(ready.begin(), ready.end(), [](const Due& a, const Due& b) {
                return a.at < b.at || (a.at == b.at && a.seq < b.seq);
            });
            for (auto& d : ready) d.fn();
        }
        // 3. the open full-screen ad runs on real time
        if (std::shared_ptr<FullScreenAd> ad = s.open; ad && s.openAnnounced) {
            // The local pointer keeps the ad alive through this block, even if the reward handler
            // closes it and drops the last other reference.
            ad->elapsed_ += eng::Time::unscaledDeltaTime();
            const AdFormatConfig& c = s.config.of(ad->format());
            if (IsRewardedFormat(ad->format()) && !ad->rewarded_ && ad->elapsed_ + 1e-7 >= RewardTime(c)) {
                // Set before the handler is called, so the reward is earned once for an ad,
                // however many frames follow.
                ad->rewarded_ = true;
                // The reward is kept back here and paid through ReportHeldReward once the ad has
                // closed.
                if (c.rewardAfterClose) ad->rewardHeld_ = true;
                else if (ad->onReward_) ad->onReward_(Reward{});
            }
            // The reward handler may have closed this ad or opened another one, hence the check
            // that it is still the open one. The close goes through CloseOpenAd and so still
            // respects closeAfter: with autoCloseAfter 3 and closeAfter 5, set through Configure,
            // the ad closes at 5.
            if (c.autoCloseAfter > 0 && ad->elapsed_ + 1e-7 >= c.autoCloseAfter && s.open == ad) AdNetwork::CloseOpenAd();
        }
        if (s.open || s.overlayShown) SyncOverlay();
        // However many views changed since the last tick, the strips are placed once.
        if (s.bannersDirty) {
            s.bannersDirty = false;
            SyncBanners();
        }
    }

    // A reward earned while the ad was up, reported a moment after its close.
    static void ReportHeldReward(const std::shared_ptr<FullScreenAd>& ad) {
        if (!ad->rewardHeld_) return;
        // Cleared before scheduling, so the reward cannot be paid twice. The queued function holds
        // the ad, so the reward arrives even if the game released the ad in its closed handler.
        ad->rewardHeld_ = false;
        Schedule(0.0, [ad] {
            if (ad->onReward_) ad->onReward_(Reward{});
        });
    }

    // Starts a load: records it, draws its outcome now, answers `latency` later.
    static void StartLoad(AdFormat format, const std::string& unit, const AdRequest& request,
                          std::function<void(const AdError*, const ResponseInfo&)> answer) {
        EnsurePump();
        State& s = S();
        AdRequestRecord rec;
        rec.seq = static_cast<int>(++s.requestsSeen);
        rec.format = format;
        rec.adUnitId = unit;
        rec.extras = request.extras;
        rec.keywords = request.keywords;
        rec.testAd = IsTestUnit(unit) || TestDevice();
        rec.gameTime = GameNow();
        rec.frame = eng::Time::frameCount();
        rec.outcome = "pending";
        s.requests.push_back(rec);
        // Trimming waits until twice the limit is held and then cuts back to the limit, so the
        // records are not shifted on each load. With a limit of 100, the 200th record triggers it,
        // the oldest 100 go, and the next trim is 100 loads away.
        if (s.requests.size() >= 2 * kRequestsKept) {
            const std::size_t drop = s.requests.size() - kRequestsKept;
            s.requests.erase(s.requests.begin(), s.requests.begin() + static_cast<std::ptrdiff_t>(drop));
            s.requestsDropped += drop;
        }
        const AdFormatConfig& c = s.config.of(format);
        // The causes are tried in this order, and the fill is drawn only for a request that is
        // online and has a unit id. Adding, dropping or moving a draw here shifts the outcomes of
        // later ads for the same seed. Going offline or back online during the latency no longer
        // changes the answer.
        std::optional<AdError> error;
        if (Offline()) {
            error = AdError{AdError::Network, "sim.ads", "Network error: the device is offline.", ""};
        } else if (unit.empty()) {
            error = AdError{AdError::InvalidRequest, "sim.ads", "Invalid request: the ad unit id is empty.", ""};
        } else if (Uniform() >= c.fillRate) {
            std::string text = "No fill.";
            if (!c.failures.empty()) {
                // Both ends of this distribution can come up, hence the size minus one. The test
                // for an empty list is needed because that subtraction would wrap around.
                auto i = std::uniform_int_distribution<std::size_t>(0, c.failures.size() - 1)(Rng());
                text = c.failures[i];
            }
            error = AdError{AdError::NoFill, "sim.ads", text, ""};
        }
        ResponseInfo info;
        if (!error) {
            info.responseId = "sim-" + std::to_string(++s.responseIds);
            // The first configured adapter is credited with each fill; the fixed name stands in
            // when the list is empty.
            info.adapter = s.config.adapters.empty() ? "SimulatedNetwork" : s.config.adapters.front().name;
            info.format = AdFormatName(format);
            info.adUnitId = unit;
        }
        // The answer remembers the record's number, not its index or address, because the list may
        // have been trimmed or reallocated by the time it runs.
        int seq = rec.seq;
        Schedule(c.latency, [seq, error, info, answer = std::move(answer)] {
            State& st = S();
            // Finds the record again by its number, if it is still held. With 100 dropped, number
            // 130 is at index 29, while numbers up to 100 are gone and are skipped. The first
            // comparison also keeps the unsigned subtraction from wrapping.
            const std::uint64_t at = static_cast<std::uint64_t>(seq);
            if (at > st.requestsDropped && at - st.requestsDropped <= st.requests.size())
                st.requests[static_cast<std::size_t>(at - st.requestsDropped - 1)].outcome = error ? error->message : "filled";
            // The error belongs to this queued function, so the pointer is good only during the
            // call. A handler that needs the error later must copy it.
            answer(error ? &*error : nullptr, info);
        });
    }

    template <class T>
    static void LoadFullScreen(AdFormat format, const std::string& unit, const AdRequest& request,
                               std::function<void(std::shared_ptr<T>, const AdError*)> onLoaded) {
        // The caller gets either an ad and a null error, or a null ad and an error. An empty
        // handler is allowed; the load is still recorded and its outcome drawn.
        StartLoad(format, unit, request, [onLoaded = std::move(onLoaded)](const AdError* err, const ResponseInfo& info) {
            if (err) {
                if (onLoaded) onLoaded(nullptr, err);
                return;
            }
            // This function keeps no reference, so the ad disappears after the handler returns
            // unless the handler stores it. It must be created as a shared pointer because Show
            // asks the ad for one to itself.
            auto ad = std::make_shared<T>();
            ad->response_ = info;
            if (onLoaded) onLoaded(ad, nullptr);
        });
    }

    // Refusals are not returned but raised as a failed event on a later tick, so a handler
    // attached right after the call still hears them. An ad refused because another is open, or by
    // the random presentation failure, is not marked as shown and can be tried again. The draw is
    // skipped at a failure rate of 0, so that setting uses up no random numbers.
    static void Show(FullScreenAd& ad, std::function<void(Reward)> onReward) {
        State& s = S();
        std::optional<AdError> fail;
        if (ad.destroyed_) fail = AdError{AdError::Internal, "sim.ads", "The ad has been destroyed.", ""};
        else if (ad.shown_) fail = AdError{AdError::AlreadyShown, "sim.ads", "The ad has already been shown.", ""};
        else if (s.open) fail = AdError{AdError::NotReady, "sim.ads", "Another full-screen ad is on screen.", ""};
        else if (s.config.of(ad.format()).showFailRate > 0 && Uniform() < s.config.of(ad.format()).showFailRate)
            fail = AdError{AdError::Internal, "sim.ads", "The ad could not be presented.", "renderer gave up"};
        // Needs the ad to be owned by a shared pointer already; otherwise this throws
        // std::bad_weak_ptr. The reference also keeps the ad alive until its queued events have
        // been raised.
        std::shared_ptr<FullScreenAd> self = ad.shared_from_this();
        if (fail) {
            Schedule(0.0, [self, err = *fail] { self->OnAdFullScreenContentFailed.Raise(err); });
            return;
        }
        ad.shown_ = true;
        ad.onReward_ = std::move(onReward);
        ad.elapsed_ = 0.0;
        // Taken at once, before the opening is reported, so a second ad shown in the same frame is
        // refused.
        s.open = self;
        s.openAnnounced = false;
        SyncOverlay();
        // The platform reports the opening a moment later, as a real one does.
        Schedule(0.0, [self] {
            State& st = S();
            if (st.open != self) return;
            // Set before the events, so their handlers can already click the ad, or close it if
            // closeAfter is 0. The captured reference keeps the ad valid for the remaining events
            // even then.
            st.openAnnounced = true;
            self->OnAdFullScreenContentOpened.Raise();
            self->OnAdImpressionRecorded.Raise();
            const AdFormatConfig& c = st.config.of(self->format());
            // The distribution requires its lower bound not to exceed the upper one. Sorting the
            // two here covers a reversed pair passed to Configure, which the parser would have
            // refused. Equal values give a fixed price.
            std::int64_t lo = std::min(c.paidMicrosMin, c.paidMicrosMax), hi = std::max(c.paidMicrosMin, c.paidMicrosMax);
            self->OnAdPaid.Raise(AdValue{st.config.currency, std::uniform_int_distribution<std::int64_t>(lo, hi)(Rng())});
        });
    }

    static void BannerLoad(BannerView& v, const AdRequest& request) {
        // The answer carries the id, not the address: the game may delete the view during the
        // latency, and a new view could then occupy the same memory. Ids come from a rising
        // counter, so the two cannot be mixed up.
        std::uint64_t id = v.id_;
        v.loading_ = true;
        StartLoad(FormatOfBanner(v.size_), v.unit_, request, [id](const AdError* err, const ResponseInfo&) {
            BannerView* view = nullptr;
            for (BannerView* b : S().banners)
                if (b->id_ == id) view = b;
            if (!view || view->destroyed_) return;  // gone before its answer came
            view->loading_ = false;
            if (err) {
                view->OnBannerAdLoadFailed.Raise(*err);
                return;
            }
            view->loaded_ = true;
            S().bannersDirty = true;
            view->OnBannerAdLoaded.Raise();
            // Passes the id again because the loaded handler just above may have deleted the view.
            Impression(id);
        });
    }

    // Reports the impression and its paid value at most once in the life of a view; a later reload
    // does not bring another. It is tried after a load is filled and again from Show, so a view
    // loaded while hidden counts when it is first shown.
    static void Impression(std::uint64_t id) {
        for (BannerView* b : S().banners) {
            if (b->id_ != id) continue;
            if (!b->visible() || b->impression_) return;
            // Marked before the event is raised, so a handler that calls Show on the same view
            // does not record a second impression.
            b->impression_ = true;
            b->OnAdImpressionRecorded.Raise();
            const AdFormatConfig& c = S().config.of(FormatOfBanner(b->size_));
            std::int64_t lo = std::min(c.paidMicrosMin, c.paidMicrosMax), hi = std::max(c.paidMicrosMin, c.paidMicrosMax);
            // The view may be gone after its impression handler: look it up again.
            AdValue value{S().config.currency, std::uniform_int_distribution<std::int64_t>(lo, hi)(Rng())};
            for (BannerView* again : S().banners)
                if (again->id_ == id) again->OnAdPaid.Raise(value);
            return;
        }
    }
};

namespace {
// Defined down here because it needs the complete definition of Internal. The lookup is the
// fallback for a pump that was given no State.
void AdNetworkPump::Update() { AdNetwork::Internal::Pump(state ? *state : S()); }
}  // namespace

// ---------------------------------------------------------------- values

const char* AdFormatName(AdFormat f) {
    // These names are more than labels: ParseAdNetworkConfig uses them as the keys under "formats"
    // and ResponseInfo carries them, so renaming one makes existing configuration files fail.
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Mrec: return "mrec";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::RewardedInterstitial: return "rewardedInterstitial";
        case AdFormat::AppOpen: return "appOpen";
    }
    return "banner";
}

const char* AdPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    return "Top";
}

std::string AdError::ToString() const {
    std::string s = "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
    if (!cause.empty()) s += ", Cause: " + cause;
    return s;
}

std::string ResponseInfo::ToString() const {
    nlohmann::json j = {{"responseId", responseId}, {"adapter", adapter}, {"format", format}, {"adUnitId", adUnitId}};
    // An indent of -1 puts the JSON on a single line. The error handler replaces invalid UTF-8
    // with a substitute character; by default the library would throw, and a unit id may contain
    // whatever bytes the game passed.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The height is 15 percent of the width, rounded and then held between 50 and 90. A width of 320
// gives 48 and so 50, 400 gives 60, and 700 gives 105 and so 90. A width below 1 is treated as 1.
AdSize AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    int w = std::max(1, width);
    int h = std::clamp(static_cast<int>(std::lround(w * 0.15)), 50, 90);
    return {w, h};
}

// These are also the values a configuration file starts from: the parser overwrites just the
// fields it finds, so a change here affects files that leave a field out.
AdNetworkConfig::AdNetworkConfig() {
    of(AdFormat::Banner).length = 0;
    of(AdFormat::Mrec).length = 0;
    of(AdFormat::Interstitial) = AdFormatConfig{1.0, 1.0, {"No fill."}, 0.0, 5.0, 5.0, 0.0, 0.0, 2000, 30000};
    of(AdFormat::Rewarded) = AdFormatConfig{1.0, 1.0, {"No fill."}, 0.0, 15.0, 5.0, 15.0, 0.0, 5000, 60000};
    of(AdFormat::RewardedInterstitial) = AdFormatConfig{1.0, 1.0, {"No fill."}, 0.0, 15.0, 5.0, 10.0, 0.0, 5000, 60000};
    of(AdFormat::AppOpen) = AdFormatConfig{1.0, 1.0, {"No fill."}, 0.0, 5.0, 3.0, 0.0, 0.0, 1000, 15000};
}

// ---------------------------------------------------------------- the configuration file

namespace {

// The checks share one convention: an absent field is fine and leaves the output as it was, a
// valid one is stored, and a bad one leaves a message with its path and returns false. Callers
// stop at the first false, so the message names the first problem met.
struct Reader {
    std::string* error;
    // The fixed false result lets a check report and return in one statement. The caller may pass
    // no error string at all.
    bool Fail(const std::string& where, const std::string& why) {
        if (error) *error = where + ": " + why;
        return false;
    }
    bool Number(const nlohmann::json& o, const char* key, const std::string& where, double lo, double hi, double& out) {
        if (!o.contains(key)) return true;
        const auto& v = o.at(key);
        if (!v.is_number()) return Fail(where + "." + key, std::string("must be a number, not ") + v.type_name());
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            return Fail(where + "." + key, "must lie between " + Num(lo) + " and " + Num(hi) + ", got " + Num(d));
        out = d;
        return true;
    }
    static std::string Num(double d) {
        std::ostringstream o;
        o << d;
        return o.str();
    }
    // Refuses unknown fields so that a misspelt key is reported and does not quietly leave a
    // default in place. It also establishes that the value is an object, so it has to run before
    // the other checks look fields up in it.
    bool Known(const nlohmann::json& o, const std::string& where, std::initializer_list<const char*> keys) {
        if (!o.is_object()) return Fail(where, std::string("must be an object, not ") + o.type_name());
        for (const auto& [k, v] : o.items()) {
            (void)v;
            bool ok = false;
            for (const char* key : keys) ok = ok || k == key;
            if (!ok) return Fail(where, "unknown field \"" + k + "\"");
        }
        return true;
    }
    bool Text(const nlohmann::json& o, const char* key, const std::string& where, std::string& out) {
        if (!o.contains(key)) return true;
        if (!o.at(key).is_string()) return Fail(where + "." + key, "must be text");
        out = o.at(key).get<std::string>();
        return true;
    }
};

}  // namespace

// Works on a local configuration and returns it only when the whole text has passed, so a bad file
// yields no half-read settings. Nothing is applied to the running network; that takes a call to
// Configure.
std::optional<AdNetworkConfig> ParseAdNetworkConfig(const std::string& text, std::string* error) {
    Reader r{error};
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which is tested next.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        r.Fail("network", "not valid JSON");
        return std::nullopt;
    }
    AdNetworkConfig cfg;
    const std::string at = "network";
    if (!r.Known(root, at, {"initLatency", "offline", "deviceId", "screenWidthDp", "currency", "adapters", "formats"}))
        return std::nullopt;
    if (!r.Number(root, "initLatency", at, 0, 600, cfg.initLatency)) return std::nullopt;
    if (root.contains("offline")) {
        // The comma expression records the message first and then yields the empty optional as the
        // result. The same form is used throughout this function.
        if (!root.at("offline").is_boolean()) return r.Fail(at + ".offline", "must be true or false"), std::nullopt;
        cfg.offline = root.at("offline").get<bool>();
    }
    if (!r.Text(root, "deviceId", at, cfg.deviceId) || !r.Text(root, "currency", at, cfg.currency)) return std::nullopt;
    if (cfg.currency.size() != 3) return r.Fail(at + ".currency", "must be a three-letter code"), std::nullopt;
    // Number writes a double, so the width takes a detour through one. The fraction is cut off:
    // 360.9 becomes 360.
    double width = cfg.screenWidthDp;
    if (!r.Number(root, "screenWidthDp", at, 200, 2000, width)) return std::nullopt;
    cfg.screenWidthDp = static_cast<int>(width);
    if (root.contains("adapters")) {
        const auto& list = root.at("adapters");
        if (!list.is_array() || list.empty()) return r.Fail(at + ".adapters", "must be a list of at least one adapter"), std::nullopt;
        // A list in the file replaces the default adapters as a whole; the two are not merged.
        cfg.adapters.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string where = at + ".adapters[" + std::to_string(i) + "]";
            const auto& a = list[i];
            if (!r.Known(a, where, {"name", "state", "description"})) return std::nullopt;
            AdNetworkConfig::Adapter ad;
            if (!a.contains("name") || !a.at("name").is_string() || a.at("name").get<std::string>().empty())
                return r.Fail(where + ".name", "must be a non-empty text"), std::nullopt;
            ad.name = a.at("name").get<std::string>();
            // An adapter without a state counts as ready. The range check alone would let 0.5
            // through, hence the exact test that follows.
            double state = 1;
            if (!r.Number(a, "state", where, 0, 1, state)) return std::nullopt;
            if (state != 0 && state != 1) return r.Fail(where + ".state", "must be 0 (not ready) or 1 (ready)"), std::nullopt;
            ad.state = state == 1 ? AdapterState::Ready : AdapterState::NotReady;
            // The default description depends on the state, so it is filled in after the state is
            // known and before a text from the file may replace it.
            ad.description = ad.state == AdapterState::Ready ? "Ready" : "Timeout";
            if (!r.Text(a, "description", where, ad.description)) return std::nullopt;
            // Names have to be unique because Initialize reports the adapters in a map keyed by
            // name, where a second entry would overwrite the first.
            for (const auto& other : cfg.adapters)
                if (other.name == ad.name) return r.Fail(where + ".name", "\"" + ad.name + "\" is listed twice"), std::nullopt;
            cfg.adapters.push_back(ad);
        }
    }
    if (root.contains("formats")) {
        const auto& formats = root.at("formats");
        if (!r.Known(formats, at + ".formats",
                     {"banner", "mrec", "interstitial", "rewarded", "rewardedInterstitial", "appOpen"}))
            return std::nullopt;
        // Walks the formats by number, which requires the enumerators to run from 0 to
        // kAdFormatCount - 1 without gaps.
        for (int i = 0; i < kAdFormatCount; ++i) {
            auto f = static_cast<AdFormat>(i);
            const char* name = AdFormatName(f);
            if (!formats.contains(name)) continue;
            const auto& o = formats.at(name);
            std::string where = at + ".formats." + name;
            AdFormatConfig& c = cfg.of(f);
            // Banners and medium rectangles have no running time, so timing and reward fields are
            // refused for them as unknown.
            bool fullScreen = f != AdFormat::Banner && f != AdFormat::Mrec;
            if (fullScreen) {
                if (!r.Known(o, where, {"fillRate", "latency", "failures", "paidMicros", "showFailRate", "length",
                                        "closeAfter", "rewardAt", "autoCloseAfter", "rewardAfterClose"}))
                    return std::nullopt;
            } else if (!r.Known(o, where, {"fillRate", "latency", "failures", "paidMicros"})) {
                return std::nullopt;
            }
            if (!r.Number(o, "fillRate", where, 0, 1, c.fillRate) || !r.Number(o, "latency", where, 0, 120, c.latency))
                return std::nullopt;
            if (o.contains("failures")) {
                const auto& fl = o.at("failures");
                if (!fl.is_array() || fl.empty()) return r.Fail(where + ".failures", "must be a list of at least one text"), std::nullopt;
                c.failures.clear();
                for (std::size_t k = 0; k < fl.size(); ++k) {
                    if (!fl[k].is_string() || fl[k].get<std::string>().empty())
                        return r.Fail(where + ".failures[" + std::to_string(k) + "]", "must be a non-empty text"), std::nullopt;
                    c.failures.push_back(fl[k].get<std::string>());
                }
            }
            if (o.contains("paidMicros")) {
                const auto& p = o.at("paidMicros");
                // The order of the tests matters: the size and the types are settled before the
                // numbers are read. Equal bounds are accepted, so [5000, 5000] sets a fixed price.
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer() ||
                    p[0].get<std::int64_t>() < 0 || p[1].get<std::int64_t>() < p[0].get<std::int64_t>())
                    return r.Fail(where + ".paidMicros", "must be [lowest, highest], whole numbers from 0 up"), std::nullopt;
                c.paidMicrosMin = p[0].get<std::int64_t>();
                c.paidMicrosMax = p[1].get<std::int64_t>();
            }
            if (!fullScreen) continue;
            if (!r.Number(o, "showFailRate", where, 0, 1, c.showFailRate) || !r.Number(o, "length", where, 0, 600, c.length) ||
                !r.Number(o, "closeAfter", where, 0, 600, c.closeAfter) ||
                !r.Number(o, "autoCloseAfter", where, 0, 600, c.autoCloseAfter))
                return std::nullopt;
            // The list of known fields is shared by the full-screen formats, so an interstitial
            // with a reward time has to be caught separately.
            if (o.contains("rewardAt") && !IsRewardedFormat(f))
                return r.Fail(where + ".rewardAt", "only rewarded formats earn a reward"), std::nullopt;
            if (!r.Number(o, "rewardAt", where, 0, 600, c.rewardAt)) return std::nullopt;
            if (o.contains("rewardAfterClose")) {
                if (!IsRewardedFormat(f)) return r.Fail(where + ".rewardAfterClose", "only rewarded formats earn a reward"), std::nullopt;
                if (!o.at("rewardAfterClose").is_boolean())
                    return r.Fail(where + ".rewardAfterClose", "must be true or false"), std::nullopt;
                c.rewardAfterClose = o.at("rewardAfterClose").get<bool>();
            }
            // Checked after both fields have been read, so it also catches a file that sets one of
            // them against the other's default. Closing at 3 with closeAfter 5 is refused, while 0
            // means no automatic close and passes.
            if (c.autoCloseAfter > 0 && c.autoCloseAfter < c.closeAfter)
                return r.Fail(where + ".autoCloseAfter", "comes before closeAfter: the ad would close before it may be closed"),
                       std::nullopt;
        }
    }
    return cfg;
}

// ---------------------------------------------------------------- the network

void AdNetwork::SetRaiseAdEventsOnMainThread(bool on) { S().mainThreadEvents = on; }
bool AdNetwork::raiseAdEventsOnMainThread() { return S().mainThreadEvents; }
void AdNetwork::SetRequestConfiguration(const RequestConfiguration& config) { S().requestConfig = config; }
RequestConfiguration AdNetwork::GetRequestConfiguration() { return S().requestConfig; }

// The latency is the one configured at the time of the call, but the adapters are read when the
// answer comes, so a Configure in between shows up in the status. Loads do not wait for this; the
// inspector does.
void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    State& s = S();
    ++s.initCalls;
    // Each call answers on its own: a second initialisation reports the adapters again.
    Schedule(s.config.initLatency, [onComplete = std::move(onComplete)] {
        State& st = S();
        st.initialized = true;
        InitializationStatus status;
        for (const auto& a : st.config.adapters) status.adapters[a.name] = AdapterStatus{a.state, a.description};
        if (onComplete) onComplete(status);
    });
}

// The callback runs on both paths: on a later tick with an error if the inspector cannot open, or
// with null when CloseInspector ends it.
void AdNetwork::OpenAdInspector(std::function<void(const AdError*)> onClosed) {
    State& s = S();
    EnsurePump();
    if (!s.initialized || s.inspector) {
        AdError err{AdError::NotReady, "sim.ads",
                    s.inspector ? "The ad inspector is already open." : "The ad network is not initialised yet.", ""};
        Schedule(0.0, [err, onClosed = std::move(onClosed)] {
            if (onClosed) onClosed(&err);
        });
        return;
    }
    EnsureUi();
    s.inspector = true;
    s.inspectorDone = std::move(onClosed);
    // The text is made once at opening, so requests answered while the panel is up appear only
    // when it is opened again.
    s.inspectorText->text = InspectorText();
    s.inspectorPanel.get()->SetActive(true);
}

bool AdNetwork::CloseInspector() {
    State& s = S();
    if (!s.inspector) return false;
    s.inspector = false;
    if (auto* p = s.inspectorPanel.get()) p->SetActive(false);
    // The callback is taken out and the open flag cleared before it is called, so it may open the
    // inspector again without its new callback being lost. The explicit null is needed because a
    // moved-from function is left in an unspecified state.
    auto done = std::move(s.inspectorDone);
    s.inspectorDone = nullptr;
    if (done) done(nullptr);
    return true;
}

bool AdNetwork::inspectorOpen() { return S().inspector; }

// Makes sure a pump exists, as the queue would otherwise not be drained before the first ad is
// loaded. The action runs on a coming update, not inside this call.
void AdNetwork::ExecuteInUpdate(std::function<void()> action) {
    EnsurePump();
    S().executor.push_back(std::move(action));
}

int AdNetwork::DeviceSafeWidth() { return S().config.screenWidthDp; }

// Replaces the whole configuration, the offline switch included, without the parser's range
// checks. Loads under way keep the outcome they drew, but an ad on screen follows the new times at
// once, because they are read from here on each use.
void AdNetwork::Configure(const AdNetworkConfig& config) {
    S().config = config;
    S().configured = true;
}
AdNetworkConfig AdNetwork::CurrentConfig() { return S().config; }
void AdNetwork::SetOffline(bool offline) { S().config.offline = offline; }
// Tells the state of the switch alone. The network can count as offline while this is false,
// because Offline also asks the device whether it has a connection.
bool AdNetwork::offlineSwitch() { return S().config.offline; }

// Set from the moment of showing, before the opening is reported. The pointer does not own the ad,
// so it should not be kept past the close.
FullScreenAd* AdNetwork::OpenAd() { return S().open.get(); }

// The close button and the automatic close share this path. It returns false and changes nothing
// while the ad may not be closed yet.
bool AdNetwork::CloseOpenAd() {
    State& s = S();
    std::shared_ptr<FullScreenAd> ad = s.open;
    if (!ad || !ad->closeAllowed()) return false;
    // The place is freed and the overlay hidden before the closed event, so its handler can show
    // the next ad right away. The local reference keeps the closed ad alive through the event, and
    // a held reward is queued after it, so the game hears of the close first.
    s.open.reset();
    s.openAnnounced = false;
    SyncOverlay();
    ad->OnAdFullScreenContentClosed.Raise();
    Internal::ReportHeldReward(ad);
    return true;
}

bool AdNetwork::ClickOpenAd() {
    std::shared_ptr<FullScreenAd> ad = S().open;
    if (!ad || !S().openAnnounced) return false;
    ad->OnAdClicked.Raise();
    return true;
}

// A reference into the live list: the next load may move or trim the records, so take a copy to
// keep them.
const std::vector<AdRequestRecord>& AdNetwork::Requests() { return S().requests; }
// Counts the trimmed records as well, so it can be larger than the number of records Requests
// returns.
std::size_t AdNetwork::RequestCount() { return static_cast<std::size_t>(S().requestsSeen); }
bool AdNetwork::initialized() { return S().initialized; }
int AdNetwork::initializeCalls() { return S().initCalls; }
std::int64_t AdNetwork::executorUpdates() { return S().executorUpdates; }
std::size_t AdNetwork::executorPending() { return S().executor.size(); }
// A copy of the list, so a caller may create or delete views while walking it; the pointers in it
// still belong to the game.
std::vector<BannerView*> AdNetwork::Banners() { return S().banners; }

void AdNetwork::Reset() {
    // Waiting answers and queued actions are dropped without being called. The random stream is
    // seeded again on the next draw, so the same seed repeats the same outcomes.
    State& s = S();
    // The old engine's objects are gone with it; the handles read empty already.
    s = State{};
}

// ---------------------------------------------------------------- banners

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : unit_(std::move(adUnitId)), size_(size), position_(position) {
    // The list stores the address of the view, so a view must stay at the same place in memory for
    // as long as it lives.
    State& s = S();
    id_ = ++s.bannerIds;
    s.banners.push_back(this);
    s.bannersDirty = true;
}

BannerView::~BannerView() {
    // Without this the list would hold a dangling pointer that the next sync follows. The dirty
    // mark makes that sync hide the strip or hand it to another view.
    std::erase(S().banners, this);
    S().bannersDirty = true;
}

// Does nothing after Destroy, and neither the loaded nor the failed event follows. A call while a
// load is under way is not refused: each call is recorded and gets its own answer.
void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_) return;
    AdNetwork::Internal::BannerLoad(*this, request);
}

void BannerView::Show() {
    if (destroyed_) return;
    visible_ = true;
    S().bannersDirty = true;
    // Covers a view that was filled while hidden: its impression was put off then and is recorded
    // now.
    if (loaded_) AdNetwork::Internal::Impression(id_);
}

// What was loaded is kept, so Show brings the banner back without a new load.
void BannerView::Hide() {
    visible_ = false;
    S().bannersDirty = true;
}

// The object stays in the list until its destructor runs. A load still under way finds the
// destroyed mark and ends without raising an event.
void BannerView::Destroy() {
    destroyed_ = true;
    visible_ = false;
    S().bannersDirty = true;
}

// ---------------------------------------------------------------- full-screen ads

FullScreenAd::~FullScreenAd() = default;

// Looks at this ad alone. Showing can still fail when another ad is on screen or the configured
// failure rate strikes.
bool FullScreenAd::CanShowAd() const { return !destroyed_ && !shown_; }

// Just sets a mark that blocks later showing; an ad already on screen stays there until it is
// closed.
void FullScreenAd::Destroy() { destroyed_ = true; }

// True only for the ad on screen, after its opening has been reported and closeAfter seconds of
// real time have passed. The small allowance absorbs rounding from adding up frame times. With
// closeAfter 5, an elapsed time of 4.99999999 is enough.
bool FullScreenAd::closeAllowed() const {
    if (!S().openAnnounced || S().open.get() != this) return false;
    return elapsed_ + 1e-7 >= S().config.of(format_).closeAfter;
}

void FullScreenAd::ShowWith(std::function<void(Reward)> onReward) { AdNetwork::Internal::Show(*this, std::move(onReward)); }

// The class and the format passed on have to belong together: the format picks the fill rate and
// latency of the load, while the finished ad's own format picks its timing and rewards. The same
// holds for the three loads below.
void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& request,
                          std::function<void(std::shared_ptr<InterstitialAd>, const AdError*)> onLoaded) {
    AdNetwork::Internal::LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, adUnitId, request, std::move(onLoaded));
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& request,
                      std::function<void(std::shared_ptr<RewardedAd>, const AdError*)> onLoaded) {
    AdNetwork::Internal::LoadFullScreen<RewardedAd>(AdFormat::Rewarded, adUnitId, request, std::move(onLoaded));
}

void RewardedInterstitialAd::Load(const std::string& adUnitId, const AdRequest& request,
                                  std::function<void(std::shared_ptr<RewardedInterstitialAd>, const AdError*)> onLoaded) {
    AdNetwork::Internal::LoadFullScreen<RewardedInterstitialAd>(AdFormat::RewardedInterstitial, adUnitId, request,
                                                                std::move(onLoaded));
}

void AppOpenAd::Load(const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)> onLoaded) {
    AdNetwork::Internal::LoadFullScreen<AppOpenAd>(AdFormat::AppOpen, adUnitId, request, std::move(onLoaded));
}

}  // namespace sdk
