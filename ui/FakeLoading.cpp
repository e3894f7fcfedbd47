/*
 * Keeps the loading bar running for two seconds while the level scene loads in the background,
 * then lets that scene start.
 */
#include "ui/FakeLoading.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "core/RunningLevel.h"

namespace {
constexpr int kLevelScene = 1;
}

void FakeLoading::OnEnable() {
    RunningLevel::Get().SetPopupUp(true);
    eng::Time::setTimeScale(1.0f);
    loadingDelay = 2.0f;
    StartCoroutine("LoadAsyncScene", LoadAsyncScene());
}

eng::Routine FakeLoading::LoadAsyncScene() {
    asyncOperation = eng::SceneManager::LoadSceneAsync(kLevelScene);
    // Holds back the loaded scene until the bar has run its time; the last line of the routine
    // releases it.
    asyncOperation->allowSceneActivation = false;
    const float start = 0.0f;
    if (bar) bar->setValue(start);
    float elapsed = 0.0f;
    while (elapsed < loadingDelay) {
        eng::Time::setTimeScale(1.0f);
        // After 0.5 of the 2 seconds the bar stands at 0.25.
        if (bar) bar->setValue(start + std::clamp(elapsed / loadingDelay, 0.0f, 1.0f) * (1.0f - start));
        elapsed += eng::Time::deltaTime();
        co_await eng::NextFrame{};
    }
    if (bar) bar->setValue(1.0f);
    asyncOperation->allowSceneActivation = true;
}
