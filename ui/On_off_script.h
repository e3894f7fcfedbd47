// A tap on this object shows another object when it is hidden and hides it when shown.
#pragma once
#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

class On_off_script : public eng::Component {
public:
    eng::Ref<eng::GameObject> On_GameObj;
    bool Start_on = false;  // shown when the scene starts
    bool Chk_obj = false;   // shown now, as the last tap or the start left it

    void Start() override;
    void OnTap() override;
    // The same as a tap, for a button bound to it.
    void Toggle();

    // Whether gameplay is paused (`Gameplay_Pause` of `UiControl`): taps do nothing then.
    // Set by whoever builds the user interface; unset reads as "not paused".
    static inline std::function<bool()> GameplayPaused;
};
