#include "ui/SettingPopup.h"

#include "analytics/FirebaseManager.h"
#include "engine/Audio.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "ui/UiControl.h"
#include "ui/sound_controller.h"

eng::EngineLocal<bool> SettingPopup::checksetingisopem;

namespace {
constexpr int kMenuScene = 2;

// Makes one sound heard through the paused, silent listener.
void KeepAudible(int n) {
    sound_controller* s = sound_controller::instance;
    TL_EXPECTS(s, "the scene has its sounds");
    if (n < 0 || n >= static_cast<int>(s->sounds.size())) return;
    if (eng::AudioSource* src = s->sounds[static_cast<std::size_t>(n)].get()) {
        src->ignoreListenerPause = true;
        src->ignoreListenerVolume = true;
    }
}

// Scales to the given size and back to 1, then calls done, so done comes after twice the time, or
// at once when there is no button. The real clock is needed while the time scale is 0.
void Bounce(eng::Button* b, float up, float time, bool realClock, std::function<void()> done = {}) {
    if (!b) {
        if (done) done();
        return;
    }
    eng::GameObject* g = b->gameObject();
    eng::Tween::scale(g, {up, up, 0.0f}, time).setIgnoreTimeScale(realClock).setOnComplete([g, time, realClock, done] {
        auto h = eng::Tween::scale(g, {1.0f, 1.0f, 0.0f}, time).setIgnoreTimeScale(realClock);
        if (done) h.setOnComplete(done);
    });
}
}  // namespace

// The flag is static and can still be set from the previous scene.
void SettingPopup::Start() { checksetingisopem = false; }

void SettingPopup::openpopuop() {
    eng::Time::setTimeScale(1.0f);
    Bounce(stbtn, 1.05f, 0.15f, false);
    if (stbtn) stbtn->interactable = false;
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(sound_no);
    Invoke("delay", 0.2, [this] { delay(); });
    Invoke("resall", 0.3, [this] { resall(); });
    // Without the first scene's services (a level scene started on its own) no event is logged.
    if (FirebaseManager* a = FirebaseManager::Registered()) a->LogFirebaseEvent("GP_", "Setting_Click_", -1);
}

void SettingPopup::delay() {
    eng::Time::setTimeScale(0.0f);
    // Sound 0 is exempted before the listener is paused, so it can still be heard over the open
    // panel.
    KeepAudible(0);
    eng::AudioListener::setPause(true);
    if (SettingPanelPopup) SettingPanelPopup->SetActive(true);
    UiControl::Gameplay_Pause = true;
    checksetingisopem = true;
}

void SettingPopup::Resume(int keepAudible) {
    eng::Time::setTimeScale(1.0f);
    KeepAudible(keepAudible);
    eng::AudioListener::setPause(false);
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(sound_no);
    UiControl::Gameplay_Pause = false;
    checksetingisopem = false;
    if (SettingPanelPopup) SettingPanelPopup->SetActive(false);
}

void SettingPopup::closepopup() {
    // The game stays paused until the animation ends, 0.1 + 0.1 = 0.2 s of real time; the callback
    // then resumes it.
    Bounce(exitbtn, 0.9f, 0.1f, true, [this] {
        if (stbtn) stbtn->interactable = true;
        Resume(sound_no);
    });
}

void SettingPopup::home() {
    Bounce(homebtn, 1.1f, 0.1f, true);
    // Resumes at once instead of waiting for the animation, so game time is running again during
    // the 0.2 s before the scene change.
    Resume(28);
    Invoke("loadscene", 0.2, [this] { loadscene(); });
}

void SettingPopup::loadscene() {
    // Home is the menu, at once: its play button passes the loading screen on the way to
    // the level, and a second one on the way home made two between a level and the next.
    eng::SceneManager::LoadScene(kMenuScene);
}

void SettingPopup::Exit_Btn() {
    // The settings sit on the UiControl's own object, so the question is always there to ask.
    TL_EXPECTS(UiControl::instance, "the scene has its UiControl");
    UiControl::instance->OpenExitQuestion();
    TL_EXPECTS(sound_controller::instance, "the scene has its sounds");
    sound_controller::instance->playsound(sound_no);
}

void ClosePopUp::Close_PopUp(eng::GameObject* popup) {
    if (popup) popup->SetActive(false);
}
