// The level loader of the level scene: decides at scene start which level to play, shows
// its label and, 0.05 s later, builds the level object from the level's template under
// `LevelHolder`. It also holds the end-of-level state the rules read and write (the
// failure and win panels, the keep-playing option, the popup flag).
#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/EngineLocal.h"
#include "flow/LevelTemplate.h"

namespace eng {
class Text;
class Button;
}  // namespace eng

class LoadLevel : public eng::Component {
public:
    static eng::SceneInstance<LoadLevel> instance;
    // The same singleton under the other name the rules use for it.
    static eng::SceneInstance<LoadLevel>& Instance;

    int LevelPlayed = 0;
    eng::GameObject* LevelFailed = nullptr;
    eng::GameObject* LevelComplete = nullptr;
    eng::GameObject* KeepPlaying = nullptr;
    eng::Text* Level_Text = nullptr;
    eng::GameObject* LevelHolder = nullptr;
    eng::Button* TileBtn = nullptr;
    eng::Button* HelicopterBtn = nullptr;
    bool CoinsAvailable = false;
    bool isTutorial = false;
    bool CheckForPopUp = false;

    // Builds the level of `LevelPlayed` under `LevelHolder` (timed call, 0.05 s after start).
    void LevelInvokedCall();

    // The level object built by LevelInvokedCall, or null while none has been built
    // (before 0.05 s, or when the template could not be read).
    eng::GameObject* levelObject() const { return levelObject_.get(); }
    // Why the last build failed; empty when it succeeded or has not run.
    const std::string& buildError() const { return buildError_; }

    // The resource path of the level template for a level index: "AllLevelPrefeb/Level_" and
    // the number index + 1 with at least two digits.
    static std::string TemplatePathFor(int levelIndex);

    // Builds the level object of a checked template under `holder` and returns it. The
    // level scene supplies it, since the object templates live above this layer.
    using LevelFactory = std::function<eng::GameObject*(const level::LevelDef&, eng::GameObject* holder)>;
    static LevelFactory BuildLevel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    eng::Ref<eng::GameObject> levelObject_;
    std::string buildError_;
};
