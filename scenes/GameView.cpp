#include "scenes/GameView.h"

#include <algorithm>

#include "ads/AdMediation.h"
#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Contract.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "flow/PlayableLevel.h"
#include "level/LevelTemplate.h"
#include "flow/LoadLevel.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "pathfinding/PathRequestManager.h"
#include "scenes/LevelScene.h"
#include "scenes/Services.h"
#include "sdk/Analytics.h"
#include "sdk/Haptics.h"
#include "ui/SceneHelpers.h"

namespace scenes {

std::string PrepareLevel(eng::Engine& e, std::optional<int> level, const std::string& levelFile) {
    eng::EngineScope scope(e);
    const std::string levelKey(PrefKeys::TotalLevelPlayer);
    // The level scene clamps a stored index the same way, and says so in the log.
    // A level file is played under the stored index (brought into 0..63), which then has
    // a template: that file.
    int stored = e.prefs().GetInt(levelKey, PrefKeys::kDefaultLevel);
    int index = level              ? *level - 1
                : levelFile.empty() ? levelindex::Playable(stored)
                                    : std::clamp(stored, levelindex::kFirstIndex, levelindex::kLastIndex);
    std::string resource = LoadLevel::TemplatePathFor(index);
    if (!levelFile.empty()) eng::Resources::Redirect(resource, levelFile);

    // The level is read and checked before anything is stored, so a refused level
    // leaves the saved game as it was.
    auto asset = eng::Resources::LoadText(resource);
    if (!asset) return "level " + (levelFile.empty() ? resource : levelFile) + ": " + asset.error();
    level::LevelParseResult parsed = level::ParseLevel(asset->text, asset->file);
    if (!parsed.level) return parsed.Describe(asset->file);
    if (level) e.prefs().SetInt(levelKey, index);
    return {};
}

std::string ConfigureServices(eng::Engine& e, const std::string& dataDir) {
    eng::EngineScope scope(e);
    std::string why;
    auto services = LoadServicesConfig(dataDir, &why);
    if (!services) return why;
    UseServicesConfig(*services);
    return {};
}

void StartFirstScene(eng::Engine& e) {
    eng::EngineScope scope(e);
    RegisterScenes(e);
    e.LoadSceneImmediate(kFirstScene);
}

void StartLevelScene(eng::Engine& e) {
    eng::EngineScope scope(e);
    // The services the first scene would have built and started, kept across loads as
    // there: the ads with the stored consent answer, and the analytics.
    BuildServices(e);
    AdMediation* m = VarnelSDK::Instance()->adMediation();
    TL_EXPECTS(m, "the services are built with the ad mediation");
    m->Init();
    FirebaseManager::Instance()->InstantiateFirebase();
    RegisterScenes(e);
    e.LoadSceneImmediate(kLevelScene);
}

void SetEventFile(const std::string& path) { sdk::Analytics::SetEventFile(path); }

void SetShowFps(bool shown) { ShowFPS::Shown = shown; }

bool RestWatch::Busy(eng::Engine& e) {
    eng::EngineScope scope(e);
    // Moved: a car is new to the list or stands elsewhere (one that left does not count).
    // Both lists are in creation order, so each car is looked for from where the previous
    // one was found. A car seen before and not stamped since stands where it stood (a NaN
    // never does), so only the moved ones are read again.
    bool moved = false;
    carPositions_.clear();
    std::size_t from = 0;
    e.ForEachObjectOfType<Unit>([&](Unit* u) {
        const std::uint64_t key = (static_cast<std::uint64_t>(u->slot()) << 32) | u->generation();
        const eng::Transform& t = u->transform();
        std::size_t at = from;
        while (at < lastCarPositions_.size() && lastCarPositions_[at].key != key) ++at;
        const bool seen = at < lastCarPositions_.size();
        if (seen) {
            from = at + 1;
            const CarAt& was = lastCarPositions_[at];
            if (!t.MovedSince(lookedAt_) && was.position == was.position) {
                carPositions_.push_back(was);
                return;
            }
        }
        const glm::vec3 p = t.position();
        if (!seen || lastCarPositions_[at].position != p) moved = true;
        carPositions_.push_back({key, p});
    });
    std::swap(lastCarPositions_, carPositions_);
    lookedAt_ = eng::Transform::PoseGeneration();
    if (e.time().timeScale == 0.0) return false;
    if (moved) return true;
    if (e.tweens().activeCount() > 0) return true;
    // The view settles every scene: the queue, the paths and the loader are the level's.
    if (QueueHandling::instance && QueueHandling::instance->isTruckMoving()) return true;
    if (PathRequestManager* prm = PathRequestManager::instance; prm && (prm->isProcessingPath || !prm->pathRequestQueue.empty()))
        return true;
    // The level object is built 0.05 s after the scene starts.
    if (LoadLevel::instance && LoadLevel::instance->levelScheduled() && !LevelBuilt(e)) return true;
    // A scene loading in the background is on its way.
    return e.pendingAsyncLoad();
}

bool LevelBuilt(eng::Engine& e) {
    eng::EngineScope scope(e);
    LoadLevel* l = LoadLevel::instance;
    return l && (l->levelObject() || !l->buildError().empty());
}

bool LevelPending(eng::Engine& e) {
    eng::EngineScope scope(e);
    LoadLevel* l = LoadLevel::instance;
    if (!l || LevelBuilt(e)) return false;
    return !l->started() || l->levelScheduled();
}

std::vector<std::string> PanelsShown(eng::Engine& e) {
    std::vector<std::string> out;
    for (eng::GameObject* g : e.AllObjects())
        if (g->CompareTag("Panel") && g->activeInHierarchy()) out.push_back(g->name);
    return out;
}

std::vector<Bump> TakeBumps() {
    std::vector<Bump> out;
    for (const sdk::HapticEvent& h : sdk::Haptics::Drain()) out.push_back({h.kind == sdk::HapticKind::Heavy, h.frame});
    return out;
}

const std::vector<std::string>& FirstTimePopups() {
    static const std::vector<std::string> names = {"UnlockPopUp_1", "UnlockPopUp_2", "UnlockPopUp_3", "TilesTutorial",
                                                   "HelicopterTutorial", "VipPopUp", "MysteryPopUp", "BoothPopUp"};
    return names;
}

std::vector<Bump> BumpsSince(std::size_t& taken) {
    const std::vector<sdk::HapticEvent>& felt = sdk::Haptics::Recorded();
    std::vector<Bump> out;
    for (; taken < felt.size(); ++taken) out.push_back({felt[taken].kind == sdk::HapticKind::Heavy, felt[taken].frame});
    return out;
}

}  // namespace scenes
