// Small helpers the scenes carry: the developer's scene chooser kept across scene loads,
// the first-run marker that also switches multi-touch off, the frame-rate label (a switch
// of the window, off unless asked for) and a spinner that turns about its Z axis.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"

namespace eng {
class Slider;
class Text;
}  // namespace eng

class Scene_load_Chk : public eng::Component {
public:
    static eng::SceneInstance<Scene_load_Chk> instance;
    static Scene_load_Chk* Instance() { return instance; }
    eng::Slider* Main_slider = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Loads the scene whose build index the slider shows (truncated).
    void load_Scene();
};

class Initialize_Ads : public eng::Component {
public:
    void Start() override;
};

class ShowFPS : public eng::Component {
public:
    // Whether the frame-rate label is shown in this run (the window's --fps).
    static bool Shown;
    eng::Text* style = nullptr;  // the label; made by the component when the scene has none
    float deltaTime = 0.0f;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
};

class RotateAlongZ : public eng::Component {
public:
    float speed = 1.0f;  // degrees per second of game time
    void Update() override;
};
