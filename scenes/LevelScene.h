// The level scene (build index 1) and the first scene (build index 0), assembled from
// code. The level scene holds the loader, the feedback and the user interface; 0.05 s
// after it starts, the loader builds the level object from the level's template, which
// brings the lot, the queue, the lane and the components that run them.
#pragma once
#include "engine/Engine.h"
#include "flow/LevelTemplate.h"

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

// The camera that frames the lot, the queue row and the lane in portrait.
void FrameCamera(eng::Camera& camera, const level::LevelDef& L);

}  // namespace scenes
