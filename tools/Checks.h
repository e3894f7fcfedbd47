// The level tool's checks: the game's own checker (everything the game refuses), then the
// rules a shipped level must keep on top: a lot that fits a phone's width, and booths
// whose exit the lot keeps clear (the rules model lets a booth's first car out at once).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "level/LevelTemplate.h"

namespace tools {

// The most columns of cars a lot may be wide: at about 110 px a car on a 1080 px screen.
constexpr int kMaxCarColumns = 8;
// The least a car may measure across, in pixels of a 1080 px wide screen, as framed.
constexpr float kMinCarPixels = 110.0f;

struct CheckedLevel {
    std::optional<level::LevelDef> level;  // set when the game's checker takes it
    std::vector<std::string> problems;     // "<file>: <path>: <message>", one each
};

// Reads and checks one file.
CheckedLevel CheckFile(const std::string& file);
// Where the camera puts the lot's cars and booths: each clear of the screen's sides by
// the edge margin and above the ability buttons. One message per thing out of place.
std::vector<std::string> FramingProblems(const eng::Camera& camera, const level::LevelDef& def);
// The tool's own rules, for a level the game takes.
std::vector<std::string> ShippingProblems(const level::LevelDef& def, const std::string& file);

}  // namespace tools
