#include "flow/LifeTimer.h"

#include <algorithm>

#include "core/DateText.h"
#include "core/PrefKeys.h"
#include "core/SavedCount.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "gameplay/Truck_lock_system.h"
#include "ui/UiControl.h"
#include "ui/sound_controller.h"

eng::SceneInstance<LifeTimer> LifeTimer::instance;

namespace {
std::string Key(std::string_view k) { return std::string(k); }

void Show(eng::Text* t, const std::string& s) {
    if (t) t->text = s;
}
void ShowObject(eng::Text* t) {
    if (t) t->gameObject()->SetActive(true);
}
}  // namespace

std::string LifeTimer::CountdownText(int left) {
    left = std::max(left, 0);
    int m = left / 60, s = left % 60;
    return std::string(left < 600 ? "0" : "") + std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void LifeTimer::Awake() {
    instance = this;
    // A watched ad's life reloads the level, so it comes once the ad has gone.
    Truck_lock_system::Register(RewardKind::ExtraLives, this, {{}, [this] { IncreaseHeart(); }});
    StartTimer();
}

void LifeTimer::Start() {
    // Fewer than five lives: the refill is under way, so its countdown runs and shows
    // from the start; a label that said "FULL" while lives are missing, and a popup
    // waiting for a life that no clock brings, would leave a player with nothing to do.
    if (Heart < kFullHearts) RestartCountdown();
    ShowLives();
}

void LifeTimer::Update() {
    // Developer key: start the countdown as a lost level would.
    if (eng::Input::GetKeyDown('m')) ReduceTime();
}

void LifeTimer::OnDestroy() {
    if (instance == this) instance = nullptr;
    Truck_lock_system::Unregister(RewardKind::ExtraLives, this);
}

void LifeTimer::StartTimer() {
    bool unreadable = false;
    // One step: the lives read, the time away credited, and the credit stored with the
    // moment of leaving cleared. A session that then ends without leaving through the
    // overlay (the app closed, the menu) keeps the credit, and a kill in between leaves
    // either the old lives with their moment or the credited ones without it.
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        counter = e.GetInt(Key(PrefKeys::counter), PrefKeys::kDefaultCounter);
        // A countdown beyond one interval or at nothing is not one this game wrote.
        if (counter > kRefillSeconds) counter = kRefillSeconds;
        const std::string d = e.GetString(Key(PrefKeys::dateQuit), "");
        Heart = e.GetInt(Key(PrefKeys::TotalHeart), PrefKeys::kDefaultHearts);
        e.SetInt(Key(PrefKeys::TotalHeart), Heart);
        // Fewer than none is a save this game did not write: none.
        if (Heart < 0) Heart = 0;
        if (Heart > kFullHearts - 1 || d.empty()) return;

        std::optional<std::int64_t> quit = datetext::Parse(d);
        if (!quit) {
            unreadable = true;
            eng::Debug::LogWarning("lives: the stored time of leaving \"" + d +
                                   "\" is not a date and time; nothing is credited for the time away");
        } else if (std::int64_t now = eng::Application::LocalNow(); now > *quit) {
            std::int64_t away = now - *quit;
            std::int64_t left = static_cast<std::int64_t>(counter) - away;
            if (left <= 0) {
                // The running interval ended `over` seconds ago; each further 1800 s
                // brought one more life, and the interval under way has the rest of
                // its 1800 s to go.
                std::int64_t over = -left;
                std::int64_t more = over / kRefillSeconds;
                std::int64_t hearts = static_cast<std::int64_t>(Heart) + 1 + more;
                Heart = static_cast<int>(std::min<std::int64_t>(hearts, kFullHearts));
                counter = static_cast<int>(kRefillSeconds - over % kRefillSeconds);
            } else {
                counter = static_cast<int>(left);
            }
        }
        e.SetInt(Key(PrefKeys::TotalHeart), Heart);
        e.SetInt(Key(PrefKeys::counter), counter);
        e.SetString(Key(PrefKeys::dateQuit), "");
    });
    if (unreadable) {
        TL_EXPECTS(UiControl::instance, "the scene has its UiControl");
        UiControl::instance->ShowSaveNotice("The time you left could not be read: no lives were refilled for it");
    }
    if (Heart >= kFullHearts) Heart = kFullHearts;
    if (counter <= 0) counter = kRefillSeconds;
    ShowObject(TextCounter);
    ShowLives();
}

void LifeTimer::ShowLives() {
    std::string t = Heart >= kFullHearts ? "FULL" : CountdownText(counter);
    Show(TextCounter, t);
    Show(LivesOverText, CountdownText(counter));
    Show(HeartTextCounter, std::to_string(Heart));
}

void LifeTimer::RestartCountdown() {
    StopCoroutine("_counter");
    counting_ = false;
    if (!gameObject()->activeInHierarchy()) return;
    StartCoroutine("_counter", _counter());
}

eng::Routine LifeTimer::_counter() {
    using eng::PlayerPrefs;
    counting_ = true;
    for (;;) {
        // Never below nothing: a countdown that starts at 0 ends in this step.
        counter = std::max(counter - 1, 0);
        minutes = counter / 60;
        seconds_ = counter % 60;
        std::string t = CountdownText(counter);
        Show(TextCounter, t);
        Show(LivesOverText, t);
        Show(HeartTextCounter, std::to_string(Heart));
        if (counter == 0) {
            if (Heart >= kFullHearts - 1) {
                Heart = kFullHearts;
                PlayerPrefs::SetInt(Key(PrefKeys::TotalHeart), kFullHearts);
                Show(HeartTextCounter, std::to_string(Heart));
                Show(TextCounter, "FULL");
                counting_ = false;
                co_return;
            }
            counter = kRefillSeconds;
            // The new interval and the life it brings, in one step; the life is added to
            // the lives stored, which hold those credited for the time away.
            eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
                e.SetInt(Key(PrefKeys::counter), kRefillSeconds);
                Heart = savedcount::Add(e, PrefKeys::TotalHeart, 1, 0);
            });
            Show(HeartTextCounter, std::to_string(Heart));
            if (NoMoreLivesPopup && NoMoreLivesPopup->activeSelf()) {
                TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
                counting_ = false;
                LoadLevel::instance->PlayAgain();
                co_return;
            }
        }
        co_await eng::WaitForSecondsRealtime{1.0};
    }
}

void LifeTimer::ReduceTime() {
    if (Heart >= kFullHearts) {
        // No life is taken, so with every life in hand there is nothing to refill: a
        // countdown here would promise a life the player already has.
        StopCoroutine("_counter");
        counting_ = false;
        ShowObject(TextCounter);
        ShowLives();
    } else if (Heart >= 1) {
        ShowObject(TextCounter);
        RestartCountdown();
    }
}

void LifeTimer::IncreaseHeart() {
    // The granted life is added to the lives stored (they hold any credited for the time
    // away). The level is reloaded: the countdown and the moment go with the lives, as on
    // every departure, or the next scene would restart the countdown from an older value.
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        Heart = savedcount::Add(e, PrefKeys::TotalHeart, 1, 0);
        SaveDeparture(e);
    });
    ShowObject(TextCounter);
    RestartCountdown();
    if (NoMoreLivesPopup) NoMoreLivesPopup->SetActive(false);
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    if (LoadLevel::instance->FakeLoading) LoadLevel::instance->FakeLoading->SetActive(true);
}

void LifeTimer::CallForIncreaseHeart() {
    // The reward for a watched ad is one life ("ExtraLives"). The scene's reward dispatcher
    // pays it, as it pays every rewarded ad; nothing here listens for the reward, so one ad
    // is one life. With no rewarded ad to show, the dispatcher gives the player the short
    // notice instead.
    TL_EXPECTS(Truck_lock_system::instance, "the level scene has its reward dispatcher");
    if (!Truck_lock_system::instance->OfferRewardedAd("ExtraLives")) eng::Debug::Log("Rewardedadnot");
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(0);
}

void LifeTimer::SaveDeparture(eng::PrefEdit& e) const {
    e.SetString(Key(PrefKeys::dateQuit), datetext::Format(eng::Application::LocalNow()));
    e.SetInt(Key(PrefKeys::counter), counter);
    // Never fewer lives than are stored: nothing takes a life away, and another copy of
    // the game on the same save may have been granted one meanwhile.
    e.SetInt(Key(PrefKeys::TotalHeart), std::max(Heart, e.GetInt(Key(PrefKeys::TotalHeart), Heart)));
}

void LifeTimer::QuitAndReload() {
    // The moment, the countdown and the lives in one step: a kill between them would pair
    // the new moment with the old lives, and credit the same time twice.
    eng::Engine::Current().prefs().Change([this](eng::PrefEdit& e) { SaveDeparture(e); });
    TL_EXPECTS(LoadLevel::instance, "the level scene has its loader");
    if (LoadLevel::instance->FakeLoading) LoadLevel::instance->FakeLoading->SetActive(true);
}
