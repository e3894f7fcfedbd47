/*
 * Turns the entries of a level template into game objects: a maker hangs a new object under its
 * parent, adds the gameplay component and fills in its fields. Cars, spots and booths have flat
 * positions, whose first number becomes X and second Z. MakeCar is reached in two ways: directly
 * for cars already on the lot, and later through the builders a booth hands to its spawner. The
 * level builder makes the stops before the trucks, which hold pointers to them, and keeps the root
 * inactive until the fields are set.
 */
#include "scenes/LevelObjects.h"

#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/Ui.h"
#include "gameplay/BusStop.h"
#include "gameplay/CarSpawner.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomCarCheck.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"

namespace scenes {

namespace {

// Goes through the current engine, so one must be current whenever a maker runs, and also later
// when a booth's stored builder makes a car. The position is relative to the parent.
eng::GameObject* Child(const std::string& name, eng::GameObject* parent, glm::vec3 local = glm::vec3(0.0f)) {
    eng::GameObject* g = eng::Engine::Current().CreateObject(name, parent);
    g->transform.setLocalPosition(local);
    return g;
}

// Only sets the effect up; starting it is left to the component that receives the pointer.
eng::ParticleSystem* Effect(const std::string& name, const std::string& kind, eng::GameObject* parent,
                            glm::vec3 local = glm::vec3(0.0f), float duration = 1.0f, bool loop = false) {
    eng::GameObject* g = Child(name, parent, local);
    auto* p = g->AddComponent<eng::ParticleSystem>();
    p->kind = kind;
    p->duration = duration;
    p->loop = loop;
    return p;
}

// The paint of each colour as the car models carry it.
eng::Material CarPaint(int color) {
    // Indexed directly by the template's colour number, so the order of the rows must follow that
    // numbering.
    static const eng::Color kPaints[level::kColorCount] = {
        {0.87f, 0.17f, 0.17f, 1.0f}, {0.15f, 0.45f, 0.93f, 1.0f}, {0.16f, 0.67f, 0.28f, 1.0f},
        {0.95f, 0.95f, 0.93f, 1.0f}, {0.96f, 0.55f, 0.11f, 1.0f}, {0.98f, 0.84f, 0.15f, 1.0f},
        {0.57f, 0.24f, 0.77f, 1.0f}, {0.1f, 0.16f, 0.48f, 1.0f},  {0.96f, 0.49f, 0.75f, 1.0f},
    };
    // Guards the table lookup: a colour number outside the range gets a neutral grey instead of
    // reading past the table.
    if (color < 0 || color >= level::kColorCount) return {"Paint", eng::Color{0.5f, 0.5f, 0.52f, 1.0f}};
    return {std::string("Paint_") + level::ColorName(color), kPaints[color]};
}
const eng::Material kMysteryPaint{"Paint_Mystery", eng::Color{0.5f, 0.5f, 0.52f, 1.0f}};

}  // namespace

eng::GameObject* MakeCar(const level::CarDef& def, eng::GameObject* parent, RandomWrongParti* wrongMove) {
    eng::GameObject* car = Child(def.name, parent, glm::vec3(def.position.x, 0.0f, def.position.y));
    car->transform.setLocalRotation(eng::EulerDegrees(glm::vec3(0.0f, def.rotation, 0.0f)));
    // The path grid's mask holds this layer alone, so a car's collider blocks the cells it covers.
    car->layer = eng::LayerMask::NameToLayer("Unwalkable");

    // A hair smaller than its two cells, so that a car at rest blocks exactly those.
    auto* box = car->AddComponent<eng::BoxCollider>();
    box->setSize(glm::vec3(level::kCarWidth, kCarHeight, level::kCarLength));
    // Raised by half the height so that the box stands on the ground: with a height of 1 it spans
    // Y 0 to 1.
    box->setCenter(glm::vec3(0.0f, kCarHeight * 0.5f, 0.0f));

    eng::GameObject* body = Child("Body", car);
    auto* anim = body->AddComponent<eng::Animation>();
    anim->clips = {"CarIdle_Ani", "CarWrongAni", "CarParkedAni"};
    // Tyres, glass, and in slot 2 the paint; a mystery car starts in plain grey.
    auto* paint = body->AddComponent<eng::MeshRenderer>();
    paint->materials = {{"Tyres", eng::Color{0.1f, 0.1f, 0.11f, 1.0f}},
                        {"Glass", eng::Color{0.16f, 0.22f, 0.3f, 1.0f}},
                        def.mystery ? kMysteryPaint : CarPaint(def.color)};

    eng::GameObject* spotLight = Child("SpotLight", car, glm::vec3(0.0f, 0.05f, 0.0f));
    spotLight->SetActive(false);

    auto* unit = car->AddComponent<Unit>();
    // The true colour is stored even for a mystery car, whose grey is only paint. The cast is
    // unchecked, so CarColor must number its colours as the template does.
    unit->carColor = static_cast<CarColor>(def.color);
    unit->VipCar = def.vip;
    // Mystery cars wait for their checker to reveal them; until then they cannot be tapped.
    unit->isRandomCar = def.mystery;
    unit->SmokeParti = Effect("Smoke", "smoke", car, glm::vec3(0.0f, 0.3f, -1.0f), 0.5f, true);
    // Shared by the level's cars, not owned by this one.
    unit->RandomParti = wrongMove;
    unit->SpotLight = spotLight;

    if (def.mystery) {
        eng::GameObject* mark = Child("QuestionMark", car, glm::vec3(0.0f, kCarHeight + 0.8f, 0.0f));
        auto* check = car->AddComponent<RandomCarCheck>();
        // The checker keeps its paints in an order of its own, so each colour is put at the slot
        // MaterialIndexOf gives; a negative slot means the colour has no place there and is
        // skipped.
        for (int c = 0; c < level::kColorCount; ++c) {
            int slot = RandomCarCheck::MaterialIndexOf(static_cast<CarColor>(c));
            if (slot >= 0) check->ColorVarients[static_cast<std::size_t>(slot)] = CarPaint(c);
        }
        check->raycastDistance = level::kMysteryProbe;
        check->Random_carColor = static_cast<CarColor>(def.color);
        check->CarBody = paint;
        check->QuestionMark = mark;
        check->ColorRevealEffect = Effect("ColorRevealEffect", "reveal", car, glm::vec3(0.0f, kCarHeight, 0.0f), 0.4f);
    }
    return car;
}

// Stop 0 has no neighbour before it, so its truck starts right at the stop; an unknown stop gives
// 0. Otherwise the truck starts midway to the stop with the next lower index: with stops 0 and 1
// at X 12 and 6, a truck for stop 1 starts at 9. This relies on the stops being listed from the
// lane's right end.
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
    // The truck is not rotated, so its length runs along X, the lane's direction, whereas a car's
    // length runs along its own Z.
    box->setSize(glm::vec3(kTruckLength, kTruckHeight, kTruckWidth));
    box->setCenter(glm::vec3(0.0f, kTruckHeight * 0.5f, 0.0f));

    // The body tilts on arrival; the small cars ride on it.
    eng::GameObject* body = Child("Body", truck);
    auto* animator = body->AddComponent<eng::Animator>();
    animator->state = "TruckIdle";

    auto* mt = truck->AddComponent<MainTruck>();
    mt->BusColor = static_cast<CarColor>(def.color);
    // The stop the truck belongs to, not where it stands now: its starting X comes from
    // TruckStartX.
    mt->CurrentStop = stopObject;
    mt->Truck_Ani = animator;
    for (int s = 0; s < 3; ++s) {
        // Three seats at X -1.6, 0 and 1.6, within the truck's half length of 2.8. Each seat holds
        // a normal and a VIP car at the same point, both hidden, so either can be shown there.
        float x = -1.6f + 1.6f * static_cast<float>(s);
        eng::GameObject* small = Child("SmallCar_" + std::to_string(s + 1), body, glm::vec3(x, kTruckHeight, 0.0f));
        small->SetActive(false);
        mt->AllSmallCars[static_cast<std::size_t>(s)] = small;
        eng::GameObject* vip = Child("VipSmallCar_" + std::to_string(s + 1), body, glm::vec3(x, kTruckHeight, 0.0f));
        vip->SetActive(false);
        mt->VipSmallCars[static_cast<std::size_t>(s)] = vip;
    }
    mt->CarComeParti = Effect("CarComeParti", "sparkle", truck, glm::vec3(0.0f, kTruckHeight + 0.5f, 0.0f));

    // Only VIP trucks carry this component, with separate totals for the two kinds of car.
    if (def.vip) {
        auto* vip = truck->AddComponent<VipTruckScript>();
        vip->TotalVipCar = def.vipCars;
        vip->TotalNormalCar = def.normalCars;
    }
    return truck;
}

// The role becomes three flags, at most one of them true; a stop with another role has none set.
// The stop sits at Y -1 and a truck's box begins at Y 0, so the ray length must exceed 1 to reach
// it.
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
    // Outside the path grid's mask, so an empty spot does not block a car's way.
    spot->layer = eng::LayerMask::NameToLayer("Default");
    // Flat: a parked car stands higher, so a tap on it reaches the car, not the spot.
    auto* box = spot->AddComponent<eng::BoxCollider>();
    box->setSize(glm::vec3(level::kSpotSize, 0.1f, level::kSpotSize));
    box->setCenter(glm::vec3(0.0f, 0.05f, 0.0f));
    auto* q = spot->AddComponent<QueueSpotChecker>();
    q->SpotNumber = def.number;
    return spot;
}

eng::GameObject* MakeBooth(const level::BoothDef& def, eng::GameObject* parent, eng::GameObject* carHolder,
                           RandomWrongParti* wrongMove) {
    eng::GameObject* booth = Child(def.name, parent, glm::vec3(def.position.x, 0.0f, def.position.y));
    booth->layer = eng::LayerMask::NameToLayer("Unwalkable");
    auto* box = booth->AddComponent<eng::BoxCollider>();
    box->setSize(glm::vec3(level::kBoothSize, 1.5f, level::kBoothSize));
    box->setCenter(glm::vec3(0.0f, 0.75f, 0.0f));
    // The template gives the exit in the same coordinates as the booth, so the booth's position is
    // subtracted to make it local: a booth at (4, 2) with its exit at (4, 0) gets (0, 0, -2). The
    // plain difference holds because the booth is not rotated.
    eng::GameObject* exit =
        Child("SpwaningPoint", booth, glm::vec3(def.exit.x - def.position.x, 0.0f, def.exit.y - def.position.y));

    auto* spawner = booth->AddComponent<CarSpawner>();
    spawner->boothType = def.side == level::BoothSide::Left  ? BoothType::Left
                         : def.side == level::BoothSide::Top ? BoothType::Top
                                                             : BoothType::Right;
    spawner->raycastDistance = def.rayLength;
    spawner->CarHolder = carHolder;
    spawner->SpwaningPoint = exit;
    // Nothing is built yet: each entry is a builder, in template order, that makes its car when
    // called. The car's definition is copied into it and so outlives the template, but wrongMove
    // is kept as a bare pointer and must still exist at that time.
    for (const level::CarDef& car : def.cars)
        spawner->AllSpwaningCar.push_back([car, wrongMove](eng::GameObject* holder) {
            // The holder comes from the caller, and the car appears at its own template position
            // under it.
            eng::GameObject* made = MakeCar(car, holder, wrongMove);
            // Not to be tapped before it has come out.
            made->GetComponent<Unit>()->setEnabled(false);
            return made;
        });
    // The counter on the booth's roof.
    eng::GameObject* counter = Child("TotalCarLeft", booth, glm::vec3(0.0f, 1.6f, 0.0f));
    auto* label = counter->AddComponent<eng::Text>();
    label->text = std::to_string(def.cars.size());
    // The label takes no part in interface raycasts, so it cannot catch a tap.
    label->raycastTarget = false;
    spawner->TotalCarLeft = label;
    return booth;
}

eng::GameObject* MakeHelicopter(const level::LevelDef& L, eng::GameObject* parent) {
    eng::GameObject* heli = Child("Chopper", parent, L.helicopter.position);
    heli->transform.setLocalRotation(eng::EulerDegrees(L.helicopter.rotation));
    auto* chopper = heli->AddComponent<ChopperScript>();
    // The order fixes each model's index in All_Cars and is not that of the paint table, so a
    // colour number cannot serve as an index here.
    static const char* kModels[8] = {"Blue", "Green", "Orange", "Red", "White", "Yellow", "Purple", "Pink"};
    for (std::size_t i = 0; i < 8; ++i) {
        eng::GameObject* model = Child(std::string("CarriedCar_") + kModels[i], heli, glm::vec3(0.0f, -1.5f, 0.0f));
        // All eight hang at the same point, 1.5 below the helicopter's origin, so they start
        // hidden.
        model->SetActive(false);
        chopper->All_Cars[i] = model;
    }
    return heli;
}

}  // namespace scenes
