#include "scenes/LevelObjects.h"

#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "gameplay/BusStop.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"

namespace scenes {

namespace {

eng::GameObject* Child(const std::string& name, eng::GameObject* parent, glm::vec3 local = glm::vec3(0.0f)) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->transform.localPosition = local;
    return g;
}

eng::ParticleSystem* Effect(const std::string& name, const std::string& kind, eng::GameObject* parent,
                            glm::vec3 local = glm::vec3(0.0f), float duration = 1.0f, bool loop = false) {
    eng::GameObject* g = Child(name, parent, local);
    auto* p = g->AddComponent<eng::ParticleSystem>();
    p->kind = kind;
    p->duration = duration;
    p->loop = loop;
    return p;
}

}  // namespace

eng::GameObject* MakeCar(const level::CarDef& def, eng::GameObject* parent, RandomWrongParti* wrongMove) {
    eng::GameObject* car = Child(def.name, parent, glm::vec3(def.position.x, 0.0f, def.position.y));
    car->transform.localRotation = eng::EulerDegrees(glm::vec3(0.0f, def.rotation, 0.0f));
    car->layer = eng::LayerMask::NameToLayer("Unwalkable");

    // A hair smaller than its two cells, so that a car at rest blocks exactly those.
    auto* box = car->AddComponent<eng::BoxCollider>();
    box->size = glm::vec3(level::kCarWidth, kCarHeight, level::kCarLength);
    box->center = glm::vec3(0.0f, kCarHeight * 0.5f, 0.0f);

    eng::GameObject* body = Child("Body", car);
    auto* anim = body->AddComponent<eng::Animation>();
    anim->clips = {"CarIdle_Ani", "CarWrongAni", "CarParkedAni"};

    eng::GameObject* spotLight = Child("SpotLight", car, glm::vec3(0.0f, 0.05f, 0.0f));
    spotLight->SetActive(false);

    auto* unit = car->AddComponent<Unit>();
    unit->carColor = static_cast<CarColor>(def.color);
    unit->VipCar = def.vip;
    // Mystery cars wait for their checker to reveal them; until then they cannot be tapped.
    unit->isRandomCar = def.mystery;
    unit->SmokeParti = Effect("Smoke", "smoke", car, glm::vec3(0.0f, 0.3f, -1.0f), 0.5f, true);
    unit->RandomParti = wrongMove;
    unit->SpotLight = spotLight;
    return car;
}

float TruckStartX(const level::LevelDef& L, const level::TruckDef& def) {
    int i = L.IndexOfStop(def.stop);
    const auto& stops = L.lane.stops;
    if (i <= 0) return i == 0 ? stops[0].x : 0.0f;
    return 0.5f * (stops[static_cast<std::size_t>(i)].x + stops[static_cast<std::size_t>(i - 1)].x);
}

eng::GameObject* MakeTruck(const level::TruckDef& def, const level::LevelDef& L, eng::GameObject* parent,
                           eng::GameObject* stopObject) {
    eng::GameObject* truck = Child(def.name, parent, glm::vec3(TruckStartX(L, def), 0.0f, L.lane.z));
    truck->tag = "Truck";
    auto* box = truck->AddComponent<eng::BoxCollider>();
    box->size = glm::vec3(kTruckLength, kTruckHeight, kTruckWidth);
    box->center = glm::vec3(0.0f, kTruckHeight * 0.5f, 0.0f);

    // The body tilts on arrival; the small cars ride on it.
    eng::GameObject* body = Child("Body", truck);
    auto* animator = body->AddComponent<eng::Animator>();
    animator->state = "TruckIdle";

    auto* mt = truck->AddComponent<MainTruck>();
    mt->BusColor = static_cast<CarColor>(def.color);
    mt->CurrentStop = stopObject;
    mt->Truck_Ani = animator;
    for (int s = 0; s < 3; ++s) {
        float x = -1.6f + 1.6f * static_cast<float>(s);
        eng::GameObject* small = Child("SmallCar_" + std::to_string(s + 1), body, glm::vec3(x, kTruckHeight, 0.0f));
        small->SetActive(false);
        mt->AllSmallCars[static_cast<std::size_t>(s)] = small;
        eng::GameObject* vip = Child("VipSmallCar_" + std::to_string(s + 1), body, glm::vec3(x, kTruckHeight, 0.0f));
        vip->SetActive(false);
        mt->VipSmallCars[static_cast<std::size_t>(s)] = vip;
    }
    mt->CarComeParti = Effect("CarComeParti", "sparkle", truck, glm::vec3(0.0f, kTruckHeight + 0.5f, 0.0f));

    if (def.vip) {
        auto* vip = truck->AddComponent<VipTruckScript>();
        vip->TotalVipCar = def.vipCars;
        vip->TotalNormalCar = def.normalCars;
    }
    return truck;
}

eng::GameObject* MakeStop(const level::StopDef& def, float laneZ, eng::GameObject* parent) {
    eng::GameObject* stop = Child(def.name, parent, glm::vec3(def.x, kStopY, laneZ));
    auto* bs = stop->AddComponent<BusStop>();
    bs->MainStop = def.role == level::StopRole::Main;
    bs->UpcomingBus = def.role == level::StopRole::Upcoming;
    bs->FullBus = def.role == level::StopRole::Exit;
    bs->raycastDistance = def.rayLength;
    return stop;
}

eng::GameObject* MakeSpot(const level::SpotDef& def, const std::string& name, eng::GameObject* parent) {
    eng::GameObject* spot = Child(name, parent, glm::vec3(def.position.x, 0.0f, def.position.y));
    spot->layer = eng::LayerMask::NameToLayer("Default");
    // Flat: a parked car stands higher, so a tap on it reaches the car, not the spot.
    auto* box = spot->AddComponent<eng::BoxCollider>();
    box->size = glm::vec3(level::kSpotSize, 0.1f, level::kSpotSize);
    box->center = glm::vec3(0.0f, 0.05f, 0.0f);
    auto* q = spot->AddComponent<QueueSpotChecker>();
    q->SpotNumber = def.number;
    return spot;
}

eng::GameObject* MakeBooth(const level::BoothDef& def, eng::GameObject* parent) {
    eng::GameObject* booth = Child(def.name, parent, glm::vec3(def.position.x, 0.0f, def.position.y));
    booth->layer = eng::LayerMask::NameToLayer("Unwalkable");
    auto* box = booth->AddComponent<eng::BoxCollider>();
    box->size = glm::vec3(1.9f, 1.5f, 1.9f);
    box->center = glm::vec3(0.0f, 0.75f, 0.0f);
    Child("SpwaningPoint", booth, glm::vec3(def.exit.x - def.position.x, 0.0f, def.exit.y - def.position.y));
    if (!def.cars.empty())
        eng::Debug::LogWarning("booth " + def.name + " holds " + std::to_string(def.cars.size()) +
                               " cars that this build does not release yet");
    return booth;
}

eng::GameObject* MakeHelicopter(const level::LevelDef& L, eng::GameObject* parent) {
    eng::GameObject* heli = Child("Chopper", parent, L.helicopter.position);
    heli->transform.localRotation = eng::EulerDegrees(L.helicopter.rotation);
    auto* chopper = heli->AddComponent<ChopperScript>();
    static const char* kModels[8] = {"Blue", "Green", "Orange", "Red", "White", "Yellow", "Purple", "Pink"};
    for (std::size_t i = 0; i < 8; ++i) {
        eng::GameObject* model = Child(std::string("CarriedCar_") + kModels[i], heli, glm::vec3(0.0f, -1.5f, 0.0f));
        model->SetActive(false);
        chopper->All_Cars[i] = model;
    }
    return heli;
}

}  // namespace scenes
