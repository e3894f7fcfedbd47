#include "flow/LoadLevel.h"

#include <cstdio>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/LevelIndex.h"
#include "ui/sound_controller.h"

eng::SceneInstance<LoadLevel> LoadLevel::instance;
eng::SceneInstance<LoadLevel>& LoadLevel::Instance = LoadLevel::instance;
LoadLevel::LevelFactory LoadLevel::BuildLevel;

namespace {

std::string Key(std::string_view k) { return std::string(k); }
}  // namespace

std::string LoadLevel::TemplatePathFor(int levelIndex) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", levelIndex + 1);
    return std::string("AllLevelPrefeb/Level_") + number;
}

void LoadLevel::Awake() {
    using eng::PlayerPrefs;
    CheckForPopUp = false;
    instance = this;
    eng::Time::setTimeScale(1.0f);
    isTutorial = false;
    // First start: the switches and locks a fresh install begins with.
    if (!PlayerPrefs::HasKey(Key(PrefKeys::UnlimitedHeart)))
        PlayerPrefs::SetString(Key(PrefKeys::UnlimitedHeart), Key(PrefKeys::kUnlocked));
    if (!PlayerPrefs::HasKey(Key(PrefKeys::LevelTesting))) {
        PlayerPrefs::SetString(Key(PrefKeys::LevelTesting), Key(PrefKeys::kLocked));
        PlayerPrefs::SetInt(Key(PrefKeys::TotalLevelPlayerText), 0);
    }
    for (auto k : {PrefKeys::Ability_01, PrefKeys::Ability_02, PrefKeys::Ability_03})
        if (!PlayerPrefs::HasKey(Key(k))) PlayerPrefs::SetString(Key(k), Key(PrefKeys::kLocked));
}

void LoadLevel::Start() {
    using eng::PlayerPrefs;
    CoinsAvailable = false;
    eng::Time::setTimeScale(1.0f);
    std::string clampWarning;
    LevelPlayed = levelindex::Playable(PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayer), PrefKeys::kDefaultLevel),
                                       &clampWarning);
    if (!clampWarning.empty()) eng::Debug::LogWarning(clampWarning);

    // The label: the fixed sequence shows the index + 1; the looping phase counts on.
    std::string label;
    if (PlayerPrefs::GetString(Key(PrefKeys::LevelTesting)) == PrefKeys::kLocked) {
        PlayerPrefs::SetInt(Key(PrefKeys::TotalLevelPlayerText), LevelPlayed);
        label = "Level " + std::to_string(levelindex::NextOf(PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayerText))));
    } else {
        int shown = levelindex::NextOf(PlayerPrefs::GetInt(Key(PrefKeys::TotalLevelPlayerText)));
        PlayerPrefs::SetInt(Key(PrefKeys::TotalLevelPlayerText), shown);
        bool livesLocked = PlayerPrefs::GetString(Key(PrefKeys::UnlimitedHeart)) == PrefKeys::kLocked;
        label = "Level " + std::to_string(livesLocked ? levelindex::NextOf(shown) : shown);
    }
    if (Level_Text) Level_Text->text = label;
    Invoke("LevelInvokedCall", 0.05, [this] { LevelInvokedCall(); });

    // The services come up with the first scene; a level scene started on its own plays
    // without them rather than making bare ones.
    if (FirebaseManager* analytics = FirebaseManager::Registered())
        analytics->LogFirebaseEvent("GP_", "LevelStart_", LevelPlayed);
    if (sound_controller::instance) sound_controller::instance->playsound(5);
}

void LoadLevel::LevelInvokedCall() {
    buildError_.clear();
    std::string path = TemplatePathFor(LevelPlayed);
    std::string error;
    auto asset = eng::Resources::LoadText(path, &error);
    if (!asset) {
        // A level that cannot be read is not built; the scene stays up without it.
        buildError_ = "level " + path + " cannot be loaded: " + error;
        eng::Debug::LogError(buildError_);
        return;
    }
    level::LevelParseResult parsed = level::ParseLevel(asset->text, asset->file);
    if (!parsed.level) {
        buildError_ = "level " + path + " is refused:\n" + parsed.Describe(asset->file);
        eng::Debug::LogError(buildError_);
        return;
    }
    if (!BuildLevel) {
        buildError_ = "level " + path + " cannot be built: no level scene set up the builder";
        eng::Debug::LogError(buildError_);
        return;
    }
    levelObject_ = BuildLevel(*parsed.level, LevelHolder);
}

void LoadLevel::OnDestroy() {
    if (instance == this) instance = nullptr;
}
