// What the ad layer adds to a frame. The same engine frame as BM_Frame_1000Idle_200Waiting
// (a level's thousand components and two hundred waiting routines), without the ad layer
// and with it running as in play: initialised, an interstitial and a rewarded ad loaded,
// and (for the second figure) a banner on screen, whose strip the network keeps in place
// every frame; and a third that started the layer and removed it again, to tell the
// layer's work from what its memory does to the rest. Read the figures against each
// other, best in pairs taken in turn on one pinned processor (farm-bench --pin 3 --vs),
// since the whole frame is a few microseconds and a shared machine moves it by several
// per cent.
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

enum class Ads { Off, Running, RunningWithBanner, StartedThenRemoved };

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
    if (ads == Ads::StartedThenRemoved) {
        // Everything of the layer gone again: what is left over is the memory it used.
        for (const char* name : {"AdNetwork", "VarnelSDK"})
            if (eng::GameObject* g = engine.Find(name)) engine.Destroy(g);
        engine.Step(kDt);
    }
    for (auto _ : state) engine.Step(kDt);
}

void BM_AdFrame_WithoutAdLayer(benchmark::State& state) { Frame(state, Ads::Off); }
void BM_AdFrame_AdLayerRunning(benchmark::State& state) { Frame(state, Ads::Running); }
void BM_AdFrame_AdLayerWithBanner(benchmark::State& state) { Frame(state, Ads::RunningWithBanner); }
BENCHMARK(BM_AdFrame_WithoutAdLayer);
BENCHMARK(BM_AdFrame_AdLayerRunning);
BENCHMARK(BM_AdFrame_AdLayerWithBanner);
void BM_AdFrame_AdLayerStartedThenRemoved(benchmark::State& state) { Frame(state, Ads::StartedThenRemoved); }
BENCHMARK(BM_AdFrame_AdLayerStartedThenRemoved);

}  // namespace
