#include "scenes/WorldView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Physics.h"
#include "level/LevelTemplate.h"
#include "gameplay/BusStop.h"
#include "gameplay/CarSpawner.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainLight.h"
#include "gameplay/MainTruck.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "gameplay/VipTruckScript.h"
#include "pathfinding/Grid.h"
#include "scenes/LevelObjects.h"
#include "scenes/LevelScene.h"

namespace scenes {

namespace {

eng::GameObject* ObjectOf(eng::GameObject* g) { return g; }

// Accepts null, so callers can pass optional references straight in. An object already marked for
// destruction counts as gone, although it is still in the scene.
bool Shown(eng::GameObject* g) { return g && g->activeInHierarchy() && !g->destroyPending(); }

// An object facing +X gives 0 and one facing +Z gives half of pi. If it points straight up or
// down, no direction is left on the ground plane, and 0 is returned.
float Heading(const eng::GameObject& g) {
    glm::vec3 f = g.transform.forward();
    if (std::abs(f.x) + std::abs(f.z) < 1e-5f) return 0.0f;
    return std::atan2(f.z, f.x);
}

// Where an object stands and how big it looks from above: its collider's footprint if
// it has one, else the given size.
Footprint FootprintOf(const eng::GameObject& g, glm::vec2 fallbackHalf) {
    Footprint f;
    glm::vec3 p = g.transform.position();
    f.pos = {p.x, p.z};
    f.y = p.y;
    f.angle = Heading(g);
    f.half = fallbackHalf;
    for (const auto& c : g.components())
        if (auto* col = dynamic_cast<const eng::Collider*>(c.get())) {
            // The first collider found decides, enabled or not. It replaces the position and the
            // size, while the height and the heading still come from the transform. The two
            // extents are swapped for a box because a footprint puts the length along the heading
            // first.
            eng::ColliderShape s = eng::WorldShape(*col);
            f.pos = s.center;
            if (s.box)
                f.half = {s.halfExtents.y, s.halfExtents.x};
            else
                f.half = {s.radius, s.radius};
            break;
        }
    return f;
}

// A mystery car's reveal runs while its reveal effect plays; the effect outlives the
// checker that started it.
float RevealAge(eng::Engine& e, const eng::GameObject& car) {
    // Clamped at 0 because a negative age means that no reveal is running. An effect started at
    // 5.0 gives 1.5 when the game clock reads 6.5.
    for (eng::ParticleSystem* ps : car.GetComponentsInChildren<eng::ParticleSystem>())
        if (ps->kind == "reveal" && ps->isPlaying()) return static_cast<float>(std::max(0.0, e.time().time - ps->startedAt()));
    return -1.0f;
}

BoothView BoothOf(const eng::GameObject& g, const CarSpawner& b) {
    BoothView v;
    static_cast<Footprint&>(v) = FootprintOf(g, {0.95f, 0.95f});
    glm::vec3 axis = CarSpawner::RayAxis(b.boothType);
    v.facing = {axis.x, axis.z};
    v.count = b.ScoreVisual;
    return v;
}

}  // namespace

WorldView CaptureWorld(eng::Engine& e) {
    WorldView w;
    w.time = e.time().time;
    w.realTime = e.time().unscaledTime;
    // Every scene is drawn; only the level scene has the lot's light.
    if (const MainLight* light = e.FindObjectOfType<MainLight>()) w.pickLight = light->type == LightType::Area;
    std::set<const eng::GameObject*> claimed;
    // Each kind of thing is found through the engine's index of its type, not by a walk
    // over every object: an object is drawn as the first kind it is found as, and as its
    // first component of that kind, which `c` is set to.
    auto claim = [&]<typename T>(T*& c) -> eng::GameObject* {
        eng::GameObject* g = c->gameObject();
        if (!Shown(g) || claimed.count(g)) return nullptr;
        claimed.insert(g);
        c = g->GetComponent<T>();
        return g;
    };

    // Most of the time no car shakes and none is revealed: then no car's children are
    // looked through for either.
    bool anyWrongMove = false, anyReveal = false;
    for (eng::Animation* a : e.FindObjectsOfType<eng::Animation>(true)) anyWrongMove = anyWrongMove || a->IsPlaying("CarWrongAni");
    for (eng::ParticleSystem* ps : e.FindObjectsOfType<eng::ParticleSystem>(true)) anyReveal = anyReveal || (ps->isPlaying() && ps->kind == "reveal");
    // The car whose wrong-move clip started last, for the wrong-move effects.
    double lastBlockedAt = -1e300;
    glm::vec2 lastBlocked{0.0f};
    bool haveBlocked = false;
    for (Unit* u : e.FindObjectsOfType<Unit>(true)) {
        eng::GameObject* g = claim(u);
        if (!g) continue;
        CarView c;
        static_cast<Footprint&>(c) = FootprintOf(*g, {1.0f, 0.5f});
        c.color = static_cast<int>(u->carColor);
        c.vip = u->VipCar;
        c.mystery = u->isRandomCar;
        c.moving = u->Ismoved;
        c.highlighted = u->ChopperWork;
        if (anyWrongMove)
            for (eng::Animation* a : g->GetComponentsInChildren<eng::Animation>())
            if (a->IsPlaying("CarWrongAni")) {
                double age = e.time().time - a->startedAt();
                const double left = std::max(0.0, 1.0 - age / std::max(0.05f, a->clipLength));
                c.wobble = 0.22f * static_cast<float>(std::sin(age * 45.0) * left);
                c.blocked = static_cast<float>(left);
                if (a->startedAt() >= lastBlockedAt) {
                    lastBlockedAt = a->startedAt();
                    lastBlocked = c.pos;
                    haveBlocked = true;
                }
            }
        c.revealAge = anyReveal ? RevealAge(e, *g) : -1.0f;
        w.cars.push_back(c);
    }
    for (CarSpawner* b : e.FindObjectsOfType<CarSpawner>(true))
        if (eng::GameObject* g = claim(b)) w.booths.push_back(BoothOf(*g, *b));
    for (MainTruck* t : e.FindObjectsOfType<MainTruck>(true)) {
        eng::GameObject* g = claim(t);
        if (!g) continue;
        TruckView v;
        static_cast<Footprint&>(v) = FootprintOf(*g, {3.0f, 1.2f});
        v.color = static_cast<int>(t->BusColor);
        v.moving = e.tweens().IsTweening(g);
        for (std::size_t i = 0; i < 3 && i < std::size(t->AllSmallCars); ++i)
            v.slots[i] = Shown(ObjectOf(t->AllSmallCars[i]));
        for (std::size_t i = 0; i < 3 && i < std::size(t->VipSmallCars); ++i)
            v.vipSlots[i] = Shown(ObjectOf(t->VipSmallCars[i]));
        if (auto* vip = g->GetComponent<VipTruckScript>()) {
            v.vipTruck = true;
            v.vipPlacesFree = std::max(0, vip->TotalVipCar - t->VipCarReceived());
        }
        w.trucks.push_back(v);
    }
    for (QueueSpotChecker* s : e.FindObjectsOfType<QueueSpotChecker>(true)) {
        eng::GameObject* g = claim(s);
        if (!g) continue;
        SpotView v;
        static_cast<Footprint&>(v) = FootprintOf(*g, {1.1f, 0.6f});
        v.booked = s->SpotState == CurrentState::Filled;
        v.number = s->SpotNumber;
        v.appear = std::max(0.0f, s->appear);
        v.half *= v.appear;
        w.spots.push_back(v);
    }
    for (BusStop* s : e.FindObjectsOfType<BusStop>(true)) {
        eng::GameObject* g = claim(s);
        if (!g) continue;
        StopView v;
        glm::vec3 p = g->transform.position();
        v.pos = {p.x, p.z};
        v.main = s->MainStop;
        v.upcoming = s->UpcomingBus;
        v.exit = s->FullBus;
        w.stops.push_back(v);
    }
    for (ChopperScript* heli : e.FindObjectsOfType<ChopperScript>(true)) {
        eng::GameObject* g = claim(heli);
        if (!g) continue;
        HeliView h;
        static_cast<Footprint&>(h) = FootprintOf(*g, {1.6f, 0.8f});
        h.flying = heli->AnimationWorking;
        for (eng::GameObject* model : heli->All_Cars) {
            if (!Shown(model)) continue;
            // The model's name ends in its colour's name.
            for (int c = 0; c < 9; ++c) {
                std::string colour = level::ColorName(c);
                const std::string& n = model->name;
                if (n.size() > colour.size() && n.compare(n.size() - colour.size(), colour.size(), colour) == 0 &&
                    n[n.size() - colour.size() - 1] == '_')
                    h.carried = c;
            }
        }
        w.helicopters.push_back(h);
    }
    // The lot: a framed level says where it lies; the path grid gives its cells, and its
    // bounds when nothing framed it.
    bool lotFramed = false;
    for (FramedLot* framed : e.FindObjectsOfType<FramedLot>(true)) {
        eng::GameObject* g = framed->gameObject();
        if (!Shown(g) || claimed.count(g)) continue;
        const LevelFrame& f = g->GetComponent<FramedLot>()->frame;
        lotFramed = true;
        w.lot.known = true;
        w.lot.min = f.lotMin;
        w.lot.max = f.lotMax;
        w.lot.road = f.topMin.y > f.lotMax.y;
        w.lot.roadMin = {f.topMin.x, f.topMin.y};
        w.lot.roadMax = {f.topMax.x, f.laneZ - kTruckWidth * 0.5f};
    }
    for (Grid* grid : e.FindObjectsOfType<Grid>(true)) {
        eng::GameObject* g = grid->gameObject();
        if (!Shown(g) || claimed.count(g)) continue;
        grid = g->GetComponent<Grid>();
        w.lot.cell = std::max(0.25f, grid->nodeRadius * 2.0f);
        glm::vec3 p = g->transform.position();
        glm::vec2 size(grid->gridWorldSize.x, grid->gridWorldSize.y);
        w.lot.origin = glm::vec2(p.x, p.z) - size * 0.5f;
        if (lotFramed) continue;
        w.lot.known = size.x > 0 && size.y > 0;
        w.lot.min = glm::vec2(p.x, p.z) - size * 0.5f;
        w.lot.max = glm::vec2(p.x, p.z) + size * 0.5f;
    }

    for (eng::ParticleSystem* ps : e.FindObjectsOfType<eng::ParticleSystem>()) {
        eng::GameObject* g = ps->gameObject();
        // An object shows its first effect only.
        if (!Shown(g) || g->GetComponent<eng::ParticleSystem>() != ps || !ps->isPlaying()) continue;
        EffectView fx;
        glm::vec3 p = g->transform.position();
        fx.pos = {p.x, p.z};
        fx.y = p.y;
        fx.kind = ps->kind;
        fx.age = ps->age();
        // The wrong-move effects belong to the car that could not move, wherever their
        // holder stands in the scene.
        if (haveBlocked && g->parentObject() && g->parentObject()->GetComponent<RandomWrongParti>()) fx.pos = lastBlocked;
        fx.duration = ps->loop ? 0.0 : ps->duration;
        fx.seed = static_cast<unsigned>(ps->playSerial() * 2654435761u) ^ g->slot();
        w.effects.push_back(fx);
    }
    // Whatever else stands in the way: a grey box or disc for each object with a collider
    // that is not part of a thing drawn above.
    std::set<const eng::GameObject*> boxed;
    for (eng::Collider* col : e.FindObjectsOfType<eng::Collider>()) {
        eng::GameObject* g = col->gameObject();
        if (!Shown(g) || !boxed.insert(g).second) continue;
        bool underClaimed = false;
        for (const eng::GameObject* p = g; p && !underClaimed; p = p->parentObject()) underClaimed = claimed.count(p) > 0;
        if (underClaimed) continue;
        BoxView b;
        static_cast<Footprint&>(b) = FootprintOf(*g, {0.5f, 0.5f});
        for (const auto& c : g->components())
            if (auto* first = dynamic_cast<const eng::Collider*>(c.get())) {
                b.round = !first->IsBox();
                break;
            }
        w.others.push_back(b);
    }

    // Only the tutorial level has the hand.
    if (TutorialController* t = TutorialController::instance)
        if (eng::GameObject* hand = t->HandIndicator; Shown(hand)) {
            glm::vec3 p = hand->transform.position();
            w.hands.push_back(HandView{{p.x, p.z}, p.y});
        }

    if (!w.lot.known && !w.cars.empty()) {
        // No grid to say where the lot is: frame the cars with a margin of a bay.
        glm::vec2 mn(1e9f), mx(-1e9f);
        for (const CarView& c : w.cars) {
            float r = std::max(c.half.x, c.half.y);
            mn = glm::min(mn, c.pos - glm::vec2(r));
            mx = glm::max(mx, c.pos + glm::vec2(r));
        }
        w.lot.known = true;
        w.lot.min = mn - glm::vec2(1.0f);
        w.lot.max = mx + glm::vec2(1.0f);
        w.lot.cell = 1.0f;
    }
    return w;
}

int WrongMoveWatch::Take(eng::Engine& e) {
    int started = 0;
    now_.clear();
    for (eng::Animation* a : e.FindObjectsOfType<eng::Animation>(false)) {
        const std::uint64_t key = static_cast<std::uint64_t>(a->slot()) << 32 | a->generation();
        now_.emplace_back(key, a->playSerial());
        auto was = std::lower_bound(serials_.begin(), serials_.end(), std::pair{key, std::uint64_t{0}});
        const std::uint64_t before = was != serials_.end() && was->first == key ? was->second : 0;
        // Whose clip it is, only for a clip that started since the last look.
        if (a->playSerial() != before && a->current() == "CarWrongAni" && a->gameObject() && a->gameObject()->GetComponentInParent<Unit>())
            ++started;
    }
    std::sort(now_.begin(), now_.end());
    serials_.swap(now_);
    return started;
}

}  // namespace scenes
