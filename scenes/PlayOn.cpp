/*
 * Polls the keys and reloads the level scene, but only while one of the current loader's end
 * panels is active; with no loader, nothing is offered.
 */
#include "scenes/PlayOn.h"

#include "engine/Statics.h"
#include "flow/LoadLevel.h"
#include "scenes/LevelScene.h"

bool PlayOn::Offered() {
    LoadLevel* l = LoadLevel::instance;
    if (!l) return false;
    for (eng::GameObject* panel : {l->LevelComplete, l->LevelFailed})
        if (panel && panel->activeInHierarchy()) return true;
    return false;
}

void PlayOn::Update() {
    if (!eng::Input::GetKeyDown('r') && !eng::Input::GetKeyDown(eng::KeyReturn)) return;
    if (Offered()) eng::SceneManager::LoadScene(scenes::kLevelScene);
}
