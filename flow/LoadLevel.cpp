#include "flow/LoadLevel.h"

#include <cstdio>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "flow/PlayableLevel.h"
#include "flow/LifeTimer.h"
#include "gameplay/CarSpawner.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/RandomCarCheck.h"
#include "gameplay/VipTruckScript.h"
#include "level/rules/Rules.h"
#include "ui/UiControl.h"
#include "ui/sound_controller.h"

eng::SceneInstance<LoadLevel> LoadLevel::instance;
eng::SceneInstance<LoadLevel>& LoadLevel::Instance = LoadLevel::instance;

namespace {

std::string Key(std::string_view k) { return std::string(k); }
}  // namespace

std::string LoadLevel::TemplatePathFor(int levelIndex) {
    char number[16];
    // Pads to two digits but does not cut: index 0 gives Level_01, index 9 Level_10 and index 99
    // Level_100.
    std::snprintf(number, sizeof number, "%02d", levelIndex + 1);
    return std::string("AllLevelPrefeb/Level_") + number;
}

void LoadLevel::Awake() {
    RunningLevel::Get().Open(this, [this](LevelOutcome outcome) { ShowOutcome(outcome); });
    instance = this;
    eng::Time::setTimeScale(1.0f);
    // First start: the switches and locks a fresh install begins with.
    eng::Engine::Current().prefs().Change([](eng::PrefEdit& e) {
        if (!e.HasKey(Key(PrefKeys::UnlimitedHeart))) e.SetString(Key(PrefKeys::UnlimitedHeart), Key(PrefKeys::kUnlocked));
        if (!e.HasKey(Key(PrefKeys::LevelTesting))) {
            e.SetString(Key(PrefKeys::LevelTesting), Key(PrefKeys::kLocked));
            e.SetInt(Key(PrefKeys::TotalLevelPlayerText), 0);
        }
        for (auto k : {PrefKeys::Ability_01, PrefKeys::Ability_02, PrefKeys::Ability_03})
            if (!e.HasKey(Key(k))) e.SetString(Key(k), Key(PrefKeys::kLocked));
    });
}

void LoadLevel::Start() {
    using eng::PlayerPrefs;
    RunningLevel& running = RunningLevel::Get();
    running.SetKeptPlaying(false);
    const bool livesGate = PlayerPrefs::GetString(Key(PrefKeys::UnlimitedHeart)) == PrefKeys::kLocked;
    TL_EXPECTS(LifeTimer::instance, "the level scene has its lives");
    LifeTimer* lives = LifeTimer::instance;
    replayIndex_ = PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayer), PrefKeys::kDefaultLevel);
    replayText_ = PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayerText), 0);

    if (livesGate && lives->Heart <= 0) {
        // No life left: the lives-over popup instead of a level.
        running.SetPopupUp(true);
        eng::Time::setTimeScale(1.0f);
        if (LivesOver) LivesOver->SetActive(true);
    } else {
        if (!livesGate && lives->HeartLeftBanner) lives->HeartLeftBanner->SetActive(true);
        eng::Time::setTimeScale(1.0f);
        std::string clampWarning;
        running.SetLevelPlayed(levelindex::Playable(
            PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayer), PrefKeys::kDefaultLevel), &clampWarning));
        if (!clampWarning.empty()) {
            eng::Debug::LogWarning(clampWarning);
            TL_EXPECTS(UiControl::instance, "the scene has its UiControl");
            UiControl::instance->ShowSaveNotice("The saved level was not found: playing Level " +
                                                    std::to_string(LevelPlayed() + 1) + " instead");
        }

        // The label: the fixed sequence shows the index + 1; the looping phase counts on.
        std::string label;
        if (PlayerPrefs::GetString(Key(PrefKeys::LevelTesting)) == PrefKeys::kLocked) {
            PlayerPrefs::SetInt(Key(PrefKeys::TotalLevelPlayerText), LevelPlayed());
            replayText_ = LevelPlayed();
            label = "Level " + std::to_string(levelindex::NextOf(PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayerText))));
        } else {
            int shown = 0;
            eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
                shown = levelindex::NextOf(e.GetInt(Key(PrefKeys::TotalLevelPlayerText)));
                e.SetInt(Key(PrefKeys::TotalLevelPlayerText), shown);
            });
            label = "Level " + std::to_string(livesGate ? levelindex::NextOf(shown) : shown);
        }
        if (Level_Text) Level_Text->text = label;
        levelScheduled_ = true;
        Invoke("LevelInvokedCall", 0.05, [this] { LevelInvokedCall(); });

        // A feature the player meets for the first time gets its popup, once.
        static const std::string_view kAbilities[3] = {PrefKeys::Ability_01, PrefKeys::Ability_02, PrefKeys::Ability_03};
        static const int kAt[3] = {4, 9, 18};
        for (int i = 0; i < 3; ++i) {
            if (LevelPlayed() != kAt[i] || PlayerPrefs::GetString(Key(kAbilities[i])) != PrefKeys::kLocked) continue;
            if (AllPopUps[static_cast<std::size_t>(i)]) AllPopUps[static_cast<std::size_t>(i)]->SetActive(true);
            PlayerPrefs::SetString(Key(kAbilities[i]), Key(PrefKeys::kUnlocked));
        }
    }

    // First-time tutorials of the two abilities.
    struct Tutorial {
        int at;
        std::string_view key;
        eng::GameObject* panel;
    };
    for (const Tutorial& t : {Tutorial{11, PrefKeys::TilesDone, TilesTutorial}, Tutorial{15, PrefKeys::HeliDone, HelicopterTutorial}}) {
        bool show = LevelPlayed() == t.at && PlayerPrefs::GetInt(Key(t.key), 0) != 1;
        if (t.panel) t.panel->SetActive(show);
        if (show) PlayerPrefs::SetInt(Key(t.key), 1);
    }

    // The abilities open from the twelfth and the sixteenth level on.
    LockButton(TileBtn, AbilityHeliTiles, TilesLock, rules::ExtraSpotsUnlocked(LevelPlayed()));
    LockButton(HelicopterBtn, AbilityHeliCircle, HelicopterLock, rules::HelicopterUnlocked(LevelPlayed()));

    // The services come up with the first scene; a level scene started on its own plays
    // without them rather than making bare ones.
    if (FirebaseManager* analytics = FirebaseManager::Registered())
        analytics->LogFirebaseEvent("GP_", "LevelStart_", LevelPlayed());
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(5);
}

void LoadLevel::LockButton(eng::Button* button, eng::GameObject* badge, eng::GameObject* lock, bool unlocked) {
    if (!button) return;
    button->interactable = unlocked;
    if (badge) badge->SetActive(unlocked);
    if (lock) lock->SetActive(!unlocked);
    // A locked button shows its picture faded, at once.
    if (!button->transform().children().empty())
        if (auto* img = button->transform().children().front()->gameObject()->GetComponent<eng::Image>())
            img->color.a = unlocked ? 1.0f : 0.5f;
}

void LoadLevel::LevelInvokedCall() {
    buildError_.clear();
    std::string path = TemplatePathFor(LevelPlayed());
    auto asset = eng::Resources::LoadText(path);
    if (!asset) {
        // A level that cannot be read is not built; the scene stays up without it.
        buildError_ = "level " + path + " cannot be loaded: " + asset.error();
        eng::Debug::LogError(buildError_);
        return;
    }
    level::LevelParseResult parsed = level::ParseLevel(asset->text, asset->file);
    if (!parsed.level) {
        buildError_ = "level " + path + " is refused:\n" + parsed.Describe(asset->file);
        eng::Debug::LogError(buildError_);
        return;
    }
    const LevelFactory build = BuildLevel.value();  // a copy: building may set it up again
    if (!build) {
        buildError_ = "level " + path + " cannot be built: no level scene set up the builder";
        eng::Debug::LogError(buildError_);
        return;
    }
    levelObject_ = build(*parsed.level, LevelHolder);
    ShowVariantPopUps();
}

void LoadLevel::ShowVariantPopUps() {
    using eng::PlayerPrefs;
    if (!levelObject_) return;
    eng::Engine& e = eng::Engine::Current();
    // The levels where the ladder brings each variant in (levels 3, 10 and 19), as the
    // feature popups are tied to theirs; a popup explains only what the lot really holds.
    static const int kFirstAt[3] = {2, 9, 18};
    const bool has[3] = {!e.FindObjectsOfType<VipTruckScript>(true).empty(), !e.FindObjectsOfType<RandomCarCheck>(true).empty(),
                         !e.FindObjectsOfType<CarSpawner>(true).empty()};
    static const std::string_view kDone[3] = {PrefKeys::VipDone, PrefKeys::MysteryDone, PrefKeys::BoothDone};
    for (std::size_t i = 0; i < 3; ++i) {
        if (LevelPlayed() != kFirstAt[i] || !has[i] || !VariantPopUps[i] || PlayerPrefs::GetInt(Key(kDone[i]), 0) == 1)
            continue;
        VariantPopUps[i]->SetActive(true);
        PlayerPrefs::SetInt(Key(kDone[i]), 1);
    }
}

eng::Routine LoadLevel::ReloadAfter(bool reduceTime) {
    co_await eng::WaitForSeconds{0.1};
    TL_EXPECTS(LifeTimer::instance, "the level scene has its lives");
    LifeTimer* lives = LifeTimer::instance;
    if (reduceTime) lives->ReduceTime();
    lives->QuitAndReload();
}

void LoadLevel::Gameover() {
    eng::Time::setTimeScale(1.0f);
    StartCoroutine(ReloadAfter(true));
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

void LoadLevel::GameoverWithoutInterstitial() {
    // The level just won, again: the saved index and number are put back as this level
    // found them. Stepping the index back one would miss after the last level, whose win
    // stores the start of the loop, and would step back twice on a second press.
    eng::Engine::Current().prefs().Change([this](eng::PrefEdit& e) {
        e.SetInt(Key(PrefKeys::TotalLevelPlayer), replayIndex_);
        e.SetInt(Key(PrefKeys::TotalLevelPlayerText), replayText_);
    });
    eng::Time::setTimeScale(1.0f);
    StartCoroutine(ReloadAfter(false));
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

void LoadLevel::PlayAgain() {
    TL_EXPECTS(LifeTimer::instance, "the level scene has its lives");
    LifeTimer::instance->QuitAndReload();
}

void LoadLevel::ShowOutcome(LevelOutcome outcome) {
    if (outcome == LevelOutcome::Won) {
        if (LevelComplete) LevelComplete->SetActive(true);
        Invoke("PauseGame", 1.5, [this] { PauseGame(); });
        return;
    }
    if (LevelFailed) LevelFailed->SetActive(true);
    // With the extra spots open already, buying them again would change nothing.
    if (QueueHandling* queue = QueueHandling::instance;
        queue && queue->TotalSpacesForCarWaiting == rules::QueueCapacity(true) && KeepPlaying)
        KeepPlaying->SetActive(false);
}

void LoadLevel::PauseGame() {
    // A payout started (or a claim tapped) before this pause came: pausing now would stop
    // the payout's way on to the next level for good.
    // The lane's rules also play without the reward panels, with no payout to wait for.
    if (CoinAnimation* coins = CoinAnimation::Instance; coins && coins->payoutUnderway()) {
        eng::Debug::Log("Not pausing: the level's reward is under way");
        return;
    }
    if (LevelComplete) LevelComplete->SetActive(true);
    eng::Debug::Log("Pausing Game");
    eng::Time::setTimeScale(0.0f);
}

eng::Routine LoadLevel::StopShowingPopUp() { co_await eng::WaitForSecondsRealtime{0.5}; }

void LoadLevel::MakeKeepPlayingWithCoinsBuy(eng::GameObject* popup) {
    // Paid from the balance as stored now, in the same step as it is checked: a balance
    // another copy of the game spent meanwhile is not spent twice.
    const std::optional<int> left = savedcount::Update(PrefKeys::TotalCoinsCounter, 0, [](int coins) {
        return coins >= kKeepPlayingPrice ? std::optional<int>(coins - kKeepPlayingPrice) : std::nullopt;
    });
    if (left) {
        eng::Time::setTimeScale(1.0f);
        RunningLevel::Get().SetKeptPlaying(true);
        RunningLevel::Get().SetOutcome(LevelOutcome::Playing);
        if (popup) popup->SetActive(false);
        if (LevelFailed) LevelFailed->SetActive(false);
        StartCoroutine("StopShowingPopUp", StopShowingPopUp());
        TL_EXPECTS(CoinAnimation::Instance, "the level scene has its coin counter");
        CoinAnimation::Instance->ShowBalance();
        TL_EXPECTS(QueueHandling::instance, "the level scene has its queue");
        QueueHandling::instance->MakeOtherQueueSpotAvailable2();
    } else {
        // The reason comes as its own card over the failed panel, which keeps its offer and
        // its retry: closing the card puts the player back where the choice was made.
        TL_EXPECTS(UiControl::instance, "the scene has its UiControl");
        if (UiControl::instance->NotEnoughCoins) UiControl::instance->NotEnoughCoins->SetActive(true);
    }
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

namespace {
// Steps the level index as stored now; whether it moved.
bool StepLevel(int by, bool (*allowed)(int)) {
    bool moved = false;
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        const int index = e.GetInt(Key(PrefKeys::TotalLevelPlayer), 0);
        if (!allowed(index)) return;
        e.SetInt(Key(PrefKeys::TotalLevelPlayer), index + by);
        moved = true;
    });
    return moved;
}
}  // namespace

void LoadLevel::LoadNextLevel() {
    if (StepLevel(1, [](int index) { return index < levelindex::kLastIndex; })) PlayAgain();
}

void LoadLevel::LoadPreviousLevel() {
    if (StepLevel(-1, [](int index) { return index != 0; })) PlayAgain();
}

void LoadLevel::OnDestroy() {
    if (instance == this) instance = nullptr;
    RunningLevel::Get().Close(this);
}
