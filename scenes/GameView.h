// The one view of the running game that a host reads and feeds besides the engine: the
// headless driver and the window include this and the engine, nothing of the game's own
// folders. What a host may do to a game beyond it goes through the engine's input
// (taps, keys) like a player's.
//
// Every call reads the current engine (Engine::Current(), or the engine given).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "scenes/WorldView.h"

namespace scenes {

// ---- starting a game ----

// Reads and checks the level a run asks for: `level` 1..64 (stored as its index once
// accepted), or the template at `levelFile` in its place (the stored index is left as it
// is), or the stored level when neither is given. Empty on success, else why the level
// is refused; nothing is stored then.
std::string PrepareLevel(eng::Engine& e, std::optional<int> level, const std::string& levelFile);

// Reads and checks the settings of the ad layer, the consent service and the ad unit ids
// (content/config.json, and ads.json from `dataDir` when it holds one, else content/'s;
// docs/ads.md) and hands them to the game. Empty on success, else what is wrong and where.
// Call once the engine is made, before a scene starts.
std::string ConfigureServices(eng::Engine& e, const std::string& dataDir);

// The highest scene build index: scenes 0 to this one are in the build.
constexpr int kLastSceneIndex = 5;

// Starts the game as a player's starts: the first scene, which asks for consent, starts
// the services and loads the level scene.
void StartFirstScene(eng::Engine& e);

// Starts the game as the first scene would leave it (its services built, started with
// the stored consent answer and kept across loads) and builds the level scene now,
// before the first frame.
void StartLevelScene(eng::Engine& e);

// Where the analytics events of this game are appended, one JSON object a line.
void SetEventFile(const std::string& path);
// Whether the frame counter is shown over the game.
void SetShowFps(bool shown);

// ---- at rest or busy ----

// Watches a game from frame to frame: busy while a car moved since the last look, a
// tween runs, the trucks move, a path search waits, the level object is not yet built or
// a scene is loading in the background.
// A paused game (time scale 0) moves nothing that counts game time and is at rest.
class RestWatch {
public:
    bool Busy(eng::Engine& e);

private:
    struct CarAt {
        std::uint64_t key;  // slot and generation of the car's Unit
        glm::vec3 position;
    };
    // Creation order, as the engine lists the cars; two buffers swapped, so a look
    // allocates nothing once they have grown.
    std::vector<CarAt> lastCarPositions_, carPositions_;
    std::uint64_t lookedAt_ = 0;  // the pose generation at the last look
};

// The level object has been built, or has failed to build.
bool LevelBuilt(eng::Engine& e);
// A level scene is about to build its level (it has not started yet, or its level is
// scheduled and not built): false in the menu, the loading screens, and a level scene
// the lives gate held back.
bool LevelPending(eng::Engine& e);

// ---- panels ----

// Names of the active objects tagged "Panel".
std::vector<std::string> PanelsShown(eng::Engine& e);
// The popups a level opens once, the first time the player meets what they explain (a
// feature to come, an ability, a variant of the lot); each closes with NAME + "Close".
const std::vector<std::string>& FirstTimePopups();

// ---- what is reported, heard and felt ----

// The sounds a scene can ask for, by the clip name of its audio source. The front end
// makes each of these; a clip of any other name sounds as a plain blip.
namespace cue {
constexpr const char* kClick = "click";
constexpr const char* kParked = "parked";
constexpr const char* kFailed = "failed";
constexpr const char* kWon = "won";
constexpr const char* kTruck = "truck";
constexpr const char* kStart = "start";
constexpr const char* kMusic = "music";
constexpr const char* kWhoosh = "whoosh";
}  // namespace cue

// The state snapshot of docs/scripting.md. `soundsTaken` and `eventsTaken` are what
// earlier snapshots reported up to (sequence numbers); they advance. What the bounded
// lists dropped before a snapshot took it is counted in "dropped", a field that appears
// only then.
nlohmann::json TakeSnapshot(eng::Engine& e, std::uint64_t& soundsTaken, std::uint64_t& eventsTaken);
// The number of a sound source named "Sound_NN", or -1.
int SoundNumberOf(const std::string& sourceName);

// Vibrations the game asked for since the last call, strongest kind each.
struct Bump {
    bool heavy = false;
    std::int64_t frame = 0;
};
std::vector<Bump> TakeBumps();
// The same, for a second reader that must not take them from the first: every vibration
// from the `taken`-th on, drained or not; `taken` advances.
std::vector<Bump> BumpsSince(std::size_t& taken);

}  // namespace scenes
