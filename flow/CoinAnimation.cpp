#include "flow/CoinAnimation.h"

#include <cmath>
#include <random>
#include <string>

#include "ads/AdMediation.h"
#include "ads/TimerForInterAD.h"
#include "ads/VarnelSDK.h"
#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "flow/NeedleReward.h"
#include "gameplay/Truck_lock_system.h"
#include "ui/sound_controller.h"

eng::SceneInstance<CoinAnimation> CoinAnimation::Instance;

namespace {

void Sound0() {
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

void Show(eng::GameObject* g, bool on) {
    if (g) g->SetActive(on);
}

void SetText(eng::Text* t, int n) {
    if (t) t->text = std::to_string(n);
}

// The base coins come from a stream of their own: drawing them must not shift the game's
// other random numbers (the wrong-move effects, the level shuffle), which recorded play
// depends on.
int DrawBaseCoins() {
    eng::Engine& e = eng::Engine::Current();
    const auto level = static_cast<std::uint32_t>(eng::PlayerPrefs::GetInt(std::string(PrefKeys::TotalLevelPlayer), 0));
    // The same engine seed, level and frame give the same draw.
    std::seed_seq seq{e.seed(), 0xC01Cu, level, static_cast<std::uint32_t>(e.time().frameCount)};
    std::mt19937 rng(seq);
    // The span is 26 - 16 + 1 = 11, so the remainder is 0..10 and both 16 and 26 can be drawn.
    const auto span = static_cast<std::uint32_t>(CoinAnimation::kMostBaseCoins - CoinAnimation::kLeastBaseCoins + 1);
    return CoinAnimation::kLeastBaseCoins + static_cast<int>(rng() % span);
}

}  // namespace

void CoinAnimation::Awake() {
    Instance = this;
    // The coins of a watched ad are stored when earned and fly once the ad has gone.
    Truck_lock_system::Register(RewardKind::Coins, this, {[this] { BankRewarded(); }, [this] { CallOnRewardAd(); }});
    TotalCoins = StoredCoins = DrawBaseCoins();
    SetText(TotalCoinOnBtn, TotalCoins);
    SetText(LevelCompleteAfterText, TotalCoins);
    ShowBalance();
}

void CoinAnimation::Start() {
    CoinNo = 10;
    RecordPose(PileOfCoinParent);
}

void CoinAnimation::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    Truck_lock_system::Unregister(RewardKind::Coins, this);
}

void CoinAnimation::ShowBalance() {
    // The value shown is remembered because Pay starts its count from it.
    shownBalance_ = savedcount::Read(PrefKeys::TotalCoinsCounter, 0);
    SetText(Counter, shownBalance_);
}

int CoinAnimation::FlyingCoins(const eng::GameObject* pile, int coinNo) {
    if (!pile) return 0;
    // With CoinNo 10, a pile of 14 children gives 10 and a pile of 6 gives 6.
    return std::min(static_cast<int>(pile->transform.children().size()), coinNo);
}

void CoinAnimation::RecordPose(eng::GameObject* pile) {
    // Both lists get CoinNo zeroed entries, so a pile with fewer coins still leaves them full
    // length.
    InitialPos.assign(static_cast<std::size_t>(CoinNo), glm::vec2(0.0f));
    InitialRotation.assign(static_cast<std::size_t>(CoinNo), glm::vec3(0.0f));
    const int n = FlyingCoins(pile, CoinNo);
    for (int i = 0; i < n; ++i) {
        eng::GameObject* coin = pile->transform.children()[static_cast<std::size_t>(i)]->gameObject();
        if (auto* rt = coin->GetComponent<eng::RectTransform>()) InitialPos[static_cast<std::size_t>(i)] = rt->anchoredPosition;
        InitialRotation[static_cast<std::size_t>(i)] = coin->transform.localEulerAngles();
    }
}

// Restores position and rotation but not scale: Fly shrinks the coins to 0 and its first tween
// brings them back to 1.
void CoinAnimation::PutBack(eng::GameObject* pile) {
    const int n = FlyingCoins(pile, CoinNo);
    for (int i = 0; i < n && i < static_cast<int>(InitialPos.size()); ++i) {
        eng::GameObject* coin = pile->transform.children()[static_cast<std::size_t>(i)]->gameObject();
        if (auto* rt = coin->GetComponent<eng::RectTransform>()) rt->anchoredPosition = InitialPos[static_cast<std::size_t>(i)];
        coin->transform.setLocalEulerAngles(InitialRotation[static_cast<std::size_t>(i)]);
    }
}

void CoinAnimation::Reset() { PutBack(PileOfCoinParent); }
void CoinAnimation::ResetRewarded() { PutBack(PileOfCoinParentRewarded); }

void CoinAnimation::Fly(eng::GameObject* pile) {
    // On the real clock: an interstitial opened over the payout pauses the game, and the
    // coins must not hang mid-air behind it.
    const int n = FlyingCoins(pile, CoinNo);
    for (int i = 0; i < n; ++i) {
        eng::GameObject* coin = pile->transform.children()[static_cast<std::size_t>(i)]->gameObject();
        const float d = 0.1f * static_cast<float>(i);
        eng::Tween::scale(coin, glm::vec3(1.0f), 0.3f).setDelay(d).setEase(eng::Ease::OutBack).setIgnoreTimeScale(true);
        // Towards the counter where it is at each step, not where it was at the start.
        auto* rt = coin->GetComponent<eng::RectTransform>();
        if (!rt) continue;
        const glm::vec2 from = rt->anchoredPosition;
        eng::Ref<eng::RectTransform> moved = rt, box = CounterBox;
        eng::Tween::value(0.0f, 1.0f, 0.8f,
                          [moved, box, from](float k) {
                              const glm::vec2 to = box ? box->anchoredPosition : kCounterPosition;
                              if (moved) moved->anchoredPosition = from + (to - from) * k;
                          })
            .setDelay(d + 0.5f)
            .setEase(eng::Ease::InBack)
            .setIgnoreTimeScale(true);
        eng::Tween::rotateLocal(coin, glm::vec3(0.0f), 0.5f).setDelay(d + 0.5f).setEase(eng::Ease::Flash).setIgnoreTimeScale(true);
        eng::Tween::scale(coin, glm::vec3(0.0f), 0.3f).setDelay(d + 1.2f).setEase(eng::Ease::OutBack).setIgnoreTimeScale(true);
    }
}

void CoinAnimation::Store(int coins) {
    // Added to the balance as stored now, which another copy of the game may have raised.
    const int after = savedcount::Add(PrefKeys::TotalCoinsCounter, std::max(coins, 0), 0);
    TotalCoins = after;
}

void CoinAnimation::CountUp() {
    // The counter counts up as the coins land (the first lands 1.3 s in, the last 0.9 s
    // later); the stored balance is already the new one.
    const int from = shownBalance_;
    const int after = TotalCoins;
    shownBalance_ = after;
    eng::Text* counter = Counter;
    if (!counter) return;
    eng::Tween::value(static_cast<float>(from), static_cast<float>(after), 0.9f,
                      [counter](float v) { counter->text = std::to_string(static_cast<int>(std::lround(v))); })
        .setDelay(1.3f)
        .setEase(eng::Ease::Linear)
        .setIgnoreTimeScale(true)
        .setOnComplete([counter, after] { counter->text = std::to_string(after); });
}

void CoinAnimation::Pay(int coins) {
    Store(coins);
    CountUp();
}

bool CoinAnimation::StartPayout(const char* which) {
    if (paid_) {
        eng::Debug::LogWarning(std::string("the ") + which + " payout is refused: this level has paid already");
        return false;
    }
    paid_ = true;
    claiming_ = false;
    if (RewardedNextBtn) RewardedNextBtn->setEnabled(false);
    return true;
}

bool CoinAnimation::BeginClaim() {
    if (paid_ || claiming_) return false;
    claiming_ = true;
    if (NormalNextBtn) NormalNextBtn->gameObject()->SetActive(false);
    if (RewardedNextBtn) RewardedNextBtn->setEnabled(false);
    // Leaving the level now would load it again behind the ad and lose the reward.
    if (ReplayBtn) ReplayBtn->setEnabled(false);
    return true;
}

void CoinAnimation::EndClaim() {
    if (!claiming_ || paid_) return;
    claiming_ = false;
    if (RewardedNextBtn) RewardedNextBtn->setEnabled(true);
    if (ReplayBtn) ReplayBtn->setEnabled(true);
    if (NormalNextBtn && holdOver_) NormalNextBtn->gameObject()->SetActive(true);
}

// ---------------------------------------------------------------- the plain reward

void CoinAnimation::OpenNextCompletePopUp() {
    if (claiming_) {
        eng::Debug::LogWarning("the plain payout is refused: the multiplied reward is being claimed");
        return;
    }
    eng::Time::setTimeScale(1.0f);
    if (!StartPayout("plain")) return;
    StartCoroutine(OpenAfterTap());
    Sound0();
}

eng::Routine CoinAnimation::OpenAfterTap() {
    co_await eng::WaitForSeconds{0.2};
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    Show(LoadLevel::instance->LevelComplete, false);
    Show(LevelCompleteAfterWinningPopUp, true);
    RewardPileofCoin();
}

void CoinAnimation::RewardPileofCoin() {
    eng::Time::setTimeScale(1.0f);
    if (NormalNextBtn) NormalNextBtn->gameObject()->SetActive(false);
    // The interstitial of a plain payout comes after the coins have landed, never over
    // them, and only once enough play has passed since the last full-screen ad.
    TimerForInterAD* pacing = eng::Engine::Current().FindObjectOfType<TimerForInterAD>(true);
    TL_EXPECTS(pacing, "the level scene has its interstitial pacing");
    interstitialAfterFlight_ = savedcount::Read(PrefKeys::TotalLevelPlayer, 0) >= kInterstitialFromIndex &&
                               pacing->InterstitialDue();
    Show(DoubleReward, false);
    Show(SingleReward, true);
    SetText(LevelCompleteAfterText, TotalCoins);
    SetText(CoinCollectedSingleReward, TotalCoins);
    Pay(TotalCoins);
    Reset();
    Show(PileOfCoinParent, true);
    Fly(PileOfCoinParent);
    Invoke("NextWithoutCoins", 2.0, [this] { NextWithoutCoins(); });
}

eng::Routine CoinAnimation::InterstitialThenNext() {
    // Without the ad layer (a level scene started on its own) the next level comes at once.
    VarnelSDK* ads = VarnelSDK::Registered();
    AdMediation* m = ads ? ads->adMediation() : nullptr;
    TimerForInterAD* notice = eng::Engine::Current().FindObjectOfType<TimerForInterAD>(true);
    TL_EXPECTS(notice, "the level scene has its interstitial pacing");
    if (ads && m && m->IsIntersitialLoadedAdmob) {
        // The player is told an ad is coming a moment before it covers the screen; the
        // last coin lands meanwhile.
        notice->ShowNotice(1);
        co_await eng::WaitForSecondsRealtime{1.0};
        notice->HideNotice();
        ads->ShowInterstitial();
        // The next level waits behind the ad.
        while (ads->isFullScreenAdOnScreen()) co_await eng::NextFrame{};
    } else if (ads) {
        // None loaded: asking starts a load for the next payout; nothing shows now.
        ads->ShowInterstitial();
    }
    eng::Time::setTimeScale(1.0f);
    StartCoroutine(NextAfter());
}

// ---------------------------------------------------------------- the rewarded reward

void CoinAnimation::TurnOffNextBtn() {
    // The plain button's whole object is hidden, while the rewarded one is only disabled as a
    // component.
    if (NormalNextBtn) NormalNextBtn->gameObject()->SetActive(false);
    if (RewardedNextBtn) RewardedNextBtn->setEnabled(false);
}

bool CoinAnimation::BankRewarded() {
    if (!StartPayout("rewarded")) return false;
    TurnOffNextBtn();
    TL_EXPECTS(NeedleReward::instance, "the level scene has its multiplier needle");
    Store(NeedleReward::instance->IncreaseCoin);
    banked_ = true;
    return true;
}

void CoinAnimation::CallOnRewardAd() { StartCoroutine(CountCoinsByCompleteForRewarded()); }

eng::Routine CoinAnimation::CountCoinsByCompleteForRewarded() {
    eng::Time::setTimeScale(1.0f);
    if (!banked_ && !BankRewarded()) co_return;
    banked_ = false;
    co_await eng::WaitForSeconds{0.2};
    CountUp();
    RewardPileofCoinRewardedAd();
}

void CoinAnimation::RewardPileofCoinRewardedAd() {
    // Start filled the shared pose lists from the plain pile; they must hold this pile's pose
    // before ResetRewarded reads them.
    RecordPose(PileOfCoinParentRewarded);
    eng::Time::setTimeScale(1.0f);
    ResetRewarded();
    Show(PileOfCoinParentRewarded, true);
    Fly(PileOfCoinParentRewarded);
    Invoke("NextWithoutCoins", 2.0, [this] { NextWithoutCoins(); });
}

// ---------------------------------------------------------------- on to the next level

void CoinAnimation::NextWithoutCoins() {
    eng::Time::setTimeScale(1.0f);
    if (interstitialAfterFlight_) {
        interstitialAfterFlight_ = false;
        StartCoroutine(InterstitialThenNext());
    } else {
        StartCoroutine(NextAfter());
    }
    Sound0();
}

eng::Routine CoinAnimation::NextAfter() {
    co_await eng::WaitForSeconds{0.2};
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    Show(LoadLevel::instance->FakeLoading, true);
}

eng::Routine CoinAnimation::TurnOnNextBtn() {
    eng::GameObject* btn = NormalNextBtn ? NormalNextBtn->gameObject() : nullptr;
    Show(btn, false);
    co_await eng::WaitForSecondsRealtime{1.5};
    holdOver_ = true;
    // Once a payout or a claim has begun the plain button stays away.
    if (!paid_ && !claiming_) Show(btn, true);
}

void NextBtn::OnEnable() {
    TL_EXPECTS(CoinAnimation::Instance, "the level scene has its coin counter");
    StartCoroutine(CoinAnimation::Instance->TurnOnNextBtn());
}
