#include "gameplay/TruckController.h"

#include <string>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "gameplay/Feedback.h"
#include "gameplay/GameManager.h"
#include "level/rules/Rules.h"

eng::SceneInstance<TruckController> TruckController::instance;

void TruckController::Awake() { instance = this; }

void TruckController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TruckController::Start() { StartCoroutine(CountTrucks()); }

eng::Routine TruckController::CountTrucks() {
    // The short wait lets trucks that join AllTrucks during start-up be counted; one added later
    // would not raise the total.
    co_await eng::WaitForSeconds{0.1};
    TotalPointsToComplete = static_cast<int>(AllTrucks.size());
    PointsEarned = 0;
}

void TruckController::CheckLevelCompleted() {
    if (!rules::TruckLeftWins(PointsEarned, TotalPointsToComplete)) return;

    eng::Debug::Log("Win");
    RunningLevel& running = RunningLevel::Get();
    TL_EXPECTS(running.open(), "the level scene has its loader");
    running.SetPopupUp(true);

    const std::string levelKey(PrefKeys::TotalLevelPlayer);
    // One step: the loop's start and its unlocked choice of levels land together.
    eng::Engine::Current().prefs().Change([&](eng::PrefEdit& e) {
        const rules::NextLevel next = rules::AfterWin(e.GetInt(levelKey, PrefKeys::kDefaultLevel));
        e.SetInt(levelKey, next.index);
        // After the last level the run starts over, and every level can be chosen.
        if (next.loopedOver) e.SetString(std::string(PrefKeys::LevelTesting), std::string(PrefKeys::kUnlocked));
    });

    auto* gm = eng::FindObjectOfType<GameManager>();
    TL_EXPECTS(gm, "the level scene has its win effects");
    gm->PlayWinParticle();
    feedback::PlaySound(3);
    // Instance() always answers: the win is logged even where no first scene set the logger up.
    FirebaseManager::Instance()->LogFirebaseEvent("Level_", "Complete_",
                                                  eng::PlayerPrefs::GetInt(levelKey, PrefKeys::kDefaultLevel));
    // The loader shows its panel and pauses the game under it.
    running.SetOutcome(LevelOutcome::Won);
}
