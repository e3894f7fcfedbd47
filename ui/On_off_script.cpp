/*
 * Toggle drives the target from Chk_obj, not from its real active state, and flips that flag even
 * without a target.
 */
#include "ui/On_off_script.h"

#include "engine/GameObject.h"

void On_off_script::Start() {
    Chk_obj = false;
    if (auto* g = On_GameObj.get()) g->SetActive(Start_on);
}

void On_off_script::OnTap() { Toggle(); }

void On_off_script::Toggle() {
    if (GameplayPaused && GameplayPaused()) return;
    if (auto* g = On_GameObj.get()) g->SetActive(!Chk_obj);
    Chk_obj = !Chk_obj;
}
