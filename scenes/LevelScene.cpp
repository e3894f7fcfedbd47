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
#include "scenes/LevelObjects.h"

namespace scenes {

namespace {

// Every number a rule plays, up to the settings panel's own (28).
constexpr int kSoundCount = 29;
constexpr int kMusicSound = 27;
const char* const kSoundClips[] = {"click", "car_parked", "level_failed", "level_won", "truck_arrives", "level_start"};

eng::GameObject* Make(const std::string& name, eng::GameObject* parent = nullptr) {
    return eng::Engine::Current().CreateObject(name, parent);
}

eng::ParticleSystem* Effect(const std::string& name, const std::string& kind, eng::GameObject* parent,
                            float duration = 1.0f) {
    auto* p = Make(name, parent)->AddComponent<eng::ParticleSystem>();
    p->kind = kind;
    p->duration = duration;
    return p;
}

eng::RectTransform* Rect(eng::GameObject* g, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto* rt = g->AddComponent<eng::RectTransform>();
    rt->Place(anchor, pos, size);
    return rt;
}

eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 const std::string& text, float fontSize) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, anchor, pos, size);
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    // Labels never swallow a tap meant for the lot.
    t->raycastTarget = false;
    return t;
}

eng::Button* MakeButton(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, const std::string& sprite) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, anchor, pos, size);
    auto* img = g->AddComponent<eng::Image>();
    img->sprite = sprite;
    auto* b = g->AddComponent<eng::Button>();
    // The button's picture is its first child, which the lock fades.
    eng::GameObject* icon = Make(name + "Icon", g);
    icon->AddComponent<eng::RectTransform>()->Stretch();
    auto* iconImg = icon->AddComponent<eng::Image>();
    iconImg->sprite = sprite + "_icon";
    iconImg->raycastTarget = false;
    return b;
}

eng::GameObject* Panel(const std::string& name, eng::GameObject* parent, const std::string& title) {
    eng::GameObject* g = Make(name, parent);
    g->tag = "Panel";
    g->AddComponent<eng::RectTransform>()->Stretch();
    auto* shade = g->AddComponent<eng::Image>();
    shade->sprite = "panel";
    shade->color = eng::Color{0.0f, 0.0f, 0.0f, 0.75f};
    Label(name + "Title", g, {0.5f, 0.5f}, {0.0f, 400.0f}, {900.0f, 160.0f}, title, 96.0f);
    return g;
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
    for (const auto& b : L.booths) MakeBooth(b, booths);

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
        eng::GameObject* hand = Make("HandIndicator", root);
        hand->SetActive(false);
        auto* tutorial = Make("TutorialController", root)->AddComponent<TutorialController>();
        tutorial->currentLevelManager = manager;
        tutorial->HandIndicator = hand;
    }
    int mystery = static_cast<int>(std::count_if(L.cars.begin(), L.cars.end(), [](const level::CarDef& c) { return c.mystery; }));
    if (mystery > 0)
        eng::Debug::LogWarning("level " + L.name + ": " + std::to_string(mystery) +
                               " mystery cars stay hidden: this build has no checker to reveal them");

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

    eng::GameObject* wrong = engine.CreateObject("RandomWrongParti");
    auto* wrongMove = wrong->AddComponent<RandomWrongParti>();
    static const char* kWrong[5] = {"oops", "nope", "blocked", "cross", "shake"};
    for (int i = 0; i < 5; ++i)
        wrongMove->AllParti.push_back(Effect("WrongParti_" + std::to_string(i + 1), kWrong[i], wrong, 1.0f));

    // Sounds by number; the report names them by their source's number.
    eng::GameObject* soundObj = engine.CreateObject("sound_controller");
    soundObj->SetActive(false);
    auto* sounds = soundObj->AddComponent<sound_controller>();
    for (int i = 0; i < kSoundCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Sound_%02d", i);
        auto* src = Make(name, soundObj)->AddComponent<eng::AudioSource>();
        src->clip = i < static_cast<int>(std::size(kSoundClips)) ? kSoundClips[i] : "sound_" + std::to_string(i);
        if (i == kMusicSound) src->loop = true;
        sounds->sounds.push_back(src);
    }
    sounds->sound_no = kMusicSound;
    soundObj->SetActive(true);

    // The user interface.
    eng::GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>()->Stretch();

    eng::Text* levelText = Label("LevelText", canvas, {0.5f, 1.0f}, {0.0f, -180.0f}, {600.0f, 120.0f}, "Level", 72.0f);
    int coins = engine.prefs().GetInt(std::string(PrefKeys::TotalCoinsCounter), 0);
    eng::GameObject* coinBox = Make("CoinCounter", canvas);
    Rect(coinBox, {0.0f, 0.0f}, {314.0f, 2321.0f}, {260.0f, 90.0f});
    Label("Counter", coinBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {260.0f, 90.0f}, std::to_string(coins), 56.0f);

    eng::Button* tileBtn = MakeButton("TileBtn", canvas, {0.0f, 0.0f}, {300.0f, 200.0f}, {220.0f, 220.0f}, "tiles");
    eng::Button* heliBtn = MakeButton("HelicopterBtn", canvas, {0.0f, 0.0f}, {780.0f, 200.0f}, {220.0f, 220.0f}, "helicopter");
    // Each ability button carries its charge badge and its lock mark (shown while locked).
    struct Marks {
        eng::Button* button;
        const char* badge;
        const char* lock;
    };
    for (const Marks& m : {Marks{tileBtn, "AbilityHeliTiles", "TilesLock"}, Marks{heliBtn, "AbilityHeliCircle", "HelicopterLock"}}) {
        eng::GameObject* badge = Make(m.badge, m.button->gameObject());
        Rect(badge, {1.0f, 1.0f}, {-20.0f, -20.0f}, {80.0f, 80.0f});
        Label("Count", badge, {0.5f, 0.5f}, {0.0f, 0.0f}, {80.0f, 80.0f}, "1", 44.0f);
        eng::GameObject* lock = Make(m.lock, m.button->gameObject());
        Rect(lock, {0.5f, 0.5f}, {0.0f, 0.0f}, {120.0f, 120.0f});
        lock->SetActive(false);
    }

    eng::GameObject* complete = Panel("LevelComplete", canvas, "Level Complete");
    complete->SetActive(false);
    eng::GameObject* failed = Panel("LevelFailed", canvas, "Level Failed");
    eng::GameObject* keep = Make("KeepPlaying", failed);
    keep->tag = "Panel";
    Rect(keep, {0.5f, 0.5f}, {0.0f, -100.0f}, {700.0f, 200.0f});
    Label("KeepPlayingText", keep, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 200.0f}, "Keep playing - 400", 64.0f);
    failed->SetActive(false);

    // The countdown notice before an interstitial; off (no total) in this build, since
    // the level flow shows its interstitial at the reward screen instead.
    eng::GameObject* notice = Make("ShowingAdPanel", canvas);
    Rect(notice, {0.5f, 1.0f}, {0.0f, -320.0f}, {700.0f, 110.0f});
    notice->AddComponent<eng::Image>()->color = eng::Color{0.0f, 0.0f, 0.0f, 0.6f};
    eng::Text* noticeText = Label("InterTimer", notice, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 110.0f}, "", 52.0f);
    notice->SetActive(false);
    auto* interTimer = Make("TimerForInterAD", canvas)->AddComponent<TimerForInterAD>();
    interTimer->TotalTimer = 0;
    interTimer->ShowingAdPanel = notice;
    interTimer->InterTimer = noticeText;

    eng::GameObject* holder = engine.CreateObject("LevelHolder");

    eng::GameObject* loaderObj = engine.CreateObject("LoadLevel");
    loaderObj->SetActive(false);
    auto* loader = loaderObj->AddComponent<LoadLevel>();
    loader->LevelHolder = holder;
    loader->Level_Text = levelText;
    loader->LevelComplete = complete;
    loader->LevelFailed = failed;
    loader->KeepPlaying = keep;
    loader->TileBtn = tileBtn;
    loader->HelicopterBtn = heliBtn;
    loaderObj->SetActive(true);
}

void RegisterScenes(eng::Engine& engine) {
    LoadLevel::BuildLevel = [](const level::LevelDef& L, eng::GameObject* holder) { return BuildLevelObject(L, holder); };
    engine.RegisterScene(kFirstScene, eng::SceneInfo{"FirstScene", [](eng::Engine& e) { BuildFirstScene(e); }});
    engine.RegisterScene(kLevelScene, eng::SceneInfo{"LevelScene", [](eng::Engine& e) { BuildLevelScene(e); }});
}

}  // namespace scenes
