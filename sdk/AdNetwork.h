// The advertising network the game shows its ads through, simulated in the open. Its
// surface is the one a mobile ad SDK with mediation offers: initialisation that reports a
// state per adapter, a global request configuration with test devices, a main-thread
// executor, banner views and the four full-screen formats with their events, and an ad
// inspector. Its behaviour comes from a checked configuration (docs/ads.md): per format a
// fill rate, a load latency in game time, failure texts, how long a full-screen ad runs,
// when its close button appears and when a rewarded one pays out.
//
// Everything happens on the main thread, inside the engine's frame:
//  - a pump component on a kept object "AdNetwork" runs once per frame (step 4). It first
//    drains the executor (actions queued before this update; what they queue waits for
//    the next one), then delivers what is due: finished loads and initialisation (game
//    time), and the open full-screen ad's countdown, reward and close button (real time,
//    since the game is paused while one is open);
//  - load outcomes are drawn when the load starts, from a random stream seeded by the
//    engine's seed, so a headless run is the same every time;
//  - offline (SetOffline, or the engine's reachability saying NotReachable when the load
//    starts) every load fails with a network error;
//  - every request is recorded with what it carried (extras, keywords, unit, device); the
//    most recent ones are kept.
//
// What the player sees is drawn from the engine's UI model: a banner strip or medium
// rectangle where it is placed, and for a full-screen ad an overlay ("AdOverlay") with a
// countdown, a close button ("AdCloseButton") once the ad allows it, and "Reward earned"
// on a rewarded ad. Valid while an engine runs; each engine has a network of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

enum class AdFormat { Banner, Mrec, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
constexpr int kAdFormatCount = 6;
// "banner", "mrec", "interstitial", "rewarded", "rewardedInterstitial", "appOpen".
const char* AdFormatName(AdFormat f);

// Handlers subscribed to an ad's event, called in subscription order when it is raised.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    std::uint64_t Add(Handler h) {
        handlers_.push_back({++last_, std::move(h)});
        return last_;
    }
    void Remove(std::uint64_t id) { std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; }); }
    void Clear() { handlers_.clear(); }
    std::size_t size() const { return handlers_.size(); }
    void Raise(Args... args) {
        // A handler may detach itself or the others: raise over a copy.
        std::vector<Entry> now = handlers_;
        for (auto& e : now)
            if (e.fn) e.fn(args...);
    }

private:
    struct Entry {
        std::uint64_t id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    std::uint64_t last_ = 0;
};

// What a request carries besides its unit. "npa" = "1" asks for non-personalised ads.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;  // devices listed here receive test ads
};

struct AdError {
    enum Code { Internal = 0, InvalidRequest = 1, Network = 2, NoFill = 3, AlreadyShown = 4, NotReady = 5 };
    int code = Internal;
    std::string domain = "sim.ads";
    std::string message;
    std::string cause;  // a second line of detail; may be empty
    std::string GetMessage() const { return message; }
    std::string ToString() const;
};

struct AdValue {
    std::string currencyCode;
    std::int64_t valueMicros = 0;  // millionths of the currency unit
};

struct Reward {
    std::string type = "coins";
    double amount = 1.0;
};

struct ResponseInfo {
    std::string responseId;
    std::string adapter;
    std::string format;
    std::string adUnitId;
    std::string ToString() const;  // one JSON object, for the log
};

enum class AdapterState { NotReady = 0, Ready = 1 };
struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
};
struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;  // by adapter name
    const std::map<std::string, AdapterStatus>& getAdapterStatusMap() const { return adapters; }
};

enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
const char* AdPositionName(AdPosition p);

// Sizes in density-independent points; the screen is `screenWidthDp` wide.
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    // The anchored adaptive banner for portrait at a given width: as wide as asked,
    // about a sixth as high, between 50 and 90.
    static AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width);
    bool operator==(const AdSize&) const = default;
};

// One load as the network saw it.
struct AdRequestRecord {
    int seq = 0;
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    std::map<std::string, std::string> extras;
    std::vector<std::string> keywords;
    bool testAd = false;       // a test unit, or a device in the test list
    double gameTime = 0.0;     // when it started
    std::int64_t frame = 0;
    std::string outcome;       // "pending", "filled", or the error's message
};

class FullScreenAd;
class BannerView;

// The per-format behaviour of the simulation.
struct AdFormatConfig {
    double fillRate = 1.0;        // chance that a load that reaches the network is filled
    double latency = 0.5;         // seconds of game time from the load to its answer
    std::vector<std::string> failures{"No fill."};  // texts of unfilled loads, drawn evenly
    double showFailRate = 0.0;    // chance that showing a loaded full-screen ad fails
    double length = 5.0;          // seconds (real time) a full-screen ad runs
    double closeAfter = 5.0;      // seconds until its close button appears
    double rewardAt = 0.0;        // rewarded formats: seconds until the reward is earned
    double autoCloseAfter = 0.0;  // > 0: the ad closes itself then (headless bots); 0: never
    std::int64_t paidMicrosMin = 1000;
    std::int64_t paidMicrosMax = 20000;
    // Rewarded formats: an earned reward is reported only after the close, a moment later,
    // as some networks do; false reports it when it is earned, while the ad is still up.
    bool rewardAfterClose = false;
};

struct AdNetworkConfig {
    double initLatency = 0.2;  // seconds of game time until Initialize answers
    struct Adapter {
        std::string name;
        AdapterState state = AdapterState::Ready;
        std::string description;
    };
    std::vector<Adapter> adapters{{"SimulatedNetwork", AdapterState::Ready, "Ready"}};
    AdFormatConfig formats[kAdFormatCount];
    bool offline = false;
    std::string deviceId = "00000000000000000000000000000000";  // this device, for the test list
    int screenWidthDp = 360;       // the device's safe-area width; the canvas is 1080 px wide
    std::string currency = "USD";

    AdNetworkConfig();
    AdFormatConfig& of(AdFormat f) { return formats[static_cast<int>(f)]; }
    const AdFormatConfig& of(AdFormat f) const { return formats[static_cast<int>(f)]; }
};

// nullopt when the text is not JSON or a field is unknown, of the wrong kind or out of
// range; *error then names the field and says what is wrong. Fields left out keep the
// defaults above.
std::optional<AdNetworkConfig> ParseAdNetworkConfig(const std::string& text, std::string* error);

class AdNetwork {
public:
    // --- what the game calls ---
    static void SetRaiseAdEventsOnMainThread(bool on);
    static void SetRequestConfiguration(const RequestConfiguration& config);
    static RequestConfiguration GetRequestConfiguration();
    // Answers once, `initLatency` seconds of game time later, on the main thread.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    // Opens the inspector over the game; the callback runs when it closes, with an error
    // when it could not open (before initialisation).
    static void OpenAdInspector(std::function<void(const AdError*)> onClosed);
    // The executor: `action` runs on the main thread during the next executor update.
    static void ExecuteInUpdate(std::function<void()> action);
    // The device's safe-area width, in points.
    static int DeviceSafeWidth();

    // --- configuration and control (host, tests, the test panel) ---
    static void Configure(const AdNetworkConfig& config);
    static AdNetworkConfig CurrentConfig();
    static void SetOffline(bool offline);
    static bool offlineSwitch();
    // The open full-screen ad, or null.
    static FullScreenAd* OpenAd();
    // Closes the open full-screen ad as its close button would; false when none is open
    // or it does not allow closing yet.
    static bool CloseOpenAd();
    // A tap on the open ad's body.
    static bool ClickOpenAd();
    // Closes the inspector if it is open.
    static bool CloseInspector();
    static bool inspectorOpen();

    // --- what tests and the driver read ---
    // The most recent loads, oldest first: at least the last kRequestsKept (all of a short
    // run), never more than twice that.
    static constexpr std::size_t kRequestsKept = 256;
    static const std::vector<AdRequestRecord>& Requests();
    // Every load the network has seen since the device was fresh.
    static std::size_t RequestCount();
    static bool initialized();
    static int initializeCalls();
    static bool raiseAdEventsOnMainThread();
    static std::int64_t executorUpdates();  // how many times the executor has been drained
    static std::size_t executorPending();
    static std::vector<BannerView*> Banners();  // live banner views, in creation order
    // Back to a fresh device (each engine starts with a fresh one anyway).
    static void Reset();

    // Used by the ad objects.
    struct Internal;
};

// A banner or a medium rectangle on the screen. A loaded view shows itself.
class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    AdSize GetAdSize() const { return size_; }
    AdPosition position() const { return position_; }
    const std::string& adUnitId() const { return unit_; }
    bool loaded() const { return loaded_; }
    bool visible() const { return visible_ && loaded_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }

    AdEvent<> OnBannerAdLoaded;
    AdEvent<const AdError&> OnBannerAdLoadFailed;
    AdEvent<const AdValue&> OnAdPaid;
    AdEvent<> OnAdClicked;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;

private:
    friend struct AdNetwork::Internal;
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool loading_ = false;
    bool visible_ = true;
    bool destroyed_ = false;
    bool impression_ = false;
    std::uint64_t id_ = 0;
};

// What the four full-screen formats share.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat format() const { return format_; }
    // Loaded, not yet shown, not destroyed.
    bool CanShowAd() const;
    void Destroy();
    bool destroyed() const { return destroyed_; }
    bool shown() const { return shown_; }
    ResponseInfo GetResponseInfo() const { return response_; }

    // Seconds (real time) since it opened; whether it may be closed now; whether the
    // reward has been earned (rewarded formats).
    double elapsed() const { return elapsed_; }
    bool closeAllowed() const;
    bool rewardEarned() const { return rewarded_; }

    AdEvent<const AdValue&> OnAdPaid;
    AdEvent<> OnAdClicked;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<const AdError&> OnAdFullScreenContentFailed;

protected:
    explicit FullScreenAd(AdFormat f) : format_(f) {}
    void ShowWith(std::function<void(Reward)> onReward);

private:
    friend struct AdNetwork::Internal;
    AdFormat format_;
    ResponseInfo response_;
    bool destroyed_ = false;
    bool shown_ = false;
    bool rewarded_ = false;
    bool rewardHeld_ = false;  // earned, to be reported after the close
    double elapsed_ = 0.0;
    std::function<void(Reward)> onReward_;
};

using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, const AdError*)>;

class InterstitialAd : public FullScreenAd {
public:
    InterstitialAd() : FullScreenAd(AdFormat::Interstitial) {}
    static void Load(const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<InterstitialAd>, const AdError*)> onLoaded);
    void Show() { ShowWith({}); }
};

class RewardedAd : public FullScreenAd {
public:
    RewardedAd() : FullScreenAd(AdFormat::Rewarded) {}
    static void Load(const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<RewardedAd>, const AdError*)> onLoaded);
    void Show(std::function<void(Reward)> onUserEarnedReward) { ShowWith(std::move(onUserEarnedReward)); }
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    RewardedInterstitialAd() : FullScreenAd(AdFormat::RewardedInterstitial) {}
    static void Load(const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<RewardedInterstitialAd>, const AdError*)> onLoaded);
    void Show(std::function<void(Reward)> onUserEarnedReward) { ShowWith(std::move(onUserEarnedReward)); }
};

class AppOpenAd : public FullScreenAd {
public:
    AppOpenAd() : FullScreenAd(AdFormat::AppOpen) {}
    static void Load(const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)> onLoaded);
    void Show() { ShowWith({}); }
};

}  // namespace sdk
