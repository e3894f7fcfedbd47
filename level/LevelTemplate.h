// A level template: everything one level brings to the level scene, read from
// content/levels/Level_NN.json (the format is described in docs/levels.md). Parsing
// checks the whole file before anything is built: a level that fails is refused with
// every problem found, each naming the file, the field (a JSON path such as
// `cars[3].color`) and what is wrong, so that a broken level never half-builds.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "level/CarColor.h"

namespace level {

// Colours as cars and trucks number them (CarColor by value).
constexpr int kColorCount = kCarColorCount;
// Names of the colours 0..8, as a level may also write them.
const char* ColorName(int color);
std::optional<int> ColorFromName(const std::string& name);

enum class StopRole { None, Main, Upcoming, Exit };
enum class BoothSide { Right, Left, Top };

struct CarDef {
    std::string name;
    int color = 0;
    glm::vec2 position{0.0f};  // world X, Z on the lot
    float rotation = 0.0f;     // degrees about the vertical axis
    bool vip = false;
    bool mystery = false;
};

struct StopDef {
    std::string name;
    float x = 0.0f;
    StopRole role = StopRole::None;
    float rayLength = 0.0f;
};

struct TruckDef {
    std::string name;
    int color = 0;
    std::string stop;  // the stop it stands at before its first move
    bool vip = false;
    int vipCars = 0;     // VIP places, when vip
    int normalCars = 3;  // ordinary places, when vip
};

struct SpotDef {
    int number = 0;
    glm::vec2 position{0.0f};
};

struct BoothDef {
    std::string name;
    BoothSide side = BoothSide::Right;
    glm::vec2 position{0.0f};
    glm::vec2 exit{0.0f};  // where a released car comes to rest
    float rayLength = 1.0f;
    std::vector<CarDef> cars;  // released in this order; their positions are not used
};

struct LevelDef {
    std::string file;  // where it was read from
    std::string name;
    bool tutorial = false;

    struct {
        glm::vec2 worldSize{0.0f};  // X, Z extent
        float nodeRadius = 0.5f;
        glm::vec3 position{0.0f};
    } grid;

    struct {
        float z = 0.0f;  // the lane runs along X at this Z
        std::vector<StopDef> stops;  // lane order: the first entry is the lane's right end
    } lane;

    std::vector<TruckDef> trucks;
    std::vector<SpotDef> queueSpots;  // the five spots of the row, in row order
    std::vector<SpotDef> extraSpots;  // the three spots the extra-spots ability opens
    std::vector<CarDef> cars;
    std::vector<BoothDef> booths;

    struct {
        glm::vec3 position{27.9f, 7.0f, -6.1f};
        glm::vec3 rotation{0.0f};  // Euler degrees
    } helicopter;

    std::optional<glm::vec2> cameraCenter;  // world X, Z; computed from the layout when absent
    std::optional<float> cameraHeight;      // world units shown by the screen's height

    int IndexOfStop(const std::string& stopName) const;
};

struct LevelError {
    std::string path;     // JSON path of the field, "" for the file as a whole
    std::string message;  // what is wrong
};

struct LevelParseResult {
    std::optional<LevelDef> level;  // set only when there is no error
    std::vector<LevelError> errors;
    // All errors, one a line: "<file>: <path>: <message>".
    std::string Describe(const std::string& file) const;
};

// The most a level may hold. A phone's screen shows about nine columns of cars at a size
// a finger can tap, and a frame's budget covers the lot's path searches and the lane's
// trucks; the ladder's largest lots (about 70 cars in six to eight rows) stay well within.
// Cars and booth cars together fill at most kMaxTrucks trucks.
constexpr int kMaxLotCars = 120;    // cars[]
constexpr int kMaxBoothCars = 60;   // all booths' cars together
constexpr int kMaxBooths = 6;
constexpr int kMaxTrucks = 60;
constexpr int kMaxStops = kMaxTrucks + 4;  // a stop per truck, the exit, the loading stop, a few spare

// Parses and checks a level. `file` names the source in the result and in messages.
LevelParseResult ParseLevel(const std::string& text, const std::string& file);

// Footprint of a car at rest (world units): one grid cell wide, two long. Colliders are
// built a hair smaller so that a car blocks only its own cells.
constexpr float kCarWidth = 0.9f;
constexpr float kCarLength = 1.9f;
// A queue spot's footprint: a square that blocks the cells it covers once booked.
constexpr float kSpotSize = 1.8f;
// A booth's body: a square of this edge around its position, on "Unwalkable".
constexpr float kBoothSize = 1.9f;
// A booth's exit ray starts this far from its centre towards the side it faces, just
// inside its body, so the body itself never blocks it.
constexpr float kBoothMouth = 0.8f;
// How far a mystery car's side probes reach from its centre: past the small gap to a car
// beside it or ahead of it.
constexpr float kMysteryProbe = 1.5f;

// Where a booth's exit ray starts (world X, Z) and which way it points.
glm::vec2 BoothRayOrigin(const BoothDef& b);
glm::vec2 BoothRayAxis(BoothSide side);

}  // namespace level
