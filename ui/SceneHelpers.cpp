/*
 * Keeps one scene chooser alive across loads, records the first run, draws a smoothed frame rate
 * and spins an object. The pieces share no state with each other.
 */
#include "ui/SceneHelpers.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Transform.h"
#include "engine/Ui.h"

eng::SceneInstance<Scene_load_Chk> Scene_load_Chk::instance;
bool ShowFPS::Shown = false;


void Scene_load_Chk::Awake() {
    // A scene that carries its own chooser, loaded while the kept one lives, has its copy removed
    // here before that copy can take over instance.
    if (instance && instance != this) {
        eng::Destroy(gameObject());
        return;
    }
    instance = this;
    eng::DontDestroyOnLoad(gameObject());
}

void Scene_load_Chk::Start() {
    const auto& kids = transform().children();
    if (!kids.empty()) Main_slider = kids.front()->gameObject()->GetComponent<eng::Slider>();
}

// A duplicate destroyed in Awake must not clear the pointer to the surviving chooser, hence the
// comparison.
void Scene_load_Chk::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Scene_load_Chk::load_Scene() {
    if (!Main_slider) return;
    eng::SceneManager::LoadScene(static_cast<int>(Main_slider->value()));
}

void Initialize_Ads::Start() {
    const std::string key(PrefKeys::FirstTime_privacy_chk);
    if (!eng::PlayerPrefs::HasKey(key)) {
        eng::Debug::Log("1nd_time");
        eng::PlayerPrefs::SetInt(key, 1);
    } else {
        eng::Debug::Log("2nd_time");
    }
    eng::Input::setMultiTouchEnabled(false);
}

void ShowFPS::Awake() {
    setEnabled(Shown);
    if (style || !Shown) return;
    // A strip across the top, 2 % of the screen tall, over every other canvas.
    eng::GameObject* canvas = eng::CreateObject("FpsCanvas", gameObject());
    canvas->AddComponent<eng::Canvas>()->sortingOrder = 1000;
    canvas->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* label = eng::CreateObject("FpsLabel", canvas);
    auto* rt = label->AddComponent<eng::RectTransform>();
    // On a canvas 1920 units tall this gives floor(38.4) = 38, and a font size of 30.4.
    float h = std::floor(2.0f * eng::kCanvasSize.y / 100.0f);
    rt->anchorMin = {0.0f, 1.0f};
    rt->anchorMax = {1.0f, 1.0f};
    rt->pivot = {0.5f, 1.0f};
    rt->anchoredPosition = {0.0f, 0.0f};
    rt->sizeDelta = {0.0f, h};
    style = label->AddComponent<eng::Text>();
    style->fontSize = h * 0.8f;
    style->raycastTarget = false;
    style->alignment = eng::TextAlign::Left;
}

// Each frame closes a tenth of the gap to the newest frame time: an average of 0.020 s followed by
// a 0.030 s frame becomes 0.021 s, so the label goes from 50 to 48 FPS. Unscaled time keeps it
// running while the game is paused.
void ShowFPS::Update() { deltaTime += (eng::Time::unscaledDeltaTime() - deltaTime) * 0.1f; }

void ShowFPS::LateUpdate() {
    // The check on deltaTime also keeps the division below from dividing by zero.
    if (!style || deltaTime <= 0.0f) return;
    style->text = std::to_string(static_cast<long>(std::lround(1.0f / deltaTime))) + " FPS";
}

void RotateAlongZ::Update() {
    // About its own Z axis: a turn applied on the right of its rotation.
    float radians = glm::radians(speed * eng::Time::deltaTime());
    transform().setLocalRotation(transform().localRotation() * glm::angleAxis(radians, glm::vec3(0, 0, 1)));
}
