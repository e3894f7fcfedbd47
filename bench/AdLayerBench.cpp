// What the ad layer adds to a frame. The same engine frame as BM_Frame_1000Idle_200Waiting
// (a level's thousand components and two hundred waiting routines), without the ad layer
// and with it running as in play: initialised, an interstitial and a rewarded ad loaded,
// and (for the second figure) a banner on screen, whose strip the network keeps in place
// every frame. The figures are read against each other in the same run; with repetitions
// (--benchmark_repetitions=10) the medians should lie within each other's spread.
#include <benchmark/benchmark.h>

#include <vector>

#include "ads/AdMediation.h"
#include "ads/VarnelSDK.h"
#include "engine/Engine.h"
#include "sdk/AdNetwork.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Idle : eng::Component {
    void Update() override {}
};

eng::Routine LongWaits() {
    for (;;) co_await eng::WaitForSeconds{1000.0};
}

enum class Ads { Off, Running, RunningWithBanner };

void Frame(benchmark::State& state, Ads ads) {
    eng::Engine engine;
    std::vector<Idle*> idle;
    for (int i = 0; i < 1000; ++i) idle.push_back(engine.CreateObject("Idle")->AddComponent<Idle>());
    for (int i = 0; i < 200; ++i) idle[static_cast<std::size_t>(i) % idle.size()]->StartCoroutine(LongWaits());
    if (ads != Ads::Off) {
        eng::GameObject* obj = engine.CreateObject("VarnelSDK");
        obj->SetActive(false);
        auto* m = obj->AddComponent<AdMediation>();
        auto* facade = obj->AddComponent<VarnelSDK>();
        facade->commonIds.interAdmobID = "live-inter";
        facade->commonIds.rewardAdmobID = "live-reward";
        facade->commonIds.bannerAdmobID = "live-banner";
        obj->SetActive(true);
        m->Init();
        if (ads == Ads::RunningWithBanner) m->RequestBannerAd();
    }
    // Both run the same frames first (the loads answered, in the second).
    for (int i = 0; i < 180; ++i) engine.Step(kDt);
    if (ads != Ads::Off) {
        auto* m = engine.FindObjectOfType<AdMediation>();
        if (!m || !m->IsIntersitialLoadedAdmob || !m->IsRewardAdLoadedAdmob) state.SkipWithError("the ads did not load");
    }
    for (auto _ : state) engine.Step(kDt);
}

void BM_AdFrame_WithoutAdLayer(benchmark::State& state) { Frame(state, Ads::Off); }
void BM_AdFrame_AdLayerRunning(benchmark::State& state) { Frame(state, Ads::Running); }
void BM_AdFrame_AdLayerWithBanner(benchmark::State& state) { Frame(state, Ads::RunningWithBanner); }
BENCHMARK(BM_AdFrame_WithoutAdLayer);
BENCHMARK(BM_AdFrame_AdLayerRunning);
BENCHMARK(BM_AdFrame_AdLayerWithBanner);

}  // namespace
