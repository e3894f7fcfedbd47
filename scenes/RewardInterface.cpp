#include "scenes/RewardInterface.h"

#include <cmath>
#include <string>

#include "engine/Statics.h"
#include "flow/AbilityPanel.h"
#include "flow/CoinAnimation.h"
#include "flow/LoadLevel.h"
#include "flow/NeedleReward.h"
#include "gameplay/MainLight.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Truck_lock_system.h"
#include "scenes/Widgets.h"

namespace scenes {

namespace {

// A pile of coins around the middle of the screen, each small and turned a little, as
// the flight starts from them.
eng::GameObject* Pile(const std::string& name, eng::GameObject* coinCanvas, float spread) {
    eng::GameObject* pile = Make(name, coinCanvas);
    pile->AddComponent<eng::RectTransform>()->Stretch();
    for (int i = 0; i < 10; ++i) {
        const float a = 2.39996f * static_cast<float>(i);  // golden angle: an even scatter
        const float rad = spread * std::sqrt(static_cast<float>(i) + 0.5f);
        eng::Image* coin = Picture(name + "_Coin" + std::to_string(i + 1), pile, {0.0f, 0.0f},
                                   {540.0f + rad * std::cos(a), 1300.0f + rad * std::sin(a)}, {90.0f, 90.0f}, "coin");
        coin->gameObject()->transform.setLocalScale(glm::vec3(0.0f));
        coin->gameObject()->transform.setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 25.0f * static_cast<float>(i % 5) - 50.0f));
    }
    pile->SetActive(false);
    return pile;
}

// Places a coin icon left of a number and returns only the number's label, for the caller to hand
// to whoever fills it in. Everything scales with `size`: at 80 the icon's centre is 88 left of
// `pos`, the text box's centre 32 right of it, the box is 240 wide and the font 64.
eng::Text* CoinLine(const std::string& name, eng::GameObject* parent, glm::vec2 pos, float size) {
    Picture(name + "Coin", parent, {0.5f, 0.5f}, pos - glm::vec2(size * 1.1f, 0.0f), {size, size}, "coin");
    return Label(name, parent, {0.5f, 0.5f}, pos + glm::vec2(size * 0.4f, 0.0f), {size * 3.0f, size}, "0", size * 0.8f);
}

}  // namespace

RewardParts BuildCoinCounter(eng::Engine& engine) {
    RewardParts out;
    out.coinCanvas = UiCanvas(engine, "CoinCanvas", 10);
    // The position comes from CoinAnimation's own constant, so the box cannot drift from the place
    // that class takes for the counter.
    eng::GameObject* coinBox =
        Picture("CoinCounter", out.coinCanvas, {0.0f, 0.0f}, CoinAnimation::kCounterPosition, {300.0f, 100.0f}, "counter_bg")
            ->gameObject();
    Picture("CoinIcon", coinBox, {0.0f, 0.5f}, {40.0f, 0.0f}, {90.0f, 90.0f}, "coin");
    out.counter = Label("Counter", coinBox, {0.5f, 0.5f}, {30.0f, 0.0f}, {200.0f, 90.0f}, "0", 56.0f);
    return out;
}

void BuildRewardInterface(eng::Engine& engine, eng::GameObject* canvas, eng::GameObject* complete, const RewardParts& parts,
                          eng::Button* tileBtn, eng::Button* heliBtn) {
    // The dispatcher first: every offer below goes through it.
    engine.CreateObject("Truck_lock_system")->AddComponent<Truck_lock_system>();

    // The buttons come up with the interface; the queue comes with the level the loader
    // builds after it (and builds again for the next one): a press between finds none.
    tileBtn->AddListener([] { if (QueueHandling::instance) QueueHandling::instance->MakeOtherQueueSpotAvailable(); });
    heliBtn->AddListener([] { if (QueueHandling::instance) QueueHandling::instance->MakeChopperWork(); });

    // The helicopter's notice when no car can be lifted: no button, gone after 1 s.
    eng::GameObject* noCar = Notice("noCarAvailable", canvas, {0.5f, 0.0f}, {0.0f, 420.0f}, {900.0f, 140.0f});
    Label("noCarAvailableText", noCar, {0.5f, 0.5f}, {0.0f, 0.0f}, {860.0f, 120.0f}, "No car of the truck's colour to lift", 48.0f);
    noCar->SetActive(false);

    // The lot's main light, which the helicopter's pick mode dims.
    engine.CreateObject("DirectLight")->AddComponent<MainLight>();

    // ---- on the level-complete panel
    complete->AddComponent<NextBtn>();

    // The feature progress along the top.
    eng::GameObject* feature = Make("AbilityPanel", complete);
    Rect(feature, {0.5f, 0.5f}, {0.0f, 760.0f}, {900.0f, 220.0f});
    static const char* const kFeatures[][2] = {
        {"FeatureVip", "truck"}, {"FeatureMystery", "mystery"}, {"FeatureTiles", "tiles"}, {"FeatureHelicopter", "helicopter"}, {"FeatureBooth", "booth"}};
    std::vector<eng::GameObject*> pictures;
    for (const auto& f : kFeatures) {
        eng::Image* img = Picture(f[0], feature, {0.5f, 0.5f}, {-340.0f, 0.0f}, {180.0f, 180.0f}, f[1]);
        img->gameObject()->SetActive(false);
        pictures.push_back(img->gameObject());
    }
    Label("AbilityPanelCaption", feature, {0.5f, 0.5f}, {90.0f, 60.0f}, {640.0f, 70.0f}, "Next feature", 46.0f);
    auto* panel = feature->AddComponent<AbilityPanel>();
    panel->ProgressBar = Bar("AbilityProgressBar", feature, {90.0f, -10.0f}, {600.0f, 60.0f});
    panel->progressText = Label("AbilityProgressText", feature, {0.5f, 0.5f}, {90.0f, -80.0f}, {300.0f, 70.0f}, "", 46.0f);
    // Wins between the features the player meets: VIP trucks at level 5, mystery cars at
    // 10, the extra spots at 12, the helicopter at 16, booths at 19.
    panel->All_AbilitesCounter = {4, 5, 2, 4, 3};
    panel->AbilityImages = pictures;

    // The dial and its needle.
    eng::GameObject* dial = Make("Dial", complete);
    dial->SetActive(false);  // its parts are set before it wakes
    Rect(dial, {0.5f, 0.5f}, {0.0f, -130.0f}, {1.0f, 1.0f});
    float total = 0.0f;
    for (const DialSegmentDef& s : kDialSegments) total += s.width;
    float x = -total * 0.5f;
    int i = 0;
    static const eng::Color kShades[] = {{0.95f, 0.55f, 0.25f, 1}, {0.95f, 0.78f, 0.2f, 1}, {0.45f, 0.8f, 0.35f, 1},
                                         {0.3f, 0.6f, 0.95f, 1},   {0.45f, 0.8f, 0.35f, 1}, {0.95f, 0.78f, 0.2f, 1},
                                         {0.95f, 0.55f, 0.25f, 1}};
    for (const DialSegmentDef& s : kDialSegments) {
        eng::GameObject* seg = Make(s.name, dial);
        Rect(seg, {0.5f, 0.5f}, {x + s.width * 0.5f, 200.0f}, {s.width - 4.0f, 90.0f});
        auto* img = seg->AddComponent<eng::Image>();
        img->color = kShades[i++ % 7];
        img->raycastTarget = false;
        seg->AddComponent<DialSegment>();
        Label(std::string("x") + s.name, seg, {0.5f, 0.5f}, {0.0f, 0.0f}, {s.width, 80.0f}, std::string("x") + s.name,
              s.width < 60.0f ? 30.0f : 40.0f);
        x += s.width;
    }
    eng::GameObject* needle = Make("Needle", dial);
    auto* needleRect = Rect(needle, {0.5f, 0.5f}, {0.0f, -160.0f}, {44.0f, 300.0f});
    needleRect->pivot = {0.5f, 0.0f};  // turns about its hinge at the bottom
    auto* needleImg = needle->AddComponent<eng::Image>();
    needleImg->sprite = "needle";
    needleImg->raycastTarget = false;
    needle->AddComponent<NeedleSwing>();
    Picture("NeedleHub", dial, {0.5f, 0.5f}, {0.0f, -160.0f}, {60.0f, 60.0f}, "dot");

    auto* reward = dial->AddComponent<NeedleReward>();
    reward->Pointer = needle;
    reward->rayDirection = glm::vec3(0.0f, 1.0f, 0.0f);

    // The claim: the bonus under the needle, for a rewarded ad.
    eng::Button* claim = TextButton("RewardedNextBtn", complete, {0.0f, -470.0f}, {760.0f, 170.0f}, "Get x", {}, 64.0f);
    claim->AddListener([reward] { reward->StopHandAni(); });
    reward->TotalReward = claim->gameObject()->FindChild("RewardedNextBtnText")->GetComponent<eng::Text>();
    reward->TotalReward->gameObject()->GetComponent<eng::RectTransform>()->anchoredPosition.x = -120.0f;
    Picture("RewardedNextBtnAd", claim->gameObject(), {0.0f, 0.5f}, {60.0f, 0.0f}, {80.0f, 80.0f}, "video");
    reward->MoreCoinsText = CoinLine("MoreCoinsText", claim->gameObject(), {220.0f, 0.0f}, 80.0f);
    dial->SetActive(true);

    // The plain reward: the base coins, after a short hold.
    eng::Button* plain = TextButton("NextBtn", complete, {0.0f, -680.0f}, {600.0f, 140.0f}, "Claim", {}, 56.0f);
    plain->gameObject()->FindChild("NextBtnText")->GetComponent<eng::RectTransform>()->anchoredPosition.x = -80.0f;
    eng::Text* onBtn = CoinLine("TotalCoinOnBtn", plain->gameObject(), {130.0f, 0.0f}, 64.0f);

    // The result popup after the plain reward.
    eng::GameObject* board = nullptr;
    eng::GameObject* result = Popup("LevelCompleteAfterWinningPopUp", canvas, "Well done!", {920.0f, 800.0f}, &board);
    eng::GameObject* single = Make("SingleReward", board);
    Rect(single, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 400.0f});
    eng::Text* collected = CoinLine("CoinCollectedSingleReward", single, {0.0f, 40.0f}, 110.0f);
    eng::GameObject* doubled = Make("DoubleReward", board);
    Rect(doubled, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 400.0f});
    reward->levelCompleteMoreCoinsText = CoinLine("levelCompleteMoreCoinsText", doubled, {0.0f, 40.0f}, 110.0f);
    doubled->SetActive(false);
    // Two figures, each under its caption: what this level paid, and the balance after it.
    Label("LevelCompleteWonCaption", board, {0.5f, 0.5f}, {0.0f, 170.0f}, {700.0f, 70.0f}, "Coins won", 44.0f);
    Label("LevelCompleteAfterCaption", board, {0.5f, 0.5f}, {0.0f, -140.0f}, {700.0f, 60.0f}, "Your coins", 40.0f);
    eng::Text* after = Label("LevelCompleteAfterText", board, {0.5f, 0.5f}, {0.0f, -210.0f}, {700.0f, 80.0f}, "", 48.0f);

    // The coin balance and its payouts.
    eng::GameObject* coinsObj = Make("CoinAnimation", canvas);
    coinsObj->SetActive(false);
    auto* coins = coinsObj->AddComponent<CoinAnimation>();
    coins->Counter = parts.counter;
    if (eng::GameObject* box = engine.Find("CoinCounter")) coins->CounterBox = box->GetComponent<eng::RectTransform>();
    coins->PileOfCoinParent = Pile("PileOfCoinParent", parts.coinCanvas, 70.0f);
    coins->PileOfCoinParentRewarded = Pile("PileOfCoinParentRewarded", parts.coinCanvas, 90.0f);
    coins->CoinCollectedSingleReward = collected;
    coins->TotalCoinOnBtn = onBtn;
    coins->LevelCompleteAfterText = after;
    coins->NormalNextBtn = plain;
    coins->RewardedNextBtn = claim;
    if (eng::GameObject* replay = complete->FindChild("ReplayBtn")) coins->ReplayBtn = replay->GetComponent<eng::Button>();
    coins->LevelCompleteAfterWinningPopUp = result;
    coins->SingleReward = single;
    coins->DoubleReward = doubled;
    plain->AddListener([coins] { coins->OpenNextCompletePopUp(); });
    coinsObj->SetActive(true);
}

}  // namespace scenes
