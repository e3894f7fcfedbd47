/*
 * Turns a level file into a list of messages saying why it is not fit to ship. CheckFile reads and
 * parses the file, and a level that parses goes on to ShippingProblems, which measures the lot,
 * frames it with the level scene's own camera and passes that camera to FramingProblems. Rule
 * breaches are gathered rather than ending the check at the first, so one run reports them
 * together. The functions share no state, but a camera must already be framed for the level before
 * FramingProblems can judge it.
 */
#include "tools/Checks.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/Engine.h"
#include "scenes/LevelScene.h"

namespace tools {

CheckedLevel CheckFile(const std::string& file) {
    CheckedLevel out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.problems.push_back(file + ": cannot be read");
        return out;
    }
    std::stringstream text;
    text << in.rdbuf();
    level::LevelParseResult parsed = level::ParseLevel(text.str(), file);
    if (!parsed.level) {
        for (const auto& e : parsed.errors) out.problems.push_back(file + ": " + (e.path.empty() ? "" : e.path + ": ") + e.message);
        return out;
    }
    // Runs before the move below, which empties the parsed level. The level is handed over even
    // when this finds problems, so a caller must look at both fields.
    out.problems = ShippingProblems(*parsed.level, file);
    out.level = std::move(parsed.level);
    return out;
}

std::vector<std::string> FramingProblems(const eng::Camera& camera, const level::LevelDef& def) {
    std::vector<std::string> p;
    // Projects two opposite corners of a footprint on the ground (y = 0); min and max then sort
    // them, whichever way round they land on screen.
    auto body = [&](const std::string& what, glm::vec2 centre, glm::vec2 half) {
        const glm::vec2 a = glm::vec2(camera.WorldToScreen({centre.x - half.x, 0.0f, centre.y - half.y}));
        const glm::vec2 b = glm::vec2(camera.WorldToScreen({centre.x + half.x, 0.0f, centre.y + half.y}));
        const float left = std::min(a.x, b.x), right = std::max(a.x, b.x), bottom = std::min(a.y, b.y);
        // The narrower of the two side gaps; it goes negative when the footprint runs off the
        // screen.
        const float margin = std::min(left, camera.canvas.x - right);
        // Half a pixel of slack keeps rounding in the projection from failing a lot framed exactly
        // to the margin.
        if (margin < scenes::kEdgeMargin - 0.5f)
            p.push_back(what + ": framed " + std::to_string(static_cast<int>(std::floor(margin))) +
                        " px from the side of the screen; keep " + std::to_string(static_cast<int>(scenes::kEdgeMargin)) + " px clear");
        if (bottom < scenes::kWorldBottomY - 0.5f)
            p.push_back(what + ": framed down to canvas y " + std::to_string(static_cast<int>(std::floor(bottom))) +
                        ", under the ability buttons (they reach up to " + std::to_string(static_cast<int>(scenes::kWorldBottomY)) + ")");
    };
    for (std::size_t i = 0; i < def.cars.size(); ++i) {
        const level::CarDef& c = def.cars[i];
        // The sine is near 1 in size at 90 and 270 degrees and near 0 at 0 and 180, so either
        // sideways heading swaps width and length.
        const bool turned = std::abs(std::sin(glm::radians(c.rotation))) > 0.7f;
        const glm::vec2 half = 0.5f * (turned ? glm::vec2(level::kCarLength, level::kCarWidth) : glm::vec2(level::kCarWidth, level::kCarLength));
        body("cars[" + std::to_string(i) + "]", c.position, half);
    }
    for (std::size_t i = 0; i < def.booths.size(); ++i)
        body("booths[" + std::to_string(i) + "]", def.booths[i].position, glm::vec2(0.5f * level::kBoothSize));
    return p;
}

std::vector<std::string> ShippingProblems(const level::LevelDef& def, const std::string& file) {
    std::vector<std::string> p;
    // Columns: the cells across that the lot's cars cover, booth exits included.
    std::set<int> columns;
    // Floor, not a plain cast: a cast would put x = -0.5 and x = 0.5 both in column 0 instead of
    // -1 and 0.
    auto column = [](float x) { return static_cast<int>(std::floor(x)); };
    for (const auto& c : def.cars) columns.insert(column(c.position.x));
    for (const auto& b : def.booths) columns.insert(column(b.exit.x));
    if (!columns.empty()) {
        // The set is sorted, so its ends are the outermost columns, and empty columns between them
        // count too: cars at x = -3.5 and 2.5 give 2 - (-4) + 1 = 7.
        const int wide = *columns.rbegin() - *columns.begin() + 1;
        if (wide > kMaxCarColumns)
            p.push_back(file + ": cars: the lot is " + std::to_string(wide) + " columns of cars wide; at most " +
                        std::to_string(kMaxCarColumns) + " fit a phone's width at a size a finger can tap");
    }
    // As the level scene frames it on a 1080 x 2400 screen, every car must be large
    // enough for a finger.
    {
        eng::Camera camera;
        camera.canvas = {1080.0f, 2400.0f};
        scenes::FrameCamera(camera, def);
        float smallest = 1e9f;
        for (const auto& c : def.cars) smallest = std::min(smallest, level::kCarWidth * camera.ScaleAt(c.position));
        for (const auto& b : def.booths) smallest = std::min(smallest, level::kCarWidth * camera.ScaleAt(b.exit));
        if (!def.cars.empty() && smallest < kMinCarPixels)
            p.push_back(file + ": cars: framed on a 1080 px wide screen a car is " + std::to_string(static_cast<int>(smallest)) +
                        " px across, below the " + std::to_string(static_cast<int>(kMinCarPixels)) + " px a finger needs");
        // FramingProblems does not know the file, so its name is added here.
        for (const std::string& m : FramingProblems(camera, def)) p.push_back(file + ": " + m);
    }
    // A lot car in a booth's exit ray would keep the booth shut until it leaves, which the
    // rules model does not follow.
    for (std::size_t b = 0; b < def.booths.size(); ++b) {
        const auto& booth = def.booths[b];
        const glm::vec2 from = level::BoothRayOrigin(booth), axis = level::BoothRayAxis(booth.side);
        for (std::size_t i = 0; i < def.cars.size(); ++i) {
            const glm::vec2 d = def.cars[i].position - from;
            const float along = glm::dot(d, axis);
            // What is left of the offset once the part along the ray is taken out. With the ray
            // parallel to x or z one component is zero, so x + y below is the signed sideways
            // distance.
            const glm::vec2 across = d - axis * along;
            const float halfAcross = std::abs(axis.x) > 0.5f ? level::kCarLength / 2 : level::kCarWidth / 2;
            const float halfAlong = std::abs(axis.x) > 0.5f ? level::kCarWidth / 2 : level::kCarLength / 2;
            // The car's extent along the ray must meet the stretch from 0 to rayLength: with a ray
            // of 1, a car centred at 1.5 with a half extent of 1 reaches back to 0.5 and counts.
            // The sideways test is strict, so a car whose edge just touches the ray passes.
            if (along + halfAlong >= 0 && along - halfAlong <= booth.rayLength && std::abs(across.x + across.y) < halfAcross)
                p.push_back(file + ": cars[" + std::to_string(i) + "]: stands in the exit of booth \"" + booth.name +
                            "\"; keep a booth's exit clear of the lot's cars");
        }
    }
    return p;
}

}  // namespace tools
