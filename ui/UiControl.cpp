/*
 * Turns button presses and the Escape key into popups, pauses, sounds and scene changes. Pausing
 * popups set the time scale to 0 and their closing handlers set it back to 1, while the static
 * Gameplay_Pause tells On_off_script, through a callback installed in Awake, to ignore taps. Play
 * goes through the loading scene, which finds its target in LoadingScreen::loadlevelindex. Short
 * notices hide themselves with coroutines, and the exit question remembers the time scale it
 * found.
 */
#include "ui/UiControl.h"

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Contract.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "ui/LoadingScreen.h"
#include "ui/On_off_script.h"
#include "ui/sound_controller.h"

eng::SceneInstance<UiControl> UiControl::instance;
eng::EngineLocal<bool> UiControl::Gameplay_Pause;

namespace {
constexpr int kLoadingScene = 5;
constexpr int kSceneAfterPlay = 3;

std::string Key(std::string_view k) { return std::string(k); }

void Log(const char* prefix, const char* word) {
    // A scene started on its own, without the first scene's services, logs no events.
    if (FirebaseManager* a = FirebaseManager::Registered()) a->LogFirebaseEvent(prefix, word, -1);
}

void SetActive(eng::GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
}  // namespace

void UiControl::Awake() {
    instance = this;
    // The callback captures nothing and reads only the static flag, so it does not depend on this
    // controller staying alive.
    On_off_script::GameplayPaused = [] { return UiControl::Gameplay_Pause.value(); };
}

// If another controller has already taken over instance, the comparison keeps this one from
// clearing it.
void UiControl::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Precondition for every handler that plays a sound: the scene's sound_controller must already
// have set its instance.
void UiControl::Sound(int n) {
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(n);
}

void UiControl::Start() {
    using eng::PlayerPrefs;
    if (!PlayerPrefs::HasKey(Key(PrefKeys::music))) PlayerPrefs::SetString(Key(PrefKeys::music), "on");
    if (!PlayerPrefs::HasKey(Key(PrefKeys::sound))) PlayerPrefs::SetString(Key(PrefKeys::sound), "on");
    // The policy opens by itself only where StartBtn_OffOn is already set when Start runs. The key
    // is stored on showing, not on acceptance, so the popup does not open by itself again even if
    // the player leaves without answering.
    if (StartBtn_OffOn && !PlayerPrefs::HasKey(Key(PrefKeys::FirstTime))) {
        SetActive(Privacy_Policy, true);
        PlayerPrefs::SetInt(Key(PrefKeys::FirstTime), 1);
    }
}

void UiControl::Update() {
    if (eng::Input::GetKeyDown(eng::KeyEscape)) BackPressed();
}

void UiControl::PlayButton() {
    StartBtn_OffOn = true;
    Sound(play_no);
    if (Play_Btn)
        if (auto* anim = Play_Btn->GetComponent<eng::Animator>()) anim->setEnabled(false);
    StartCoroutine(PlayRoutine());
    LoadingScreen::stop_ads_at_play = true;
}

eng::Routine UiControl::PlayRoutine() {
    // The button looks pressed through the wait before the loading screen: without it
    // the second between the press and the load showed nothing.
    const double until = eng::Engine::Current().time().time + 1.0;
    while (eng::Engine::Current().time().time < until) {
        if (Play_Btn) Play_Btn->lastPressedFrame = eng::Engine::Current().time().frameCount;
        co_await eng::NextFrame{};
    }
    LoadingScreen::stop_ads_at_play = true;
    eng::SceneManager::LoadScene(kLoadingScene);
    // Setting the index after the request is early enough: LoadingScreen reads it only when its
    // bar is full, many frames later.
    LoadingScreen::loadlevelindex = kSceneAfterPlay;
}

void UiControl::OnChkButton() {
    Sound(Song_no);
    eng::SceneManager::LoadScene(kLoadingScene);
    LoadingScreen::loadlevelindex = kSceneAfterPlay;
}

void UiControl::Setting_Button() {
    Gameplay_Pause = true;
    eng::Time::setTimeScale(0.0f);
    SetActive(Setting_PopUp, true);
}

void UiControl::PrivacyPolicy() {
    StartBtn_OffOn = true;
    Sound(Song_no);
    SetActive(Privacy_Policy, true);
    Log("GP_", "Privacy_Click_");
}

void UiControl::OkPrivacy() {
    StartBtn_OffOn = true;
    if (!eng::PlayerPrefs::HasKey(Key(PrefKeys::FirstTime_privacy))) eng::PlayerPrefs::SetInt(Key(PrefKeys::FirstTime_privacy), 1);
    SetActive(Privacy_Policy, false);
    Sound(Song_no);
}

void UiControl::OnUserClickAccept() {
    SetActive(Privacy_Policy, false);
    eng::Time::setTimeScale(1.0f);
    Sound(0);
}

void UiControl::OnUserClickCancel() { OnUserClickAccept(); }

void UiControl::OnUserClickPrivacyPolicy() {
    Log("MM_", "Privacy_Click_");
    eng::Application::OpenURL(PrivacyPolicyUrl);
    Sound(0);
}

// Swaps the settings popup for the rating one and keeps the game paused; Cancel_Button ends that
// pause.
void UiControl::RateUs_btn() {
    Gameplay_Pause = true;
    eng::Time::setTimeScale(0.0f);
    SetActive(Rate_PopUp, true);
    SetActive(Setting_PopUp, false);
    Sound(Song_no);
}

void UiControl::RateUs(eng::GameObject* star) {
    if (star) {
        const std::string& n = star->name;
        // The length test comes first so that n[4] exists. "Star3" gives 3, and a name that does
        // not fit, like a null star, leaves the earlier rating in place and just redraws it.
        if (n.size() == 5 && n.compare(0, 4, "Star") == 0 && n[4] >= '1' && n[4] <= '5') TotalStars = n[4] - '0';
    }
    // On the real clock: the stars answer while the game is paused.
    for (eng::Image* img : AllStars) {
        if (!img) continue;
        img->sprite = SilverStar;
        eng::Tween::scale(img->gameObject(), {1.0f, 1.0f, 0.0f}, 0.1f).setIgnoreTimeScale(true);
    }
    for (int i = 0; i < TotalStars && i < static_cast<int>(AllStars.size()); ++i) {
        eng::Image* img = AllStars[static_cast<std::size_t>(i)];
        if (!img) continue;
        img->sprite = GoldenStar;
        eng::Tween::scale(img->gameObject(), {1.05f, 1.05f, 0.0f}, 0.1f).setIgnoreTimeScale(true);
    }
    StartBtn_OffOn = true;
    Sound(Song_no);
}

void UiControl::OnRateUsClicked() {
    // A chosen star is thanked for, whichever way the rating goes on.
    if (TotalStars > 0 && RateThanks) {
        RateThanks->SetActive(true);
        // Without the stop, a second submit 1 s after the first would lose its thanks after 0.5 s,
        // when the first timer ran out. Both calls must use the same name for the stop to find the
        // routine.
        StopCoroutine("HideThanks");
        StartCoroutine("HideThanks", HideThanks());
    }
    // Fewer than four stars, none included, ends the rating as a cancel does. Four or five open
    // the store page and leave the popup and the pause as they are.
    if (TotalStars < 4) {
        Cancel_Button();
        if (stbtn) stbtn->interactable = true;
        return;
    }
    Log("MM_", "RateUs_Click_");
    eng::Application::OpenURL(StoreUrl);
    if (stbtn) stbtn->interactable = true;
    Log("GP_", "RateUs_Click_");
}

void UiControl::Cancel_Button() {
    if (stbtn) stbtn->interactable = true;
    Gameplay_Pause = false;
    eng::Time::setTimeScale(1.0f);
    Sound(Song_no);
    if (!ItsMainMenu_OrGamePlay) SetActive(Rate_PopUp, false);
}

void UiControl::GeneralPopUpOpen(eng::GameObject* popup) {
    SetActive(popup, true);
    eng::Time::setTimeScale(0.0f);
    Sound(0);
}

// Also clears Gameplay_Pause, which GeneralPopUpOpen does not set, so it can close popups opened
// by Setting_Button or RateUs_btn as well.
void UiControl::GeneralPopUpClose(eng::GameObject* popup) {
    SetActive(popup, false);
    Sound(0);
    eng::Time::setTimeScale(1.0f);
    Gameplay_Pause = false;
    if (stbtn) stbtn->interactable = true;
}

void UiControl::NotEnoughCoinsClosePopUp() {
    SetActive(NotEnoughCoins, false);
    Sound(0);
}

void UiControl::NoRewardedAdAvailable() {
    SetActive(NoRewardedAdPopUp, true);
    StartCoroutine(HideNotice());
}

eng::Routine UiControl::HideNotice() {
    // Waits on the real clock, since a wait in game time would not end while the time scale is 0.
    co_await eng::WaitForSecondsRealtime{1.0};
    SetActive(NoRewardedAdPopUp, false);
}

void UiControl::ShowSaveNotice(const std::string& text) {
    if (!SaveNotice) return;
    if (SaveNoticeText) SaveNoticeText->text = text;
    SaveNotice->SetActive(true);
    // A later notice gets its own full time.
    StopCoroutine("HideSaveNotice");
    StartCoroutine("HideSaveNotice", HideSaveNotice());
}

eng::Routine UiControl::HideThanks() {
    co_await eng::WaitForSecondsRealtime{kThanksSeconds};
    SetActive(RateThanks, false);
}

eng::Routine UiControl::HideSaveNotice() {
    co_await eng::WaitForSecondsRealtime{kSaveNoticeSeconds};
    SetActive(SaveNotice, false);
}

void UiControl::Quit_Game() { eng::Application::Quit(); }

void UiControl::OpenExitQuestion() {
    // A repeated open must stop here: by then the question itself has set the time scale to 0, and
    // saving that would make "no" leave a running game frozen.
    if (!Exit_PopUp || Exit_PopUp->activeInHierarchy()) return;
    scaleBeforeExit_ = eng::Time::timeScale();
    SetActive(Exit_PopUp, true);
    eng::Time::setTimeScale(0.0f);
    Sound(0);
}

void UiControl::CloseExitQuestion() {
    SetActive(Exit_PopUp, false);
    // Back to the pause the question found, unless the time scale was changed under the
    // question: the settings panel closed behind it has already resumed the game, and
    // putting its stale pause back would freeze a game that nothing on screen can resume.
    if (eng::Time::timeScale() == 0.0f) eng::Time::setTimeScale(scaleBeforeExit_);
    Sound(0);
}

void UiControl::BackPressed() {
    // While the level reloads behind its overlay there is nothing to close or leave.
    if (ReloadOverlay && ReloadOverlay->activeInHierarchy()) return;
    // The topmost close button that is shown and can be pressed: back closes what is on top.
    std::vector<eng::GameObject*> order = eng::Engine::Current().ui().DrawOrder();
    // Walks the draw order from its end, where the topmost objects are. A close button that is
    // hidden or cannot be pressed is passed over, and the search goes on to those beneath it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        eng::GameObject* g = *it;
        if (g->tag != "CloseButton" || !g->activeInHierarchy()) continue;
        if (auto* b = g->GetComponent<eng::Button>(); b && b->CanPress()) {
            b->Click();
            return;
        }
    }
    // Reached when no close button took the press; if the question is already open, the call
    // changes nothing.
    OpenExitQuestion();
}
