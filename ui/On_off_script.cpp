#include "ui/On_off_script.h"

#include "engine/GameObject.h"

void On_off_script::Start() {
    Chk_obj = Start_on;
    if (auto* g = On_GameObj.get()) g->SetActive(Start_on);
}

void On_off_script::OnTap() { Toggle(); }

void On_off_script::Toggle() {
    if (GameplayPaused && GameplayPaused()) return;
    // Flips what is on the screen: an object shown from the start is hidden by the first
    // tap, and one that something else hid or showed meanwhile is flipped from there.
    auto* g = On_GameObj.get();
    bool shown = g ? g->activeSelf() : Chk_obj;
    if (g) g->SetActive(!shown);
    Chk_obj = !shown;
}
