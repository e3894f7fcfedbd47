// The settings panel: its button opens it with a small press animation and pauses the
// game and every sound but the click; close resumes both; "home" leaves the level for the
// menu; the exit button asks whether to quit. `ClosePopUp` closes any popup.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"

namespace eng {
class Button;
}

class SettingPopup : public eng::Component {
public:
    static eng::EngineLocal<bool> checksetingisopem;

    eng::GameObject* SettingPanelPopup = nullptr;
    eng::GameObject* Exit_PopUp = nullptr;
    eng::Button* stbtn = nullptr;
    eng::Button* homebtn = nullptr;
    eng::Button* exitbtn = nullptr;
    int sound_no = 0;

    void Start() override;

    void openpopuop();
    void delay();
    void resall() {}
    void closepopup();
    void home();
    void loadscene();
    void Exit_Btn();

private:
    void Resume(int keepAudible);
};

class ClosePopUp : public eng::Component {
public:
    void Close_PopUp(eng::GameObject* popup);
};
