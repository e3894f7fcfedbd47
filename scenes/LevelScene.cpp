#include "scenes/LevelScene.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ads/TimerForInterAD.h"
#include "core/PrefKeys.h"
#include "core/TaskHandler.h"
#include "engine/Audio.h"
#include "engine/Effects.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/CurrentLevelManager.h"
#include "flow/LoadLevel.h"
#include "gameplay/GameManager.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TruckController.h"
#include "gameplay/TutorialController.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"
#include "ui/sound_controller.h"
#include "scenes/LevelInterface.h"
#include "scenes/LevelObjects.h"
#include "scenes/MenuScenes.h"
#include "scenes/Widgets.h"

namespace scenes {

namespace {


eng::ParticleSystem* Effect(const std::string& name, const std::string& kind, eng::GameObject* parent,
                            float duration = 1.0f) {
    auto* p = Make(name, parent)->AddComponent<eng::ParticleSystem>();
    p->kind = kind;
    p->duration = duration;
    return p;
}

}  // namespace

void FrameCamera(eng::Camera& camera, const level::LevelDef& L) {
    glm::vec2 half = L.grid.worldSize * 0.5f;
    float xMin = -half.x, xMax = half.x;
    float zMin = -half.y;
    float zMax = std::max(half.y, L.lane.z + kTruckWidth * 0.5f);
    float width = (xMax - xMin) + 1.0f;
    float height = (zMax - zMin) + 2.0f;
    float aspect = camera.canvas.y / camera.canvas.x;
    camera.worldHeight = L.cameraHeight ? *L.cameraHeight : std::max(height, width * aspect);
    camera.center = L.cameraCenter ? *L.cameraCenter : glm::vec2(0.5f * (xMin + xMax), 0.5f * (zMin + zMax));
}

eng::GameObject* BuildLevelObject(const level::LevelDef& L, eng::GameObject* holder) {
    eng::Engine& engine = eng::Engine::Current();
    eng::GameObject* root = Make(L.name.empty() ? "Level" : L.name, holder);
    // Assembled asleep: components that read their fields on Awake see them filled in.
    root->SetActive(false);
    auto* manager = root->AddComponent<CurrentLevelManager>();

    RandomWrongParti* wrongMove = engine.FindObjectOfType<RandomWrongParti>(true);

    eng::GameObject* cars = Make("Cars", root);
    for (const auto& c : L.cars) {
        eng::GameObject* car = MakeCar(c, cars, wrongMove);
        // Hidden mystery cars join the list when they are revealed.
        if (!c.mystery) manager->AllCars.push_back(car);
    }
    eng::GameObject* booths = Make("Booths", root);
    for (const auto& b : L.booths) MakeBooth(b, booths, cars, wrongMove);

    eng::GameObject* spots = Make("QueueSpots", root);
    std::vector<eng::GameObject*> row, extra;
    for (const auto& s : L.queueSpots) row.push_back(MakeSpot(s, "QueueSpot_" + std::to_string(s.number), spots));
    for (const auto& s : L.extraSpots) {
        eng::GameObject* spot = MakeSpot(s, "ExtraSpot_" + std::to_string(s.number), spots);
        spot->SetActive(false);
        extra.push_back(spot);
    }

    eng::GameObject* lane = Make("Lane", root);
    std::vector<eng::GameObject*> stops;
    for (const auto& s : L.lane.stops) stops.push_back(MakeStop(s, L.lane.z, lane));
    eng::GameObject* trucksHolder = Make("Trucks", root);
    std::vector<eng::GameObject*> trucks;
    for (const auto& t : L.trucks)
        trucks.push_back(MakeTruck(t, L, trucksHolder, stops[static_cast<std::size_t>(L.IndexOfStop(t.stop))]));

    eng::GameObject* effects = Make("Effects", root);
    eng::GameObject* heli = MakeHelicopter(L, root);

    eng::GameObject* queueObj = Make("QueueHandling", root);
    auto* queue = queueObj->AddComponent<QueueHandling>();
    queue->AllQueueSpot = row;
    queue->ExtraQueueSpotForAbility = extra;
    queue->ParkedParti = Effect("ParkedParti", "parked", effects, 0.6f);
    queue->CarSmashParti = Effect("CarSmashParti", "smash", effects, 0.4f);
    queue->Chopper = heli;
    if (eng::GameObject* b = engine.FindIncludingInactive("HelicopterBtn")) {
        queue->ChopperBtn = b->GetComponent<eng::Button>();
        if (eng::GameObject* badge = b->FindChild("AbilityHeliCircle/Count")) queue->AbilityAvailableHeli = badge->GetComponent<eng::Text>();
    }
    if (eng::GameObject* b = engine.FindIncludingInactive("TileBtn")) {
        queue->ExtraTilesBtn = b->GetComponent<eng::Button>();
        if (eng::GameObject* badge = b->FindChild("AbilityHeliTiles/Count")) queue->AbilityAvailableTiles = badge->GetComponent<eng::Text>();
    }

    queue->DirectLight = engine.FindIncludingInactive("DirectLight");
    queue->noCarAvailable = engine.FindIncludingInactive("noCarAvailable");

    auto* controller = Make("TruckController", root)->AddComponent<TruckController>();
    controller->AllTrucks = trucks;
    controller->AllStop = stops;

    // Last, so that its first build sees every car and spot of the lot.
    eng::GameObject* gridObj = Make("A*", root);
    gridObj->transform.localPosition = L.grid.position;
    auto* grid = gridObj->AddComponent<Grid>();
    grid->gridWorldSize = L.grid.worldSize;
    grid->nodeRadius = L.grid.nodeRadius;
    grid->unwalkableMask = eng::LayerMask::GetMask({"Unwalkable"});
    gridObj->AddComponent<PathRequestManager>();
    gridObj->AddComponent<Pathfinding>();

    if (L.tutorial) {
        // The tutorial hand points at one car at a time, floating over it.
        // It shares the cars' parent, since it is placed by their local positions.
        eng::GameObject* hand = Make("HandIndicator", cars);
        hand->SetActive(false);
        auto* tutorial = Make("TutorialController", root)->AddComponent<TutorialController>();
        tutorial->currentLevelManager = manager;
        tutorial->HandIndicator = hand;
    }

    FrameCamera(engine.camera(), L);
    root->SetActive(true);
    return root;
}

void BuildLevelScene(eng::Engine& engine) {
    // The scene's scheduler of deferred tasks (the analytics identifier events come due here).
    engine.CreateObject("TaskHandler")->AddComponent<TaskHandler>();

    // Feedback the rules reach through the scene.
    eng::GameObject* gm = engine.CreateObject("GameManager");
    auto* gameManager = gm->AddComponent<GameManager>();
    gameManager->winConfetti = Effect("WinConfetti", "confetti", gm, 2.0f);
    // The game pauses 1.5 s after a win, under the win panel: the confetti falls on.
    gameManager->winConfetti->realTime = true;

    eng::GameObject* wrong = engine.CreateObject("RandomWrongParti");
    auto* wrongMove = wrong->AddComponent<RandomWrongParti>();
    static const char* kWrong[5] = {"oops", "nope", "blocked", "cross", "shake"};
    for (int i = 0; i < 5; ++i)
        wrongMove->AllParti.push_back(Effect("WrongParti_" + std::to_string(i + 1), kWrong[i], wrong, 1.0f));

    // Sounds by number; the report names them by their source's number.
    BuildSounds(engine)->gameObject()->SetActive(true);

    // The user interface, the loader and the lives.
    BuildLevelInterface(engine);

    // The countdown notice before an interstitial; off (no total) in this build, since
    // the level flow shows its interstitial at the reward screen instead.
    eng::GameObject* noticeCanvas = engine.CreateObject("AdNoticeCanvas");
    noticeCanvas->AddComponent<eng::Canvas>()->sortingOrder = 50;
    noticeCanvas->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* notice = Make("ShowingAdPanel", noticeCanvas);
    Rect(notice, {0.5f, 1.0f}, {0.0f, -320.0f}, {700.0f, 110.0f});
    notice->AddComponent<eng::Image>()->color = eng::Color{0.0f, 0.0f, 0.0f, 0.6f};
    eng::Text* noticeText = Label("InterTimer", notice, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 110.0f}, "", 52.0f);
    notice->SetActive(false);
    auto* interTimer = Make("TimerForInterAD", noticeCanvas)->AddComponent<TimerForInterAD>();
    interTimer->TotalTimer = 0;
    interTimer->ShowingAdPanel = notice;
    interTimer->InterTimer = noticeText;
}

void RegisterScenes(eng::Engine& engine) {
    LoadLevel::BuildLevel = [](const level::LevelDef& L, eng::GameObject* holder) { return BuildLevelObject(L, holder); };
    engine.RegisterScene(kFirstScene, eng::SceneInfo{"FirstScene", [](eng::Engine& e) { BuildFirstScene(e); }});
    engine.RegisterScene(kLevelScene, eng::SceneInfo{"LevelScene", [](eng::Engine& e) { BuildLevelScene(e); }});
    RegisterMenuScenes(engine);
}

}  // namespace scenes
