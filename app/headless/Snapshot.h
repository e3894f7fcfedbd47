// The headless driver's state snapshot: one JSON object with the clock, the saved game,
// the queue, the trucks, the level's progress, the panels on screen, and what was logged,
// sent to analytics and heard since the previous snapshot. Fields are listed in
// docs/scripting.md.
#pragma once
#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace driver {

// `soundsTaken` and `eventsTaken` count what earlier snapshots reported; they advance.
nlohmann::json TakeSnapshot(eng::Engine& engine, std::size_t& soundsTaken, std::size_t& eventsTaken);

// The number of a sound source named "Sound_NN", or -1.
int SoundNumberOf(const std::string& sourceName);

}  // namespace driver
