// What the top-down view shows, read from the scene once per frame: the lot, cars,
// trucks with their loaded slots, queue spots, stops and the lane, playing effects, and
// plain colliders for anything else. Reading and drawing are split so the drawing can
// be checked on a picture built by hand, and the reading on a scene.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class Engine;
}

namespace scenes {

// Positions are world X, Z; `y` is the height over the lot; `angle` is the heading on
// the X-Z plane as seen from above (radians from +X towards +Z); `half` is half the
// length along the heading and half the width across it.
struct Footprint {
    glm::vec2 pos{0.0f};
    float y = 0.0f;
    glm::vec2 half{1.0f, 0.5f};
    float angle = 0.0f;
};

struct CarView : Footprint {
    int color = 0;  // CarColor value
    bool vip = false;
    bool mystery = false;
    bool moving = false;
    bool highlighted = false;  // can be picked by the helicopter
    float wobble = 0.0f;       // radians: the shake of a car that cannot move
    float blocked = 0.0f;      // 0..1 while its wrong-move clip plays (1 at the start), else 0
    float revealAge = -1.0f;   // seconds since a mystery car showed its colour; < 0: not revealing
};

struct TruckView : Footprint {
    int color = 0;
    bool vipTruck = false;
    std::array<bool, 3> slots{};     // ordinary small cars shown
    std::array<bool, 3> vipSlots{};  // VIP small cars shown
    int vipPlacesFree = 0;           // VIP places of a VIP truck still waiting for their car
    bool moving = false;             // on its way along the lane (a tween moves it)
};

struct SpotView : Footprint {
    bool booked = false;
    int number = 0;
    float appear = 1.0f;  // its share of its size while it grows in on opening (`half` is scaled already)
};

struct StopView {
    glm::vec2 pos{0.0f};
    bool main = false, upcoming = false, exit = false;
};

struct EffectView {
    glm::vec2 pos{0.0f};
    float y = 0.0f;
    std::string kind;
    double age = 0.0;       // seconds since it started, on its own clock (game time, or real time for celebrations)
    double duration = 1.0;  // seconds; loops run on
    unsigned seed = 0;      // scatter of the pieces, fixed per play
};

struct HeliView : Footprint {
    int carried = -1;     // CarColor of the car on the hook, -1 when none
    bool flying = false;  // armed for a pick or on its way: the rotor turns
};

struct BoxView : Footprint {
    bool round = false;
};

// A car booth: its body, the way it faces (the direction its cars come out, on X-Z) and
// the number on its counter.
struct BoothView : Footprint {
    glm::vec2 facing{1.0f, 0.0f};
    int count = 0;
};

// The tutorial hand, floating over the car it points at.
struct HandView {
    glm::vec2 pos{0.0f};
    float y = 0.0f;
};

struct LotView {
    bool known = false;
    glm::vec2 min{0.0f}, max{0.0f};
    float cell = 1.0f;
    // A framed level: the lot above is the block its cars use, and the road runs up from
    // it to the lane as wide as `roadMin`..`roadMax` along X, from `roadMin.y` (the queue
    // band's foot) to `roadMax.y` (the lane's near edge).
    bool road = false;
    glm::vec2 roadMin{0.0f}, roadMax{0.0f};
    glm::vec2 origin{0.0f};  // a corner of the grid's cells, so bays line up with them
};

struct WorldView {
    LotView lot;
    std::vector<CarView> cars;
    std::vector<TruckView> trucks;
    std::vector<SpotView> spots;
    std::vector<StopView> stops;
    std::vector<EffectView> effects;
    std::vector<HeliView> helicopters;
    std::vector<BoothView> booths;
    std::vector<HandView> hands;  // the tutorial hand while it is shown
    std::vector<BoxView> others;  // colliders of objects none of the above claims
    double time = 0.0;            // game time, for the wobble of moving things
    double realTime = 0.0;        // real time, for what pulses also while paused
    bool pickLight = false;       // the main light is an area light: the player picks a car to lift
};

// Counts the wrong moves of a game from one look to the next: a car whose wrong-move
// clip started (again) since the last call. The front end answers each with a short
// sound, through the audio listener, so it follows the sound switch like every other.
class WrongMoveWatch {
public:
    int Take(eng::Engine& e);

private:
    // Play serial by clip player, sorted by player; and the list being made, kept so that
    // a look allocates nothing.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> serials_, now_;
};

// Reads the active scene. Objects inactive in the hierarchy are not shown.
WorldView CaptureWorld(eng::Engine& e);

}  // namespace scenes
