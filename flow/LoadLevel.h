// The level loader of the level scene: decides at scene start which level to play (or,
// with the lives gate on and no life left, shows the lives-over popup instead), shows its
// label and, 0.05 s later, builds the level object from the level's template under
// `LevelHolder`; opens the unlock popups and first-time tutorials, locks or unlocks the
// ability buttons. It opens the running level's record (core/RunningLevel.h), where the
// level's components set the outcome, and answers a win or a failure with its panel; it
// holds the end-of-level handlers the panels' buttons call: retry, replay, keep playing
// for coins, next and previous.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "core/RunningLevel.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/EngineLocal.h"
#include "engine/Routine.h"
#include "level/LevelTemplate.h"

namespace eng {
class Text;
class Button;
}  // namespace eng

class LoadLevel : public eng::Component {
public:
    static eng::SceneInstance<LoadLevel> instance;
    // The same singleton under the other name the rules use for it.
    static eng::SceneInstance<LoadLevel>& Instance;

    // The level index being played, as the running level's record holds it.
    int LevelPlayed() const { return RunningLevel::Get().levelPlayed(); }
    eng::GameObject* LevelFailed = nullptr;
    eng::GameObject* LevelComplete = nullptr;
    eng::GameObject* KeepPlaying = nullptr;
    eng::GameObject* LivesOver = nullptr;
    eng::Text* Level_Text = nullptr;
    std::array<eng::GameObject*, 3> AllPopUps{};  // unlock popups of "Ability_01".."Ability_03"
    eng::GameObject* FakeLoading = nullptr;
    eng::GameObject* LevelHolder = nullptr;
    eng::GameObject* TilesTutorial = nullptr;
    eng::GameObject* HelicopterTutorial = nullptr;
    // First-time popups of the lot's variants: VIP trucks, mystery cars, booths.
    std::array<eng::GameObject*, 3> VariantPopUps{};
    eng::Button* TileBtn = nullptr;
    eng::Button* HelicopterBtn = nullptr;
    eng::GameObject* TilesLock = nullptr;
    eng::GameObject* HelicopterLock = nullptr;
    eng::GameObject* AbilityHeliTiles = nullptr;
    eng::GameObject* AbilityHeliCircle = nullptr;
    // The player has just paid to keep playing; the tutorial level is on (the record's).
    bool CoinsAvailable() const { return RunningLevel::Get().keptPlaying(); }
    bool isTutorial() const { return RunningLevel::Get().tutorial(); }

    static constexpr int kKeepPlayingPrice = 400;

    // Builds the level of `LevelPlayed` under `LevelHolder` (timed call, 0.05 s after start).
    void LevelInvokedCall();

    // The panels' handlers.
    void Gameover();                     // retry the same level
    void GameoverWithoutInterstitial();  // replay the level just won
    void PlayAgain();                    // reload now
    void MakeKeepPlayingWithCoinsBuy(eng::GameObject* popup);
    void LoadNextLevel();
    void LoadPreviousLevel();

    // Whether a panel is up over the level (the running level's record owns it).
    bool CheckForPopUp() const { return RunningLevel::Get().popupUp(); }

    // Whether this scene is to build a level (false once the lives gate held it back).
    bool levelScheduled() const { return levelScheduled_; }

    // The level object built by LevelInvokedCall, or null while none has been built
    // (before 0.05 s, or when the template could not be read).
    eng::GameObject* levelObject() const { return levelObject_.get(); }
    // Why the last build failed; empty when it succeeded or has not run.
    const std::string& buildError() const { return buildError_; }

    // The resource path of the level template for a level index: "AllLevelPrefeb/Level_" and
    // the number index + 1 with at least two digits.
    static std::string TemplatePathFor(int levelIndex);

    // Builds the level object of a checked template under `holder` and returns it. The
    // level scene supplies it, since the object templates live above this layer; each
    // game (engine) has the one its scenes set up.
    using LevelFactory = std::function<eng::GameObject*(const level::LevelDef&, eng::GameObject* holder)>;
    static inline eng::EngineLocal<LevelFactory> BuildLevel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // An ability button as locked or open: usable, its charge badge, its lock mark and its
    // faded picture all follow `unlocked`. The interface shows the stored level's state
    // from the first frame, and the level start confirms it, so no frame disagrees.
    static void LockButton(eng::Button* button, eng::GameObject* badge, eng::GameObject* lock, bool unlocked);

private:
    // The panel of an outcome: the level-complete panel (and, 1.5 s later, the pause under
    // it), or the level-failed panel, without its keep-playing offer once the extra spots
    // are open.
    void ShowOutcome(LevelOutcome outcome);
    void PauseGame();

    // Opens the first-time popup of each variant the built level holds that the player
    // has not been shown yet, and remembers it in the save.
    void ShowVariantPopUps();

    eng::Routine StopShowingPopUp();
    eng::Routine ReloadAfter(bool reduceTime);
    bool levelScheduled_ = false;
    // What a replay stores: the saved index and the number counter as this level found
    // them (the counter one back in the looping phase, where each start counts it on).
    int replayIndex_ = 0;
    int replayText_ = 0;
    eng::Ref<eng::GameObject> levelObject_;
    std::string buildError_;
};
