#include "scenes/LevelInterface.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdConfig.h"
#include "engine/Audio.h"
#include "engine/Contract.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "core/PrefKeys.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "flow/PlayableLevel.h"
#include "flow/RandomSequence.h"
#include "gameplay/TruckController.h"
#include "level/rules/Rules.h"
#include "scenes/RewardInterface.h"
#include "scenes/Widgets.h"
#include "ui/ConsentSetting.h"
#include "ui/FakeLoading.h"
#include "ui/SceneHelpers.h"
#include "ui/SettingPopup.h"
#include "ui/UiControl.h"
#include "ui/sound_controller.h"

namespace scenes {

namespace {

// The buttons below reach the loader, the lives and the sounds this interface builds
// beside them: a press that finds one missing is a scene built wrong, and stops.
LoadLevel& Loader() {
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    return *LoadLevel::instance;
}
LifeTimer& Lives() {
    TL_EXPECTS(LifeTimer::instance, "the level scene has its lives");
    return *LifeTimer::instance;
}
sound_controller& Sounds() {
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    return *sound_controller::instance;
}

// Says on the level-complete panel which level was won, from the label of the level.
class LevelCompleteCaption : public eng::Component {
public:
    eng::Text* caption = nullptr;
    eng::Text* levelLabel = nullptr;
    // The label is still empty when the interface is built, so its text is read each time the
    // panel is switched on. A label reading "Level 7" gives "Level 7 cleared!". Until both
    // pointers are set the caption stays as it is.
    void OnEnable() override {
        if (caption && levelLabel) caption->text = levelLabel->text + " cleared!";
    }
};

// Under the level's title: how many trucks are still to be filled and driven off, so a
// player sees how far the level runs on even when the trucks waiting further up the lane
// are out of view.
class TrucksLeftLabel : public eng::Component {
public:
    eng::Text* label = nullptr;
    // Polls the truck controller, since nothing tells the label about a change. With 12 points to
    // complete and 9 earned it shows "3 trucks left", with 11 earned "Last truck", with 12
    // nothing. No controller counts as 0 left, and the maximum keeps the number from going below
    // that.
    void Update() override {
        // The lane comes with the level, built after the interface (and not at all while
        // no life is left): until then there is nothing to count.
        TruckController* trucks = TruckController::instance;
        const int left = trucks ? std::max(0, trucks->TotalPointsToComplete - trucks->PointsEarned) : 0;
        // The text is written only when the number changes, not on every frame.
        if (!label || left == shown_) return;
        shown_ = left;
        label->text = left <= 0 ? "" : left == 1 ? "Last truck" : std::to_string(left) + " trucks left";
    }

private:
    // No real count can be -1, so the first Update with a label set writes the text, even for 0.
    int shown_ = -1;
};

// Keeps what the player needs out from under a banner: while one is on screen at the
// top of the canvas the top bar (coins, lives, settings) moves down below it, and while
// one sits at the bottom the ability buttons move up above it. Between the top bar and
// the lane there is no room left then for the level's title and its trucks line, which
// stand aside until the banner goes, rather than cover the trucks. Read after the ads
// have placed themselves.
class AdSafeArea : public eng::Component {
    // An ad strip while it shows. The strips hang under the ad layer's own canvas, so the
    // few canvases are looked through every frame instead of every object by name.
    static eng::GameObject* ShownStrip(eng::Engine& e, const char* name) {
        eng::GameObject* found = nullptr;
        e.ForEachObjectOfType<eng::Canvas>(
            [&](eng::Canvas* c) {
                if (found || c->gameObject()->name != "AdStrips") return;
                if (eng::Transform* t = c->gameObject()->transform.Find(name)) found = t->gameObject();
            },
            /*includeInactive=*/true);
        return found && found->activeInHierarchy() ? found : nullptr;
    }

public:
    void Add(eng::GameObject* g, bool top) {
        if (auto* rt = g ? g->GetComponent<eng::RectTransform>() : nullptr) (top ? top_ : bottom_).push_back({rt, rt->anchoredPosition});
    }
    void Yield(eng::Text* t) { yielding_.push_back(t); }
    void LateUpdate() override {
        float topInset = 0.0f, bottomInset = 0.0f;
        eng::Engine& e = eng::Engine::Current();
        for (const char* ad : {"AdBanner", "AdMrec"}) {
            eng::GameObject* g = ShownStrip(e, ad);
            auto* rt = g ? g->GetComponent<eng::RectTransform>() : nullptr;
            if (!rt) continue;
            const eng::Rect r = rt->CanvasRect();
            if (r.y + r.h >= eng::kCanvasSize.y - 1.0f) topInset = std::max(topInset, r.h);
            if (r.y <= 1.0f) bottomInset = std::max(bottomInset, r.h);
        }
        for (auto& [rt, base] : top_)
            if (rt) rt->anchoredPosition = base - glm::vec2(0.0f, topInset);
        for (auto& [rt, base] : bottom_)
            if (rt) rt->anchoredPosition = base + glm::vec2(0.0f, bottomInset);
        for (const eng::Ref<eng::Text>& t : yielding_)
            if (t) t->color.a = topInset > 0.0f ? 0.0f : 1.0f;
    }

private:
    std::vector<std::pair<eng::Ref<eng::RectTransform>, glm::vec2>> top_, bottom_;
    std::vector<eng::Ref<eng::Text>> yielding_;
};

// Board size of the plain popups, and size of the wide buttons stacked on them. Button positions
// on the boards are written out by hand, so a change here means checking them all: the settings
// rows step by 170, which leaves 20 between buttons 150 high.
constexpr glm::vec2 kBoard{920.0f, 1100.0f};
constexpr glm::vec2 kWide{700.0f, 150.0f};

eng::GameObject* Spinner(eng::GameObject* parent, glm::vec2 pos) {
    eng::Image* img = Picture("Spinner", parent, {0.5f, 0.5f}, pos, {140.0f, 140.0f}, "spinner");
    img->gameObject()->AddComponent<RotateAlongZ>()->speed = 240.0f;
    return img->gameObject();
}

}  // namespace

// Fills both addresses or neither. If the text cannot be loaded or the parser refuses it, a
// warning is logged and both strings keep what they held, so the interface is still built without
// them.
void ReadAddresses(std::string* privacy, std::string* store) {
    auto asset = eng::Resources::LoadText("config");
    if (!asset) {
        eng::Debug::LogWarning("configuration cannot be read (" + asset.error() + "): the privacy and store pages cannot be opened");
        return;
    }
    std::string error;
    // The addresses are taken only from a configuration accepted as a whole; the parser's reason
    // for a refusal goes into the log.
    std::optional<AdConfig> config = ParseAdConfig(asset->text, &error);
    if (!config) {
        eng::Debug::LogWarning("configuration refused (" + error + "): the privacy and store pages cannot be opened");
        return;
    }
    *privacy = config->privacyPolicyUrl;
    *store = config->storeUrl;
}

CommonPopups BuildCommonPopups(eng::Engine& engine, eng::GameObject* canvas, bool inLevel) {
    CommonPopups out;
    eng::GameObject* ctl = engine.CreateObject("UiControl");
    ctl->SetActive(false);
    auto* ui = ctl->AddComponent<UiControl>();
    ui->ItsMainMenu_OrGamePlay = !inLevel;
    ReadAddresses(&ui->PrivacyPolicyUrl, &ui->StoreUrl);
    SettingPopup* settings = inLevel ? ctl->AddComponent<SettingPopup>() : nullptr;
    sound_controller* sounds = sound_controller::instance;
    TL_EXPECTS(sounds, "the scene builds its sounds before its popups");

    // The settings button, top right.
    eng::Button* stbtn = MakeButton("SettingsBtn", canvas, {1.0f, 1.0f}, {-100.0f, -100.0f}, {150.0f, 150.0f}, "settings");
    out.settingsButton = stbtn;
    ui->stbtn = stbtn;

    eng::GameObject* board = nullptr;
    eng::GameObject* panel = Popup("SettingPanel", canvas, "Settings", {920.0f, 1640.0f}, &board);
    out.settings = panel;
    ui->Setting_PopUp = panel;
    eng::Button* soundBtn = MakeButton("SoundBtn", board, {0.5f, 0.5f}, {-220.0f, 560.0f}, {200.0f, 200.0f}, "sound_on");
    eng::Button* vibBtn = MakeButton("VibrateBtn", board, {0.5f, 0.5f}, {220.0f, 560.0f}, {200.0f, 200.0f}, "vibrate_on");
    Label("SoundCaption", board, {0.5f, 0.5f}, {-220.0f, 420.0f}, {300.0f, 70.0f}, "Sound", 48.0f);
    Label("VibrateCaption", board, {0.5f, 0.5f}, {220.0f, 420.0f}, {300.0f, 70.0f}, "Vibration", 48.0f);
    // The switch's picture is the face, which sound_controller keeps in step.
    sounds->soundsp = soundBtn->transform().children().front()->gameObject()->GetComponent<eng::Image>();
    sounds->Vibratesp = vibBtn->transform().children().front()->gameObject()->GetComponent<eng::Image>();
    soundBtn->AddListener([] { Sounds().soundclick(); });
    vibBtn->AddListener([] { Sounds().Vibrateclick(); });
    TextButton("RateBtn", board, {0.0f, 250.0f}, kWide, "Rate us", [ui] { ui->RateUs_btn(); });
    TextButton("PrivacyBtn", board, {0.0f, 80.0f}, kWide, "Privacy policy", [ui] { ui->PrivacyPolicy(); });
    if (inLevel) {
        eng::Button* home = TextButton("HomeBtn", board, {0.0f, -90.0f}, kWide, "Home", [settings] { settings->home(); });
        settings->homebtn = home;
        settings->stbtn = stbtn;
        settings->SettingPanelPopup = panel;
        stbtn->AddListener([settings] { settings->openpopuop(); });
        TextButton("QuitBtn", board, {0.0f, -260.0f}, kWide, "Quit", [settings] { settings->Exit_Btn(); });
        float closeAt = engine.developmentBuild ? -600.0f : -440.0f;
        eng::Button* close = CloseButton("SettingCloseBtn", board, {0.0f, closeAt}, kWide, "Close", [settings] { settings->closepopup(); });
        settings->exitbtn = close;
        if (engine.developmentBuild) {
            // Developer shortcuts through the levels.
            TextButton("PrevLevelBtn", board, {-230.0f, -425.0f}, {330.0f, 120.0f}, "< Level",
                       [] { Loader().LoadPreviousLevel(); }, 48.0f);
            TextButton("NextLevelBtn", board, {230.0f, -425.0f}, {330.0f, 120.0f}, "Level >",
                       [] { Loader().LoadNextLevel(); }, 48.0f);
        }
    } else {
        stbtn->AddListener([ui] { ui->Setting_Button(); });
        TextButton("QuitBtn", board, {0.0f, -90.0f}, kWide, "Quit", [ui] { ui->OpenExitQuestion(); });
        CloseButton("SettingCloseBtn", board, {0.0f, -260.0f}, kWide, "Close", [ui, panel] { ui->GeneralPopUpClose(panel); });
    }

    // Rating: five stars, submit, cancel.
    eng::GameObject* rate = Popup("Rate_PopUp", canvas, "Enjoying the game?", kBoard, &board);
    out.rate = rate;
    ui->Rate_PopUp = rate;
    Label("RateText", board, {0.5f, 0.5f}, {0.0f, 250.0f}, {800.0f, 120.0f}, "Tap a star to rate us", 52.0f);
    for (int i = 0; i < 5; ++i) {
        std::string name = "Star" + std::to_string(i + 1);
        eng::GameObject* star = Make(name, board);
        Rect(star, {0.5f, 0.5f}, {-320.0f + 160.0f * static_cast<float>(i), 80.0f}, {140.0f, 140.0f});
        auto* img = star->AddComponent<eng::Image>();
        img->sprite = ui->SilverStar;
        star->AddComponent<eng::Button>()->AddListener([ui, star] { ui->RateUs(star); });
        ui->AllStars.push_back(img);
    }
    TextButton("RateSubmitBtn", board, {0.0f, -170.0f}, kWide, "Submit", [ui] { ui->OnRateUsClicked(); });
    CloseButton("RateCancelBtn", board, {0.0f, -370.0f}, kWide, "Not now", [ui, rate, settings] {
        ui->Cancel_Button();
        // In the menu cancel leaves the popup to its own close; here it is one button.
        if (ui->ItsMainMenu_OrGamePlay) rate->SetActive(false);
        if (settings && SettingPopup::checksetingisopem) {
            // Rating was opened from the settings, which paused every sound: cancelling it
            // resumes the game, so the sounds come back with it.
            eng::AudioListener::setPause(false);
            SettingPopup::checksetingisopem = false;
        }
    });

    // Privacy.
    eng::GameObject* privacy = Popup("Privacy_Policy", canvas, "Privacy", kBoard, &board);
    out.privacy = privacy;
    ui->Privacy_Policy = privacy;
    Label("PrivacyText", board, {0.5f, 0.5f}, {0.0f, 230.0f}, {800.0f, 240.0f},
          "We keep your progress on this device. Ads may use an advertising identifier.", 46.0f);
    TextButton("PrivacyReadBtn", board, {0.0f, 10.0f}, kWide, "Read the policy", [ui] { ui->OnUserClickPrivacyPolicy(); });
    auto* consent = ctl->AddComponent<ConsentSetting>();
    TextButton("ConsentBtn", board, {0.0f, -160.0f}, kWide, "Ad choices", [consent] { consent->Ask(); });
    CloseButton("PrivacyOkBtn", board, {0.0f, -330.0f}, kWide, "OK", [ui] { ui->OkPrivacy(); });

    // The consent question of the first start, asked again from the privacy panel.
    eng::GameObject* question = Popup("ConsentQuestion", canvas, "Ad choices", kBoard, &board);
    consent->ConsentQuestion = question;
    Label("ConsentQuestionText", board, {0.5f, 0.5f}, {0.0f, 280.0f}, {800.0f, 200.0f},
          "May the ads you see be chosen to suit you?", 46.0f);
    consent->CurrentAnswer = Label("ConsentCurrentAnswer", board, {0.5f, 0.5f}, {0.0f, 150.0f}, {800.0f, 70.0f}, "", 40.0f);
    TextButton("ConsentAcceptBtn", board, {0.0f, -10.0f}, kWide, "Yes, suit me", [consent] { consent->Answer(0); });
    TextButton("ConsentRefuseBtn", board, {0.0f, -180.0f}, kWide, "No, thanks", [consent] { consent->Answer(1); });
    CloseButton("ConsentKeepBtn", board, {0.0f, -350.0f}, kWide, "Keep my answer", [consent] { consent->Keep(); });

    // The exit question.
    eng::GameObject* exit = Popup("Exit_PopUp", canvas, "Quit the game?", {920.0f, 800.0f}, &board);
    out.exit = exit;
    ui->Exit_PopUp = exit;
    if (settings) settings->Exit_PopUp = exit;
    TextButton("ExitYesBtn", board, {-220.0f, -120.0f}, {360.0f, 150.0f}, "Quit", [ui] { ui->Quit_Game(); });
    CloseButton("ExitNoBtn", board, {220.0f, -120.0f}, {360.0f, 150.0f}, "Stay", [ui] { ui->CloseExitQuestion(); });

    // The short notice that no rewarded ad is there: no button, gone after 1 s.
    eng::GameObject* notice = Notice("NoRewardedAdPopUp", canvas, {0.5f, 0.5f}, {0.0f, -500.0f}, {860.0f, 160.0f});
    Label("NoRewardedAdText", notice, {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 140.0f}, "No video available right now", 52.0f);
    notice->SetActive(false);
    out.notice = notice;
    ui->NoRewardedAdPopUp = notice;

    // The thank-you for a rating, over everything but the saved game's notice.
    eng::GameObject* thanks = Notice("RateThanks", canvas, {0.5f, 0.5f}, {0.0f, -500.0f}, {860.0f, 160.0f});
    Label("RateThanksText", thanks, {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 140.0f}, "Thank you for rating us!", 52.0f);
    thanks->SetActive(false);
    ui->RateThanks = thanks;

    // The notice about the saved game, across the top.
    eng::Image* saveImg = nullptr;
    eng::GameObject* saveNotice =
        Notice("SaveNotice", canvas, {0.5f, 1.0f}, {0.0f, -330.0f}, {1000.0f, 150.0f}, &saveImg);
    saveImg->color = eng::Color{0.85f, 0.35f, 0.3f, 1.0f};
    ui->SaveNoticeText = Label("SaveNoticeText", saveNotice, {0.5f, 0.5f}, {0.0f, 0.0f}, {940.0f, 130.0f}, "", 42.0f);
    saveNotice->SetActive(false);
    ui->SaveNotice = saveNotice;

    ctl->SetActive(true);
    return out;
}

void BuildLevelInterface(eng::Engine& engine) {
    eng::GameObject* canvas = UiCanvas(engine, "Canvas");

    eng::Text* levelText = Label("LevelText", canvas, {0.5f, 1.0f}, {0.0f, -180.0f}, {600.0f, 120.0f}, "", 72.0f);
    eng::Text* trucksLeft = Label("TrucksLeft", canvas, {0.5f, 1.0f}, {0.0f, -282.0f}, {700.0f, 70.0f}, "", 46.0f);
    trucksLeft->gameObject()->AddComponent<TrucksLeftLabel>()->label = trucksLeft;

    // The coin counter, above the panels so the coins of a payout are seen landing.
    RewardParts rewardParts = BuildCoinCounter(engine);

    // The lives banner: the count on a heart and the refill countdown.
    eng::GameObject* banner =
        Picture("HeartLeftBanner", canvas, {0.0f, 0.0f}, {690.0f, 2321.0f}, {300.0f, 100.0f}, "counter_bg")->gameObject();
    Picture("HeartIcon", banner, {0.0f, 0.5f}, {45.0f, 0.0f}, {90.0f, 90.0f}, "heart");
    eng::Text* heartCount = Label("HeartTextCounter", banner, {0.0f, 0.5f}, {45.0f, 0.0f}, {90.0f, 90.0f}, "5", 44.0f);
    eng::Text* countdown = Label("TextCounter", banner, {0.5f, 0.5f}, {40.0f, 0.0f}, {200.0f, 90.0f}, "FULL", 48.0f);
    banner->SetActive(false);

    // Low enough that their badges stay clear of the framed lot.
    eng::Button* tileBtn = MakeButton("TileBtn", canvas, {0.0f, 0.0f}, {300.0f, 170.0f}, {220.0f, 220.0f}, "tiles");
    eng::Button* heliBtn = MakeButton("HelicopterBtn", canvas, {0.0f, 0.0f}, {780.0f, 170.0f}, {220.0f, 220.0f}, "helicopter");
    // Each ability button carries its charge badge and its lock mark (shown while locked).
    eng::GameObject* marks[2][2];
    {
        struct Marks {
            eng::Button* button;
            const char* badge;
            const char* lock;
        };
        int i = 0;
        for (const Marks& m : {Marks{tileBtn, "AbilityHeliTiles", "TilesLock"}, Marks{heliBtn, "AbilityHeliCircle", "HelicopterLock"}}) {
            eng::GameObject* badge = Make(m.badge, m.button->gameObject());
            Rect(badge, {1.0f, 1.0f}, {-20.0f, -20.0f}, {96.0f, 96.0f});
            // A dark disc under the count: white digits on the light button face were lost.
            auto* badgeImg = badge->AddComponent<eng::Image>();
            badgeImg->sprite = "badge";
            badgeImg->raycastTarget = false;
            Label("Count", badge, {0.5f, 0.5f}, {0.0f, 0.0f}, {96.0f, 96.0f}, "1", 56.0f)->bold = true;
            eng::GameObject* lock = Make(m.lock, m.button->gameObject());
            Rect(lock, {0.5f, 0.5f}, {0.0f, 0.0f}, {120.0f, 120.0f});
            auto* lockImg = lock->AddComponent<eng::Image>();
            lockImg->sprite = "lock";
            lockImg->raycastTarget = false;
            lock->SetActive(false);
            marks[i][0] = badge;
            marks[i][1] = lock;
            ++i;
        }
    }

    // The stored level's locks from the first frame: the level start reads the same rule.
    {
        const int index = levelindex::Playable(
            eng::PlayerPrefs::GetInt(std::string(PrefKeys::TotalLevelPlayer), PrefKeys::kDefaultLevel));
        LoadLevel::LockButton(tileBtn, marks[0][0], marks[0][1], rules::ExtraSpotsUnlocked(index));
        LoadLevel::LockButton(heliBtn, marks[1][0], marks[1][1], rules::HelicopterUnlocked(index));
    }

    eng::GameObject* holder = engine.CreateObject("LevelHolder");
    eng::GameObject* loaderObj = engine.CreateObject("LoadLevel");
    loaderObj->SetActive(false);
    auto* loader = loaderObj->AddComponent<LoadLevel>();
    loaderObj->AddComponent<RandomSequence>();
    auto* closer = loaderObj->AddComponent<ClosePopUp>();

    // The lives, loaded before the loader starts and reads them.
    eng::GameObject* livesObj = engine.CreateObject("LifeTimer");
    livesObj->SetActive(false);
    auto* lives = livesObj->AddComponent<LifeTimer>();
    lives->HeartLeftBanner = banner;
    lives->TextCounter = countdown;
    lives->HeartTextCounter = heartCount;

    // Level complete: what was won, next, replay.
    eng::GameObject* complete = Panel("LevelComplete", canvas, "Level Complete");
    eng::Text* wonText = Label("LevelCompleteText", complete, {0.5f, 0.5f}, {0.0f, 260.0f}, {900.0f, 120.0f}, "", 64.0f);
    auto* caption = complete->AddComponent<LevelCompleteCaption>();
    caption->caption = wonText;
    caption->levelLabel = levelText;
    // Replaying gives up this win's coins: the button says so.
    TextButton("ReplayBtn", complete, {0.0f, -850.0f}, {700.0f, 120.0f}, "Play again, no coins",
               [] { Loader().GameoverWithoutInterstitial(); }, 48.0f);

    const std::string kPrice = std::to_string(LoadLevel::kKeepPlayingPrice);
    // Level failed: keep playing for coins, retry.
    eng::GameObject* failed = Panel("LevelFailed", canvas, "Level Failed");
    Label("LevelFailedText", failed, {0.5f, 0.5f}, {0.0f, 240.0f}, {900.0f, 120.0f}, "No waiting spot left", 56.0f);
    eng::Button* keep = TextButton("KeepPlaying", failed, {0.0f, -60.0f}, {760.0f, 170.0f}, "Keep playing - " + kPrice, {}, 56.0f);
    keep->gameObject()->tag = "Panel";
    Picture("KeepPlayingCoin", keep->gameObject(), {1.0f, 0.5f}, {-60.0f, 0.0f}, {80.0f, 80.0f}, "coin");
    eng::GameObject* keepObj = keep->gameObject();
    keep->AddListener([keepObj] { Loader().MakeKeepPlayingWithCoinsBuy(keepObj); });
    TextButton("RetryBtn", failed, {0.0f, -280.0f}, kWide, "Try again", [] { Loader().Gameover(); });

    // No life left (only while the lives gate is on): wait for the refill or watch an ad.
    eng::GameObject* board = nullptr;
    eng::GameObject* livesOver = Popup("LivesOver", canvas, "Out of lives", kBoard, &board);
    Picture("LivesOverHeart", board, {0.5f, 0.5f}, {0.0f, 230.0f}, {200.0f, 200.0f}, "heart");
    Label("LivesOverCaption", board, {0.5f, 0.5f}, {0.0f, 60.0f}, {800.0f, 80.0f}, "Next life in", 52.0f);
    eng::Text* livesOverText = Label("LivesOverText", board, {0.5f, 0.5f}, {0.0f, -40.0f}, {600.0f, 110.0f}, "30:00", 80.0f);
    TextButton("LifeAdBtn", board, {0.0f, -260.0f}, kWide, "Watch a video: +1 life",
               [] { Lives().CallForIncreaseHeart(); }, 50.0f);
    lives->LivesOverText = livesOverText;
    lives->NoMoreLivesPopup = livesOver;

    // The unlock popups at levels 5, 10 and 19 (indices 4, 9, 18): what the player gets next.
    const std::string kNews[3][2] = {
        {"Coming up: extra spots", "From level 12 you can open three more waiting spots when the queue is tight."},
        {"Coming up: helicopter", "From level 16 a helicopter lifts a car of the truck's colour straight onto the truck."},
        {"Never stuck", "A full queue is not the end: keep playing for " + kPrice + " coins opens three more spots."},
    };
    for (int i = 0; i < 3; ++i) {
        std::string name = "UnlockPopUp_" + std::to_string(i + 1);
        eng::GameObject* p = Popup(name, canvas, kNews[i][0], kBoard, &board);
        static const char* const kPictures[3] = {"tiles", "helicopter", "coin"};
        Picture(name + "Picture", board, {0.5f, 0.5f}, {0.0f, 250.0f}, {220.0f, 220.0f}, kPictures[i]);
        Label(name + "Text", board, {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 260.0f}, kNews[i][1], 52.0f);
        CloseButton(name + "Close", board, {0.0f, -320.0f}, kWide, "Got it", [closer, p] { closer->Close_PopUp(p); });
        loader->AllPopUps[static_cast<std::size_t>(i)] = p;
    }
    // First-time tutorials of the two abilities.
    eng::GameObject* tutorials[2];
    static const char* const kTutor[2][3] = {
        {"TilesTutorial", "Extra spots", "Tap the spots button to open three more waiting spots for this level."},
        {"HelicopterTutorial", "Helicopter", "Tap the helicopter, then a car of the truck's colour: it is lifted straight onto the truck."},
    };
    for (int i = 0; i < 2; ++i) {
        eng::GameObject* p = Popup(kTutor[i][0], canvas, kTutor[i][1], kBoard, &board);
        Picture(std::string(kTutor[i][0]) + "Picture", board, {0.5f, 0.5f}, {0.0f, 250.0f}, {220.0f, 220.0f},
                i == 0 ? "tiles" : "helicopter");
        Label(std::string(kTutor[i][0]) + "Text", board, {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 260.0f}, kTutor[i][2], 52.0f);
        CloseButton(std::string(kTutor[i][0]) + "Close", board, {0.0f, -320.0f}, kWide, "Got it", [closer, p] { closer->Close_PopUp(p); });
        tutorials[i] = p;
    }

    // First-time popups of the lot's variants, in the style of the tutorials above.
    static const char* const kVariants[3][4] = {
        {"VipPopUp", "Crown trucks", "viptruck",
         "A crown truck keeps a place for its crown car: other cars of its colour wait until the crown car is on."},
        {"MysteryPopUp", "Mystery cars", "mystery",
         "A car under a question mark shows its colour once one of its sides is free."},
        {"BoothPopUp", "Booths", "booth",
         "A booth sends out its next car each time the way in front of it is clear."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = kVariants[i][0];
        eng::GameObject* p = Popup(name, canvas, kVariants[i][1], kBoard, &board);
        Picture(name + "Picture", board, {0.5f, 0.5f}, {0.0f, 250.0f}, {260.0f, 220.0f}, kVariants[i][2]);
        Label(name + "Text", board, {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 260.0f}, kVariants[i][3], 52.0f);
        CloseButton(name + "Close", board, {0.0f, -320.0f}, kWide, "Got it", [closer, p] { closer->Close_PopUp(p); });
        loader->VariantPopUps[i] = p;
    }

    // Not enough coins for keep playing.
    // Not enough coins for keep playing: a card of its own over the failed panel, below
    // that panel's title, so the player still reads which panel it answers.
    eng::GameObject* poor = Popup("NotEnoughCoins", canvas, "Not enough coins", {920.0f, 700.0f}, &board);
    board->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, -140.0f}, {920.0f, 700.0f});
    Label("NotEnoughCoinsText", board, {0.5f, 0.5f}, {0.0f, 40.0f}, {800.0f, 160.0f}, "Keep playing costs " + kPrice + " coins.", 52.0f);

    BuildRewardInterface(engine, canvas, complete, rewardParts, tileBtn, heliBtn);

    BuildCommonPopups(engine, canvas, true);
    UiControl* ui = UiControl::instance;
    ui->NotEnoughCoins = poor;
    CloseButton("NotEnoughCoinsOkBtn", board, {0.0f, -180.0f}, kWide, "OK", [ui] { ui->NotEnoughCoinsClosePopUp(); });

    // The loading overlay, over everything.
    eng::GameObject* fake = Make("FakeLoading", canvas);
    fake->SetActive(false);  // switching it on is what starts the reload
    fake->tag = "Panel";
    fake->AddComponent<eng::RectTransform>()->Stretch();
    auto* fakeShade = fake->AddComponent<eng::Image>();
    fakeShade->sprite = "shade";
    fakeShade->color = eng::Color{0.08f, 0.12f, 0.2f, 1.0f};
    Label("FakeLoadingText", fake, {0.5f, 0.5f}, {0.0f, 120.0f}, {800.0f, 120.0f}, "Loading...", 72.0f);
    Spinner(fake, {0.0f, 320.0f});
    auto* fakeLoading = fake->AddComponent<FakeLoading>();
    fakeLoading->bar = Bar("FakeLoadingBar", fake, {0.0f, -60.0f}, {800.0f, 60.0f});

    Make("ShowFPS")->AddComponent<ShowFPS>();

    auto* safe = Make("AdSafeArea")->AddComponent<AdSafeArea>();
    for (eng::GameObject* g : {banner, engine.Find("CoinCounter"), engine.Find("SettingsBtn")}) safe->Add(g, true);
    safe->Yield(levelText);
    safe->Yield(trucksLeft);
    safe->Add(tileBtn->gameObject(), false);
    safe->Add(heliBtn->gameObject(), false);

    loader->LevelHolder = holder;
    loader->Level_Text = levelText;
    loader->LevelComplete = complete;
    loader->LevelFailed = failed;
    loader->KeepPlaying = keepObj;
    loader->LivesOver = livesOver;
    loader->FakeLoading = fake;
    ui->ReloadOverlay = fake;
    loader->TilesTutorial = tutorials[0];
    loader->HelicopterTutorial = tutorials[1];
    loader->TileBtn = tileBtn;
    loader->HelicopterBtn = heliBtn;
    loader->AbilityHeliTiles = marks[0][0];
    loader->TilesLock = marks[0][1];
    loader->AbilityHeliCircle = marks[1][0];
    loader->HelicopterLock = marks[1][1];
    livesObj->SetActive(true);
    loaderObj->SetActive(true);
}

}  // namespace scenes
