// The level scene (build index 1) and the first scene (build index 0), assembled from
// code. The level scene holds the loader, the feedback and the user interface; 0.05 s
// after it starts, the loader builds the level object from the level's template, which
// brings the lot, the queue, the lane and the components that run them.
#pragma once
#include "engine/Component.h"
#include "engine/Engine.h"
#include "level/LevelTemplate.h"

namespace scenes {

constexpr int kFirstScene = 0;
constexpr int kLevelScene = 1;

// Registers scenes 0 and 1 with the engine and sets up the loader's level builder.
void RegisterScenes(eng::Engine& engine);

void BuildFirstScene(eng::Engine& engine);
void BuildLevelScene(eng::Engine& engine);

// The level object of a checked template, under `holder` (which may be null). The object
// is assembled inactive and woken whole, so every component sees its level on Awake.
eng::GameObject* BuildLevelObject(const level::LevelDef& L, eng::GameObject* holder);

// What the camera frames, in world X, Z: the block of the lot the level's cars and booths
// use, and the band above it with the queue row (extra spots included), the truck point
// and the trucks at the loading and upcoming stops.
struct LevelFrame {
    glm::vec2 carsMin{0.0f}, carsMax{0.0f};  // the cells the cars and booths cover
    glm::vec2 lotMin{0.0f}, lotMax{0.0f};    // with a kerb's width round them
    glm::vec2 topMin{0.0f}, topMax{0.0f};
    float laneZ = 0.0f;
};

// The canvas the world is framed in, clear of the level's own buttons and labels (the
// ability buttons at the bottom, their charge badges included, kAbilityClearance below
// it; the level title, counters and trucks-left label at the top): canvas Y.
constexpr float kWorldBottomY = 330.0f;
constexpr float kAbilityClearance = 20.0f;
constexpr float kWorldTopY = 2080.0f;
// The least canvas pixels between a lot car and the canvas's left or right edge: a car
// against the edge reads as cut off, and a thumb reaching for it finds the phone's rim.
constexpr float kEdgeMargin = 32.0f;
// The lot is drawn at most this many canvas pixels per world unit, so a small lot does
// not turn its cars into boulders; the queue and lane band are fitted to the width.
constexpr float kMaxLotScale = 150.0f;

LevelFrame FrameOf(const level::LevelDef& L);

// Carried by the level object, for the front end's drawing of the lot.
class FramedLot : public eng::Component {
public:
    LevelFrame frame;
};

// The camera that frames the lot, the queue row and the lane in portrait: the lot as large
// as it fits within the edge margins (a car's short side above 110 canvas pixels on a lot
// up to eight columns wide), the queue and lane band as wide as the canvas, the empty road between
// them drawn shorter. A level's `camera` fields, when given, set a plain camera instead.
LevelFrame FrameCamera(eng::Camera& camera, const level::LevelDef& L);

}  // namespace scenes
