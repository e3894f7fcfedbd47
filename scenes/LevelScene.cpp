#include "scenes/LevelScene.h"

#include "scenes/Services.h"

#include <algorithm>
#include <cmath>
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
#include "flow/LoadLevel.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/SoftlockWatch.h"
#include "gameplay/TruckController.h"
#include "gameplay/TutorialController.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"
#include "scenes/LevelInterface.h"
#include "scenes/LevelObjects.h"
#include "scenes/MenuScenes.h"
#include "scenes/Services.h"
#include "scenes/Widgets.h"
#include "ui/sound_controller.h"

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

LevelFrame FrameOf(const level::LevelDef& L) {
    LevelFrame f;
    f.laneZ = L.lane.z;
    glm::vec2 lo(1e9f), hi(-1e9f);
    auto add = [&](glm::vec2 c, glm::vec2 half) {
        lo = glm::min(lo, c - half);
        hi = glm::max(hi, c + half);
    };
    for (const level::CarDef& c : L.cars) {
        // A car lies along Z unless it is turned across.
        const float turn = std::abs(std::sin(glm::radians(c.rotation)));
        add(c.position, turn > 0.7f ? glm::vec2(1.0f, 0.5f) : glm::vec2(0.5f, 1.0f));
    }
    for (const level::BoothDef& b : L.booths) {
        add(b.position, glm::vec2(1.0f));
        add(b.exit, glm::vec2(1.0f));
    }
    if (lo.x > hi.x) add({0.0f, 0.0f}, glm::vec2(1.0f));
    f.carsMin = lo;
    f.carsMax = hi;
    // A kerb's width round the cars.
    f.lotMin = lo - glm::vec2(0.5f);
    // At the top the lot opens into the road: its edge is the top row's.
    f.lotMax = hi + glm::vec2(0.5f, 0.1f);

    lo = glm::vec2(1e9f);
    hi = glm::vec2(-1e9f);
    for (const auto* spots : {&L.queueSpots, &L.extraSpots})
        for (const level::SpotDef& s : *spots) add(s.position, glm::vec2(0.9f + 0.3f));
    const glm::vec2 truckHalf(kTruckLength * 0.5f + 0.2f, kTruckWidth * 0.5f);
    for (const level::StopDef& s : L.lane.stops) {
        if (s.role != level::StopRole::Main && s.role != level::StopRole::Upcoming) continue;
        add({s.x, L.lane.z}, truckHalf);
        if (s.role == level::StopRole::Main) add({s.x, L.lane.z - 5.0f}, glm::vec2(1.0f));
    }
    // The stops' marks on the lane's far edge.
    hi.y = std::max(hi.y, L.lane.z + 3.7f);
    f.topMin = lo - glm::vec2(0.3f, 0.0f);
    f.topMax = hi + glm::vec2(0.3f, 0.0f);
    return f;
}

LevelFrame FrameCamera(eng::Camera& camera, const level::LevelDef& L) {
    LevelFrame f = FrameOf(L);
    camera.bands.clear();
    if (L.cameraHeight || L.cameraCenter) {
        // The level sets its own view: the plain camera, as far as it says.
        glm::vec2 half = L.grid.worldSize * 0.5f;
        float zMax = std::max(half.y, L.lane.z + kTruckWidth * 0.5f);
        float width = 2.0f * half.x + 1.0f, height = zMax + half.y + 2.0f;
        float aspect = camera.canvas.y / camera.canvas.x;
        camera.worldHeight = L.cameraHeight ? *L.cameraHeight : std::max(height, width * aspect);
        camera.center = L.cameraCenter ? *L.cameraCenter : glm::vec2(0.0f, 0.5f * (zMax - half.y));
        return f;
    }
    const float W = camera.canvas.x, avail = kWorldTopY - kWorldBottomY;
    // The cars' own cells are what must fit, across and up: the kerb round them may run
    // off the sides or under the buttons. Across, the cars keep clear of the edges by the
    // margin; the queue and lane band may use the whole width.
    const float lotW = W - 2.0f * kEdgeMargin;
    const glm::vec2 carsMin = f.carsMin - glm::vec2(0.1f), carsMax = f.carsMax + glm::vec2(0.1f);
    const glm::vec2 lotSize = carsMax - carsMin, topSize = f.topMax - f.topMin;
    float kL = std::min(kMaxLotScale, lotW / lotSize.x), kT = std::min(kMaxLotScale, W / topSize.x);
    const float xL = 0.5f * (carsMin.x + carsMax.x), xT = 0.5f * (f.topMin.x + f.topMax.x);
    const float gap = f.topMin.y - carsMax.y;
    if (gap < 1.0f) {
        // Lot and queue meet: one scale for both, the narrower one's.
        glm::vec2 mn = glm::min(carsMin, f.topMin), mx = glm::max(carsMax, f.topMax);
        const float x = 0.5f * (mn.x + mx.x);
        // Centred on both, the lot keeps its margins at the side it reaches furthest.
        const float lotHalf = std::max(x - carsMin.x, carsMax.x - x);
        float k = std::min({kMaxLotScale, W / (mx.x - mn.x), 0.5f * lotW / lotHalf, avail / (mx.y - mn.y)});
        camera.bands = {{mn.y, k, x}};
        camera.bandsBottom = kWorldBottomY + 0.5f * (avail - (mx.y - mn.y) * k);
        return f;
    }
    // Over the road from the lot to the queue the scale eases from the lot's to the queue
    // band's within a unit, so a car leaving the lot shrinks as it would seen from a tilted
    // camera, never below its size in the queue.
    const float ease = std::min(1.0f, gap / 3.0f);
    auto height = [&](float kl, float kt) {
        const float kg = std::min(kl, kt);
        return lotSize.y * kl + topSize.y * kt + ease * (kl + kg) * 0.5f + (gap - ease) * kg;
    };
    if (height(kL, kT) > avail && kT < kL) {
        // Short of height, the cars to tap keep their size the longest: first the queue and
        // lane band (and the road, drawn at its scale) give way, down to a floor where the
        // trucks and their colours still read well; then the lot.
        const float kTFloor = std::min(kT, 30.0f);
        const float perKT = topSize.y + gap - ease * 0.5f, lotPart = lotSize.y + ease * 0.5f;
        kT = std::max(kTFloor, (avail - kL * lotPart) / perKT);
        if (kT == kTFloor) kL = std::max(kT, (avail - kT * perKT) / lotPart);
    }
    const float s = std::min(1.0f, avail / height(kL, kT));
    kL *= s;
    kT *= s;
    auto xAt = [&](float z) { return xL + (xT - xL) * std::clamp((z - carsMax.y) / gap, 0.0f, 1.0f); };
    const float z0 = carsMax.y, z1 = z0 + ease, z2 = f.topMin.y;
    camera.bands = {{z0, kL, xAt(z0)}, {z1, std::min(kL, kT), xAt(z1)}, {z2, kT, xAt(z2)}};
    camera.bandsBottom = kWorldBottomY + 0.5f * (avail - height(kL, kT)) + lotSize.y * kL;
    return f;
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
        if (!c.mystery) manager->AddCar(car);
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
        queue->ExtraTilesBadge = b->FindChild("AbilityHeliTiles");
        if (eng::GameObject* badge = b->FindChild("AbilityHeliTiles/Count")) queue->AbilityAvailableTiles = badge->GetComponent<eng::Text>();
    }

    queue->DirectLight = engine.FindIncludingInactive("DirectLight");
    queue->noCarAvailable = engine.FindIncludingInactive("noCarAvailable");

    // Ends a level where no tap can move anything any more.
    queueObj->AddComponent<SoftlockWatch>();

    auto* controller = Make("TruckController", root)->AddComponent<TruckController>();
    controller->AllTrucks = trucks;
    controller->AllStop = stops;

    // Last, so that its first build sees every car and spot of the lot.
    eng::GameObject* gridObj = Make("A*", root);
    gridObj->transform.setLocalPosition(L.grid.position);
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

    root->AddComponent<FramedLot>()->frame = FrameCamera(engine.camera(), L);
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

    // The interstitials' pacing, and the notice shown right before one.
    eng::GameObject* noticeCanvas = engine.CreateObject("AdNoticeCanvas");
    noticeCanvas->AddComponent<eng::Canvas>()->sortingOrder = 50;
    noticeCanvas->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* notice = Make("ShowingAdPanel", noticeCanvas);
    Rect(notice, {0.5f, 1.0f}, {0.0f, -320.0f}, {700.0f, 110.0f});
    notice->AddComponent<eng::Image>()->color = eng::Color{0.0f, 0.0f, 0.0f, 0.6f};
    eng::Text* noticeText = Label("InterTimer", notice, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 110.0f}, "", 52.0f);
    notice->SetActive(false);
    auto* interTimer = Make("TimerForInterAD", noticeCanvas)->AddComponent<TimerForInterAD>();
    interTimer->TotalTimer = CurrentServicesConfig().ads.leastPlaySecondsBetweenAds;
    interTimer->ShowingAdPanel = notice;
    interTimer->InterTimer = noticeText;
}

void RegisterScenes(eng::Engine& engine) {
    eng::EngineScope scope(engine);  // the builder is this game's
    LoadLevel::BuildLevel = [](const level::LevelDef& L, eng::GameObject* holder) { return BuildLevelObject(L, holder); };
    engine.RegisterScene(kFirstScene, eng::SceneInfo{"FirstScene", [](eng::Engine& e) { BuildFirstScene(e); }});
    engine.RegisterScene(kLevelScene, eng::SceneInfo{"LevelScene", [](eng::Engine& e) { BuildLevelScene(e); }});
    RegisterMenuScenes(engine);
}

}  // namespace scenes
