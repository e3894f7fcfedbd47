/*
 * Moves a bar forward by a fixed step in each Update and requests the next scene near or at its
 * end. LoadingScreen reads its target from the static loadlevelindex, which UiControl sets when it
 * asks for the loading scene, while first_screen_controller goes to the menu. Without a bar,
 * neither Update gets as far as loading a scene.
 */
#include "ui/LoadingScreen.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"

eng::EngineLocal<bool> LoadingScreen::check_which_is_loading;
eng::EngineLocal<int> LoadingScreen::loadlevelindex;
eng::EngineLocal<bool> LoadingScreen::stop_ads_at_play;

namespace {
constexpr int kMenuScene = 2;
}  // namespace

void LoadingScreen::Start() {
    Invoke("Nothing", 0.2, [] {});
    bool online = eng::Application::internetReachability() != eng::Reachability::NotReachable;
    check_which_is_loading = online;
    if (!online) eng::Debug::LogWarning("No internet connection");
    AdShown = false;
    if (bar) bar->setValue(0.0f);
    bool adCaption = !stop_ads_at_play && online;
    if (adsloadingtext) adsloadingtext->SetActive(adCaption);
    if (loadingtext) loadingtext->SetActive(!adCaption);
}

void LoadingScreen::Update() {
    if (!bar) return;
    if (bar->value() < 1.0f) bar->setValue(bar->value() + kStep);
    if (bar->value() >= 0.5f && !AdShown && !stop_ads_at_play) {
        AdShown = true;
        eng::Debug::Log("show interstitial ads");
    }
    // The exact comparison needs the slider to clamp at 1: 181 steps of 0.0055 give 0.9955 and the
    // 182nd would give 1.001.
    if (bar->value() == 1.0f) {
        stop_ads_at_play = false;
        eng::Time::setTimeScale(1.0f);
        eng::SceneManager::LoadScene(loadlevelindex);
    }
}

void first_screen_controller::Update() {
    if (!bar) return;
    if (bar->value() < 1.0f) bar->setValue(bar->value() + LoadingScreen::kStep);
    if (bar->value() >= 0.98f && !check_load_is_done) {
        check_load_is_done = true;
        eng::SceneManager::LoadScene(kMenuScene);
    }
}
