// The coins of a won level. The scene's CoinAnimation keeps the coin balance label, draws
// the level's base coins (16 to 26) when the scene is made, and pays them out on the
// level-complete panel in one of two ways: the plain reward (the base coins, an
// interstitial from the third won level on) or the rewarded one (the base coins times the
// needle's multiplier, after a rewarded ad). Either flies a pile of coins to the counter
// while the counter ticks up, and then goes on to the next level. The balance is stored
// before any coin flies, so leaving mid-flight loses nothing; and a level pays once: the
// first payout that starts refuses the other. A claim of the multiplied reward holds the
// other payout buttons off from the tap until its ad has ended, and the panel's pause
// does not fall on a payout under way (the next level would never come).
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class RectTransform;
class Text;
class Button;
}  // namespace eng

class CoinAnimation : public eng::Component {
public:
    static eng::SceneInstance<CoinAnimation> Instance;

    static constexpr int kLeastBaseCoins = 16;
    static constexpr int kMostBaseCoins = 26;
    // From this stored level index on (after the win) the plain reward shows an
    // interstitial, after its coins have landed and as the pacing allows (TimerForInterAD).
    static constexpr int kInterstitialFromIndex = 3;
    // The coin counter's anchored position as built; a banner at the top moves it down.
    static constexpr glm::vec2 kCounterPosition{314.0f, 2321.0f};
    // The counter's box, where the coins fly: read through the flight, so they land on the
    // counter wherever it stands when they arrive. Unset: kCounterPosition.
    eng::RectTransform* CounterBox = nullptr;

    eng::GameObject* PileOfCoinParent = nullptr;
    eng::GameObject* PileOfCoinParentRewarded = nullptr;
    eng::Text* Counter = nullptr;
    eng::Text* CoinCollectedSingleReward = nullptr;
    eng::Text* TotalCoinOnBtn = nullptr;
    eng::Text* LevelCompleteAfterText = nullptr;
    std::vector<glm::vec2> InitialPos;       // anchored positions of one pile's coins
    std::vector<glm::vec3> InitialRotation;  // their rotations (Euler degrees)
    int CoinNo = 10;
    int TotalCoins = 0;
    int StoredCoins = 0;
    eng::Button* NormalNextBtn = nullptr;
    eng::Button* RewardedNextBtn = nullptr;
    eng::Button* ReplayBtn = nullptr;  // the panel's "Play again": off while a claim is under way
    eng::GameObject* LevelCompleteAfterWinningPopUp = nullptr;
    eng::GameObject* SingleReward = nullptr;
    eng::GameObject* DoubleReward = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Shows the stored balance on `Counter`.
    void ShowBalance();

    // The plain-reward button.
    void OpenNextCompletePopUp();
    // The rewarded payout, once the needle's ad has been watched to the end. Its coins
    // may be stored before (BankRewarded, as soon as the reward is earned, so that nothing
    // earned is lost if the game ends behind the ad); the coins fly here.
    bool BankRewarded();
    void CallOnRewardAd();
    eng::Routine CountCoinsByCompleteForRewarded();
    void TurnOffNextBtn();
    // Run on NextBtn's object whenever it is enabled: holds the plain button back 1.5 s.
    eng::Routine TurnOnNextBtn();

    void RewardPileofCoin();
    void RewardPileofCoinRewardedAd();
    void Reset();
    void ResetRewarded();
    void NextWithoutCoins();

    // A claim of the multiplied reward starts: false (and nothing changes) when one is
    // already under way or the level has paid. The plain button goes and the claim
    // button stops reacting until EndClaim or the payout.
    bool BeginClaim();
    // The claim ended with nothing: both buttons are there again (the plain one once its
    // hold is over).
    void EndClaim();

    // Whether a payout has started in this scene.
    bool paid() const { return paid_; }
    // A payout or a claim is under way: the panel's pause must not stop it.
    bool payoutUnderway() const { return paid_ || claiming_; }
    // How many coins of a pile start flying (its children, at most CoinNo).
    static int FlyingCoins(const eng::GameObject* pile, int coinNo);

private:
    eng::Routine OpenAfterTap();
    eng::Routine NextAfter();
    eng::Routine InterstitialThenNext();
    void RecordPose(eng::GameObject* pile);
    void PutBack(eng::GameObject* pile);
    void Fly(eng::GameObject* pile);
    // Adds `coins` to the stored balance and starts the counter ticking up to it.
    void Pay(int coins);
    void Store(int coins);
    void CountUp();
    bool StartPayout(const char* which);
    bool paid_ = false;
    bool claiming_ = false;
    bool banked_ = false;  // the rewarded coins are stored; their flight is to come
    bool interstitialAfterFlight_ = false;  // the plain payout ends with an interstitial
    bool holdOver_ = false;  // the plain button's hold after the panel has passed
    int shownBalance_ = 0;
};

// Sits on the level-complete panel, which stays up while the plain button is held back.
class NextBtn : public eng::Component {
public:
    void OnEnable() override;
};
