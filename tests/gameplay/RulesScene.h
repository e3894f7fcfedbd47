// A small level scene built in code for the rules: a lot with a walkability grid, a row
// of five queue spots, a lane of six stops with trucks rolling in, the level loader's
// panels, the sound table and the wrong-move effects. Cars are added per test.
//
// The lane (X of each stop, entry 0 first): exit 12, main 6, upcoming 0, then -6, -12,
// -18. Truck k stands at entry k + 1 with entry k + 2 as its stop, so its roll at scene
// start ends where it stands and truck 0 is loaded at the main stop. The queue row lies at Z 6.5, the lot below Z 0, the lane
// at Z 15; a car bound for the truck drives to Z 10.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "engine/Audio.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "gameplay/BusStop.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TruckController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"
#include "level/CarColor.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"
#include "ui/sound_controller.h"

namespace rules_test {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kRowZ = 6.5f;
constexpr float kLaneZ = 15.0f;
inline const float kStopX[] = {12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -18.0f};
inline const float kSpotX[] = {-11.5f, -8.5f, -5.5f, -2.5f, 0.5f};

struct TruckDesc {
    CarColor colour;
    int vipPlaces = -1;  // >= 0 makes a VIP truck with this many VIP places (the rest ordinary)
};

class RulesScene : public ::testing::Test {
protected:
    eng::Engine engine;

    QueueHandling* queue = nullptr;
    std::vector<QueueSpotChecker*> spots;
    TruckController* lane = nullptr;
    std::vector<eng::GameObject*> stops;
    std::vector<MainTruck*> trucks;
    LoadLevel* loader = nullptr;
    CurrentLevelManager* level = nullptr;
    RandomWrongParti* wrong = nullptr;
    GameManager* confetti = nullptr;
    eng::GameObject* levelFailed = nullptr;
    eng::GameObject* levelComplete = nullptr;
    eng::GameObject* keepPlaying = nullptr;
    int carCount = 0;

    RulesScene() {
        eng::PlayerPrefs::SetString(std::string(PrefKeys::sound_on), "on");
        eng::PlayerPrefs::SetString(std::string(PrefKeys::vibration_on), "on");
    }

    // Builds the scene with these trucks (truck 0 is the first to load) and steps until
    // the trucks stand at their stops, the queue is at rest and the check that the main
    // truck's arrival starts is over.
    void Build(const std::vector<TruckDesc>& lineUp, int levelIndex = 3) {
        BuildSoundsAndPanels(levelIndex);
        BuildGrid();
        BuildQueue();
        BuildLane(lineUp);
        Run(2.0);
        ASSERT_EQ(queue->MainTruck, trucks[0]->gameObject());
        if (trucks.size() > 1) {
            ASSERT_EQ(queue->UpComingTruck, trucks[1]->gameObject());
        }
        ASSERT_FALSE(queue->isTruckMoving());
    }

    Unit* AddCar(CarColor colour, glm::vec3 at, bool vip = false) {
        eng::GameObject* g = engine.CreateObject("Car_" + std::to_string(carCount++));
        g->transform.setLocalPosition(at);
        auto* box = g->AddComponent<eng::BoxCollider>();
        box->setSize(glm::vec3(0.9f, 1.0f, 0.9f));
        box->setCenter(glm::vec3(0.0f, 0.5f, 0.0f));
        auto* anim = g->AddComponent<eng::Animation>();
        anim->clips = {"CarWrongAni", "CarParkedAni", "CarIdle_Ani"};
        auto* smoke = engine.CreateObject("Smoke", g)->AddComponent<eng::ParticleSystem>();
        smoke->loop = true;
        Unit* u = g->AddComponent<Unit>();
        u->carColor = colour;
        u->VipCar = vip;
        u->SmokeParti = smoke;
        u->RandomParti = wrong;
        u->SpotLight = engine.CreateObject("SpotLight", g);
        u->SpotLight->SetActive(false);
        level->AddCar(g);
        g->layer = eng::LayerMask::NameToLayer("Unwalkable");
        return u;
    }

    // The truck as if `booked` cars were booked for it, through its one writer.
    static void Book(MainTruck* truck, int booked) {
        rules::TruckFill fill = truck->Fill();
        fill.booked = booked;
        truck->SetFill(fill);
    }

    // A car parked straight in queue spot `i` as if it had driven there (booked, listed).
    Unit* ParkInSpot(CarColor colour, int i, bool vip = false) {
        Unit* u = AddCar(colour, SpotPos(i) + glm::vec3(0, 0, 0.3f), vip);
        level->RemoveCar(u->gameObject()->name);
        Step();  // the car's own start puts it at rest in the lot first
        QueueSpotChecker* spot = spots[static_cast<std::size_t>(i)];
        u->gameObject()->layer = eng::LayerMask::NameToLayer("Default");
        u->Ismoved = true;
        u->target = spot->gameObject();
        spot->gameObject()->layer = eng::LayerMask::NameToLayer("Unwalkable");
        spot->SpotState = CurrentState::Filled;
        spot->MakeSpotFilled(u->gameObject());
        queue->MakeNextSpotFree();
        return u;
    }

    static glm::vec3 SpotPos(int i) { return glm::vec3(kSpotX[i], 0.0f, kRowZ); }

    double frameDt = kFrame;
    void Step() { engine.Step(frameDt); }
    void Run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / frameDt));
        for (int i = 0; i < frames; ++i) Step();
    }
    // Steps until `done` holds (at most `limit` seconds); the game time it then reads.
    double RunUntil(const std::function<bool()>& done, double limit = 30.0) {
        const int frames = static_cast<int>(std::lround(limit / frameDt));
        for (int i = 0; i < frames && !done(); ++i) Step();
        return engine.time().time;
    }
    double Now() const { return engine.time().time; }

    void Tap(Unit* car) {
        engine.QueueTap(engine.camera().WorldToScreen(car->transform().position()));
        Step();
    }

    bool Gone(Unit* car) const { return car == nullptr; }
    static bool Alive(const eng::Ref<Unit>& r) { return static_cast<bool>(r); }

    int SoundsPlayed(int index) {
        int n = 0;
        for (const auto& p : engine.audio().played)
            if (p.source == "Sound_" + std::to_string(index)) ++n;
        return n;
    }
    std::size_t Waiting() const {
        std::size_t n = 0;
        for (const auto& r : queue->WaitingCars())
            if (r) ++n;
        return n;
    }
    int ShownModels(const MainTruck* t) const {
        int n = 0;
        for (auto* m : t->AllSmallCars)
            if (m && m->activeSelf()) ++n;
        for (auto* m : t->VipSmallCars)
            if (m && m->activeSelf()) ++n;
        return n;
    }

private:
    void BuildSoundsAndPanels(int levelIndex) {
        eng::GameObject* soundObj = engine.CreateObject("Sounds");
        std::vector<eng::Ref<eng::AudioSource>> sources;
        for (int i = 0; i < 29; ++i) {
            auto* src = engine.CreateObject("Sound_" + std::to_string(i), soundObj)->AddComponent<eng::AudioSource>();
            src->clip = "clip" + std::to_string(i);
            sources.emplace_back(src);
        }
        auto* sc = soundObj->AddComponent<sound_controller>();
        sc->sounds = sources;

        eng::GameObject* loaderObj = engine.CreateObject("LoadLevel");
        loader = loaderObj->AddComponent<LoadLevel>();
        loader->setEnabled(false);  // its own start would build a level from content/
        RunningLevel::Get().SetLevelPlayed(levelIndex);
        levelFailed = engine.CreateObject("LevelFailed");
        keepPlaying = engine.CreateObject("KeepPlaying", levelFailed);
        levelFailed->SetActive(false);
        levelComplete = engine.CreateObject("LevelComplete");
        levelComplete->SetActive(false);
        loader->LevelFailed = levelFailed;
        loader->KeepPlaying = keepPlaying;
        loader->LevelComplete = levelComplete;

        level = engine.CreateObject("Level")->AddComponent<CurrentLevelManager>();

        eng::GameObject* fx = engine.CreateObject("WrongFx");
        wrong = fx->AddComponent<RandomWrongParti>();
        for (int i = 0; i < 5; ++i)
            wrong->AllParti.push_back(engine.CreateObject("Wrong_" + std::to_string(i), fx)->AddComponent<eng::ParticleSystem>());
        confetti = engine.CreateObject("GameManager")->AddComponent<GameManager>();
        confetti->winConfetti = engine.CreateObject("Confetti")->AddComponent<eng::ParticleSystem>();
    }

    void BuildGrid() {
        eng::GameObject* g = engine.CreateObject("A*");
        g->SetActive(false);
        auto* grid = g->AddComponent<Grid>();
        grid->gridWorldSize = glm::vec2(40.0f, 40.0f);
        grid->nodeRadius = 0.5f;
        grid->unwalkableMask = eng::LayerMask::GetMask({"Unwalkable"});
        g->AddComponent<Pathfinding>();
        g->AddComponent<PathRequestManager>();
        g->SetActive(true);
    }

    void BuildQueue() {
        eng::GameObject* q = engine.CreateObject("QueueHandling");
        queue = q->AddComponent<QueueHandling>();
        queue->ParkedParti = engine.CreateObject("ParkedParti")->AddComponent<eng::ParticleSystem>();
        queue->CarSmashParti = engine.CreateObject("CarSmashParti")->AddComponent<eng::ParticleSystem>();
        for (int i = 0; i < 5; ++i) {
            eng::GameObject* s = engine.CreateObject("Spot_" + std::to_string(i + 1));
            s->transform.setLocalPosition(SpotPos(i));
            auto* box = s->AddComponent<eng::BoxCollider>();
            box->setSize(glm::vec3(0.9f, 0.2f, 0.9f));
            box->isTrigger = true;
            auto* spot = s->AddComponent<QueueSpotChecker>();
            spot->SpotNumber = i + 1;
            spots.push_back(spot);
            queue->AllQueueSpot.push_back(s);
        }
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* s = engine.CreateObject("ExtraSpot_" + std::to_string(i + 1));
            s->transform.setLocalPosition(glm::vec3(3.5f + 3.0f * static_cast<float>(i), 0.0f, kRowZ - 3.0f));
            s->SetActive(false);
            s->AddComponent<eng::BoxCollider>()->setSize(glm::vec3(0.9f, 0.2f, 0.9f));
            s->AddComponent<QueueSpotChecker>()->SpotNumber = 6 + i;
            queue->ExtraQueueSpotForAbility.push_back(s);
        }
    }

    void BuildLane(const std::vector<TruckDesc>& lineUp) {
        eng::GameObject* tcObj = engine.CreateObject("TruckController");
        lane = tcObj->AddComponent<TruckController>();
        for (int i = 0; i < 6; ++i) {
            eng::GameObject* s = engine.CreateObject("Stop_" + std::to_string(i));
            s->transform.setLocalPosition(glm::vec3(kStopX[i], 0.0f, kLaneZ));
            auto* stop = s->AddComponent<BusStop>();
            stop->FullBus = i == 0;
            stop->MainStop = i == 1;
            stop->UpcomingBus = i == 2;
            stop->raycastDistance = 5.0f;
            stops.push_back(s);
            lane->AllStop.push_back(s);
        }
        for (std::size_t k = 0; k < lineUp.size(); ++k) {
            eng::GameObject* t = engine.CreateObject("Truck_" + std::to_string(k));
            t->tag = "Truck";
            const std::size_t startStop = std::min<std::size_t>(k + 2, 5);
            // Standing where its first roll ends, so each stop sees its own truck from the start.
            t->transform.setLocalPosition(glm::vec3(kStopX[startStop - 1], 1.0f, kLaneZ));
            auto* box = t->AddComponent<eng::BoxCollider>();
            box->setSize(glm::vec3(4.0f, 1.0f, 2.0f));
            eng::GameObject* body = engine.CreateObject("Body", t);
            auto* ani = body->AddComponent<eng::Animator>();
            if (lineUp[k].vipPlaces >= 0) {
                auto* vip = t->AddComponent<VipTruckScript>();
                vip->TotalVipCar = lineUp[k].vipPlaces;
                vip->TotalNormalCar = 3 - lineUp[k].vipPlaces;
            }
            auto* truck = t->AddComponent<MainTruck>();
            truck->BusColor = lineUp[k].colour;
            truck->CurrentStop = stops[startStop];
            truck->Truck_Ani = ani;
            for (int m = 0; m < 3; ++m) {
                eng::GameObject* model = engine.CreateObject("Model_" + std::to_string(m), t);
                model->transform.setLocalPosition(glm::vec3(-1.0f + static_cast<float>(m), 0.5f, 0.0f));
                model->SetActive(false);
                truck->AllSmallCars[static_cast<std::size_t>(m)] = model;
                eng::GameObject* vipModel = engine.CreateObject("VipModel_" + std::to_string(m), t);
                vipModel->SetActive(false);
                truck->VipSmallCars[static_cast<std::size_t>(m)] = vipModel;
            }
            truck->CarComeParti = engine.CreateObject("CarComeParti", t)->AddComponent<eng::ParticleSystem>();
            trucks.push_back(truck);
            lane->AllTrucks.push_back(t);
        }
    }
};

}  // namespace rules_test
