// The level scene as assembled from code and a level template: what the rules expect to
// find in it, and where it puts the world for the camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "gameplay/BusStop.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomCarCheck.h"
#include "gameplay/RandomCarCheck.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TruckController.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"
#include "level/LevelTemplate.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"
#include "scenes/GameView.h"
#include "scenes/LevelScene.h"
#include "sdk/Haptics.h"
#include "tests/driver/DriverTestUtil.h"
#include "ui/sound_controller.h"

namespace level_scene_test {

namespace {

constexpr double kDt = 1.0 / 60.0;

level::LevelDef ReadShipped(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Level_%02d.json", number);
    std::filesystem::path p = std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / name;
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    auto r = level::ParseLevel(ss.str(), p.string());
    if (!r.level) throw std::runtime_error(r.Describe(p.string()));
    return *r.level;
}

struct SceneAt {
    explicit SceneAt(int number) : def(ReadShipped(number)) {
        engine = std::make_unique<eng::Engine>();
        engine->prefs().SetInt(std::string(PrefKeys::TotalLevelPlayer), number - 1);
        FirebaseManager::Instance();
        scenes::RegisterScenes(*engine);
        engine->LoadSceneImmediate(scenes::kLevelScene);
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5); ++i) engine->Step(kDt);
    }
    level::LevelDef def;
    std::unique_ptr<eng::Engine> engine;
};

class LevelSceneOf : public ::testing::TestWithParam<int> {};

TEST_P(LevelSceneOf, HoldsWhatTheRulesExpect) {
    SceneAt s(GetParam());
    s.Seconds(0.2);
    eng::Engine& e = *s.engine;
    const level::LevelDef& L = s.def;
    const int unwalkable = eng::LayerMask::NameToLayer("Unwalkable");

    // The scene's singletons, one each.
    ASSERT_NE(LoadLevel::instance, nullptr);
    ASSERT_NE(QueueHandling::instance, nullptr);
    ASSERT_NE(TruckController::instance, nullptr);
    ASSERT_NE(Grid::instance, nullptr);
    ASSERT_NE(PathRequestManager::instance, nullptr);
    ASSERT_NE(sound_controller::instance, nullptr);
    ASSERT_NE(CurrentLevelManager::instance, nullptr);
    EXPECT_EQ(Grid::instance->gameObject()->GetComponent<Pathfinding>() != nullptr, true);
    EXPECT_GE(sound_controller::instance->sounds.size(), 29u);
    ASSERT_NE(e.FindObjectOfType<RandomWrongParti>(), nullptr);
    EXPECT_GE(e.FindObjectOfType<RandomWrongParti>()->AllParti.size(), 5u);
    ASSERT_NE(e.FindObjectOfType<GameManager>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<GameManager>()->winConfetti, nullptr);

    // Cars: every one listed, on "Unwalkable", with a collider and its template's colour.
    ASSERT_EQ(CurrentLevelManager::instance->AllCars().size(), L.cars.size());
    for (std::size_t i = 0; i < L.cars.size(); ++i) {
        SCOPED_TRACE(L.cars[i].name);
        eng::GameObject* car = CurrentLevelManager::instance->AllCars()[i].get();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name, L.cars[i].name);
        EXPECT_EQ(car->layer, unwalkable);
        auto* box = car->GetComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isActiveAndEnabled());
        Unit* u = car->GetComponent<Unit>();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(static_cast<int>(u->carColor), L.cars[i].color);
        EXPECT_EQ(u->VipCar, L.cars[i].vip);
        EXPECT_NE(u->RandomParti, nullptr);
        EXPECT_NE(u->SmokeParti, nullptr);
        EXPECT_FALSE(u->SpotLight->activeSelf());
    }

    // Trucks in lane order with "Truck" colliders and three hidden small cars each.
    ASSERT_EQ(TruckController::instance->AllTrucks.size(), L.trucks.size());
    for (std::size_t i = 0; i < L.trucks.size(); ++i) {
        eng::GameObject* t = TruckController::instance->AllTrucks[i];
        SCOPED_TRACE(t->name);
        EXPECT_EQ(t->name, L.trucks[i].name);
        EXPECT_EQ(t->tag, "Truck");
        ASSERT_NE(t->GetComponent<eng::BoxCollider>(), nullptr);
        auto* mt = t->GetComponent<MainTruck>();
        ASSERT_NE(mt, nullptr);
        EXPECT_EQ(static_cast<int>(mt->BusColor), L.trucks[i].color);
        for (auto* small : mt->AllSmallCars) {
            ASSERT_NE(small, nullptr);
            EXPECT_FALSE(small->activeSelf());
        }
        EXPECT_NE(mt->CarComeParti, nullptr);
        EXPECT_NE(mt->Truck_Ani, nullptr);
        auto* vip = t->GetComponent<VipTruckScript>();
        EXPECT_EQ(vip != nullptr, L.trucks[i].vip);
        if (vip) {
            EXPECT_EQ(vip->TotalVipCar + vip->TotalNormalCar, 3);
        }
    }

    // Stops in lane order with their roles.
    ASSERT_EQ(TruckController::instance->AllStop.size(), L.lane.stops.size());
    for (std::size_t i = 0; i < L.lane.stops.size(); ++i) {
        auto* bs = TruckController::instance->AllStop[i]->GetComponent<BusStop>();
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(bs->FullBus, L.lane.stops[i].role == level::StopRole::Exit);
        EXPECT_EQ(bs->MainStop, L.lane.stops[i].role == level::StopRole::Main);
        EXPECT_EQ(bs->UpcomingBus, L.lane.stops[i].role == level::StopRole::Upcoming);
        EXPECT_FLOAT_EQ(bs->raycastDistance, L.lane.stops[i].rayLength);
    }

    // Five spots numbered 1..5 in row order, with colliders; three extra spots asleep.
    ASSERT_EQ(QueueHandling::instance->AllQueueSpot.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        eng::GameObject* spot = QueueHandling::instance->AllQueueSpot[i];
        EXPECT_EQ(spot->GetComponent<QueueSpotChecker>()->SpotNumber, static_cast<int>(i) + 1);
        EXPECT_NE(spot->GetComponent<eng::BoxCollider>(), nullptr);
        EXPECT_EQ(spot->layer, 0);
    }
    ASSERT_EQ(QueueHandling::instance->ExtraQueueSpotForAbility.size(), 3u);
    for (auto* spot : QueueHandling::instance->ExtraQueueSpotForAbility) EXPECT_FALSE(spot->activeSelf());
    EXPECT_NE(QueueHandling::instance->ParkedParti, nullptr);
    EXPECT_NE(QueueHandling::instance->CarSmashParti, nullptr);
    EXPECT_NE(QueueHandling::instance->Chopper, nullptr);

    // The grid, centred on the origin, blocks what lies on "Unwalkable".
    EXPECT_EQ(Grid::instance->gridWorldSize, L.grid.worldSize);
    EXPECT_EQ(Grid::instance->unwalkableMask, 1 << unwalkable);
    EXPECT_EQ(Grid::instance->transform().position().x, 0.0f);
    EXPECT_EQ(Grid::instance->transform().position().z, 0.0f);

    // The panels the rules show, by name, on a canvas.
    for (const char* name : {"LevelText", "CoinCounter", "TileBtn", "HelicopterBtn"})
        EXPECT_NE(e.Find(name), nullptr) << name;
    for (const char* name : {"LevelComplete", "LevelFailed", "KeepPlaying"}) {
        eng::GameObject* g = e.FindIncludingInactive(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_FALSE(g->activeInHierarchy()) << name;
        EXPECT_NE(g->GetComponentInParent<eng::Canvas>(), nullptr) << name;
    }
    EXPECT_EQ(LoadLevel::instance->KeepPlaying->parentObject(), LoadLevel::instance->LevelFailed);
    eng::Rect coins = e.Find("CoinCounter")->GetComponent<eng::RectTransform>()->CanvasRect();
    EXPECT_FLOAT_EQ(coins.x + coins.w / 2, 314.0f);
    EXPECT_FLOAT_EQ(coins.y + coins.h / 2, 2321.0f);
}

// Portrait framing: the lot, the queue row, the main, upcoming and exit stops, and the
// point a car drives to below the truck all lie on the canvas, lane above queue above lot.
TEST_P(LevelSceneOf, CameraFramesLotQueueAndLane) {
    SceneAt s(GetParam());
    s.Seconds(0.2);
    eng::Camera& cam = s.engine->camera();
    const level::LevelDef& L = s.def;
    auto onCanvas = [&](glm::vec3 w, const std::string& what) {
        glm::vec2 p = cam.WorldToScreen(w);
        EXPECT_TRUE(p.x >= 0 && p.x <= 1080 && p.y >= 0 && p.y <= 2400) << what << " at " << p.x << "," << p.y;
        return p;
    };
    float lotTop = -1e9f;
    for (const auto& c : L.cars) {
        glm::vec2 p = onCanvas({c.position.x, 0, c.position.y}, c.name);
        lotTop = std::max(lotTop, p.y);
    }
    float queueLow = 1e9f;
    for (const auto& sp : L.queueSpots) queueLow = std::min(queueLow, onCanvas({sp.position.x, 0, sp.position.y}, "spot").y);
    EXPECT_GT(queueLow, lotTop);
    for (const auto& st : L.lane.stops) {
        if (st.role == level::StopRole::None) continue;
        glm::vec2 p = onCanvas({st.x, 0, L.lane.z}, st.name);
        EXPECT_GT(p.y, queueLow);
        if (st.role == level::StopRole::Main) onCanvas({st.x, 0, L.lane.z - 5}, "boarding point");
    }
    // Trucks advance towards +X: the exit stop is the lane's right end.
    EXPECT_EQ(L.lane.stops[0].role, level::StopRole::Exit);
    for (std::size_t i = 1; i < L.lane.stops.size(); ++i) EXPECT_LT(L.lane.stops[i].x, L.lane.stops[0].x);
}

// Trucks drive in at the start: the first truck stops at the main stop and the second at
// the upcoming stop, and those are the trucks the stops report (no truck passing through
// is taken for the one behind).
TEST_P(LevelSceneOf, FirstTrucksReachTheirStops) {
    SceneAt s(GetParam());
    s.Seconds(1.5);
    QueueHandling* q = QueueHandling::instance;
    ASSERT_NE(q->MainTruck, nullptr);
    EXPECT_EQ(q->MainTruck->name, s.def.trucks[0].name);
    ASSERT_NE(q->UpComingTruck, nullptr);
    ASSERT_GE(s.def.trucks.size(), 2u);
    EXPECT_EQ(q->UpComingTruck->name, s.def.trucks[1].name);
    EXPECT_FALSE(q->isTruckMoving());
    EXPECT_EQ(TruckController::instance->TotalPointsToComplete, static_cast<int>(s.def.trucks.size()));
    // The first free spot is number 1.
    ASSERT_NE(q->AvalibleSpot, nullptr);
    EXPECT_EQ(q->AvalibleSpot->GetComponent<QueueSpotChecker>()->SpotNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSceneOf, ::testing::Values(1, 2, 3, 4, 5));

// Flags of the template reach the level: the tutorial hand, and mystery cars that stay
// out of the lot's list while hidden.
TEST(LevelSceneFlags, TutorialAndMysteryCars) {
    drivertest::ScratchDir content("truckload-content");
    auto j = nlohmann::json::parse(drivertest::ShippedLevel(1));
    j["tutorial"] = true;
    j["cars"][8]["mystery"] = true;
    drivertest::WriteFile(content / "levels" / "Level_01.json", j.dump());
    eng::EngineConfig c;
    c.contentDir = content.str();
    eng::Engine e(std::move(c));
    scenes::RegisterScenes(e);
    e.LoadSceneImmediate(scenes::kLevelScene);
    for (int i = 0; i < 10; ++i) e.Step(kDt);

    ASSERT_NE(TutorialController::instance, nullptr);
    EXPECT_TRUE(LoadLevel::instance->isTutorial());
    ASSERT_NE(TutorialController::instance->HandIndicator, nullptr);
    EXPECT_TRUE(TutorialController::instance->HandIndicator->activeSelf());
    EXPECT_EQ(TutorialController::instance->currentLevelManager, CurrentLevelManager::instance);

    EXPECT_EQ(CurrentLevelManager::instance->AllCars().size(), 8u);
    eng::GameObject* hidden = e.Find("Car_09");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->GetComponent<Unit>()->isRandomCar);
    auto* check = hidden->GetComponent<RandomCarCheck>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Random_carColor, hidden->GetComponent<Unit>()->carColor);
    ASSERT_NE(check->QuestionMark, nullptr);
    EXPECT_TRUE(check->QuestionMark->activeSelf());
    // Revealed by its checker in time, not given up on with a warning.
    for (const auto& l : e.log().Lines()) EXPECT_EQ(l.text.find("mystery"), std::string::npos) << l.text;
}

TEST(FirstScene, WithAStoredAnswerHandsOverToTheLevelSceneAfterTheLoadingPanel) {
    eng::Engine e;
    e.prefs().SetInt("npa", 0);
    scenes::RegisterScenes(e);
    e.LoadSceneImmediate(scenes::kFirstScene);
    EXPECT_EQ(e.activeSceneIndex(), scenes::kFirstScene);
    for (int i = 0; i < 115; ++i) e.Step(kDt);
    EXPECT_EQ(e.activeSceneIndex(), scenes::kFirstScene);
    for (int i = 0; i < 10; ++i) e.Step(kDt);
    EXPECT_EQ(e.activeSceneIndex(), scenes::kLevelScene);
    EXPECT_NE(LoadLevel::instance, nullptr);
}

}  // namespace

// The count under the title follows the trucks that have driven off full: the number left,
// then the last one named, then nothing once the level is won.
TEST(TrucksLeft, CountsTheTrucksStillToFill) {
    SceneAt s(2);
    s.Seconds(0.2);
    eng::GameObject* label = s.engine->Find("TrucksLeft");
    ASSERT_NE(label, nullptr);
    TruckController* trucks = TruckController::instance;
    ASSERT_NE(trucks, nullptr);
    const int total = trucks->TotalPointsToComplete;
    ASSERT_EQ(total, static_cast<int>(s.def.trucks.size()));
    struct Case {
        int earned;
        std::string says;
    } cases[] = {{0, std::to_string(total) + " trucks left"}, {total - 2, "2 trucks left"}, {total - 1, "Last truck"}, {total, ""}, {0, std::to_string(total) + " trucks left"}};
    for (const Case& c : cases) {
        trucks->PointsEarned = c.earned;
        s.Seconds(kDt);
        EXPECT_EQ(label->GetComponent<eng::Text>()->text, c.says) << c.earned << " of " << total << " trucks gone";
    }
}

// The window takes the vibrations for its shake and a page hands them to the phone's motor
// too: each of the two readers gets every one once, whatever order they read in.
TEST(Bumps, TheWindowAndThePageEachFeelEveryVibrationOnce) {
    eng::Engine engine;
    std::size_t pageTook = 0;
    sdk::Haptics::MediumImpact();
    EXPECT_EQ(scenes::TakeBumps().size(), 1u);
    sdk::Haptics::HeavyImpact();
    std::vector<scenes::Bump> page = scenes::BumpsSince(pageTook);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_FALSE(page[0].heavy);
    EXPECT_TRUE(page[1].heavy);
    std::vector<scenes::Bump> window = scenes::TakeBumps();
    ASSERT_EQ(window.size(), 1u);
    EXPECT_TRUE(window[0].heavy);
    EXPECT_TRUE(scenes::BumpsSince(pageTook).empty());
    EXPECT_TRUE(scenes::TakeBumps().empty());
}

}  // namespace level_scene_test
