// The headless driver's state snapshot: one JSON object with the clock, the saved game,
// the queue, the trucks, the level's progress, the panels on screen, and what was logged,
// sent to analytics and heard since the previous snapshot. Fields are listed in
// docs/scripting.md.
#pragma once
#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace driver {

// `soundsTaken` and `eventsTaken` are the sequence numbers earlier snapshots reported up
// to; they advance. What the bounded lists dropped before a snapshot took it is counted
// in "dropped", a field that appears only then.
nlohmann::json TakeSnapshot(eng::Engine& engine, std::uint64_t& soundsTaken, std::uint64_t& eventsTaken);

// The number of a sound source named "Sound_NN", or -1.
int SoundNumberOf(const std::string& sourceName);

}  // namespace driver
