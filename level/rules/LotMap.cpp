/*
 * Works out on a grid which cars can drive to a target and when a mystery car's view opens. The
 * constructor turns the level into fixed tables of cells, start and target nodes and probes; the
 * queries then read the state of play from the model they are given. For a path, Occupancy counts
 * what stands on each cell, Flood marks what connects to one target, and CanLeave tests cars
 * against that pair of arrays, which must be rebuilt once the model moves. Cars and spots are
 * matched to the model by index, so both must come from the same level.
 */
#include "level/rules/LotMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rules {

namespace {

// The car's and the booth's colliders, as the level scene builds them.
struct Box {
    glm::vec2 centre{0.0f};
    glm::vec2 half{0.0f};  // along the box's own X and Z
    float cosA = 1.0f, sinA = 0.0f;
};

// Half the width lies along the box's X and half the length along its Z. At 90 degrees the sine is
// 1, so a world offset along X lands on the box's Z: the car lies lengthwise along world X.
Box CarBox(glm::vec2 pos, float degrees) {
    const float a = degrees * 3.14159265358979f / 180.0f;
    return Box{pos, {level::kCarWidth / 2, level::kCarLength / 2}, std::cos(a), std::sin(a)};
}

Box SquareBox(glm::vec2 pos, float edge) { return Box{pos, {edge / 2, edge / 2}, 1.0f, 0.0f}; }

glm::vec2 ToLocal(const Box& b, glm::vec2 p) {
    const float dx = p.x - b.centre.x, dz = p.y - b.centre.y;
    return {dx * b.cosA + dz * b.sinA, -dx * b.sinA + dz * b.cosA};
}

// Clamping the centre to the box gives the box's nearest point, and the sphere meets it when that
// point is within r. A centre inside the box has distance 0, and just touching counts as meeting.
bool SphereMeets(const Box& b, glm::vec2 p, float r) {
    const glm::vec2 l = ToLocal(b, p);
    const glm::vec2 q = glm::clamp(l, -b.half, b.half);
    const glm::vec2 d = l - q;
    return glm::dot(d, d) <= r * r;
}

// A ray from `o` along unit `dir` meets the box within `len`; a ray that starts inside
// does not, as with the game's ray casts.
bool RayMeets(const Box& b, glm::vec2 o, glm::vec2 dir, float len) {
    const glm::vec2 lo = ToLocal(b, o);
    // The direction is turned but not shifted, and stays unit length, so the distances found below
    // compare directly with len.
    const glm::vec2 ld{dir.x * b.cosA + dir.y * b.sinA, -dir.x * b.sinA + dir.y * b.cosA};
    if (std::abs(lo.x) <= b.half.x && std::abs(lo.y) <= b.half.y) return false;
    // The stretch of the ray inside the box is narrowed one axis at a time. A box with half width
    // 1, centred 3 ahead, is entered at 2 and left at 4; with len 1.5 the stretch would run from 2
    // to 1.5, which is empty, so it is a miss.
    float tmin = 0.0f, tmax = len;
    for (int i = 0; i < 2; ++i) {
        // A ray parallel to this axis would divide by almost zero. It stays between the two faces
        // or never gets there, so its start decides.
        if (std::abs(ld[i]) < 1e-9f) {
            if (lo[i] < -b.half[i] || lo[i] > b.half[i]) return false;
            continue;
        }
        float t1 = (-b.half[i] - lo[i]) / ld[i], t2 = (b.half[i] - lo[i]) / ld[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// negated range test also turns NaN into 0, before a cast that would be undefined.
int RoundToInt(float v) {
    const float r = std::nearbyint(v);
    if (!(r > static_cast<float>(std::numeric_limits<int>::min()) && r < static_cast<float>(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(r);
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

LotMap::LotMap(const level::LevelDef& def) : tutorial_(def.tutorial) {
    const float r = def.grid.nodeRadius, d = 2 * r;
    worldX_ = def.grid.worldSize.x;
    worldZ_ = def.grid.worldSize.y;
    sizeX_ = static_cast<int>(std::nearbyint(worldX_ / d));
    sizeY_ = static_cast<int>(std::nearbyint(worldZ_ / d));
    // Node centres as the grid sums them.
    std::vector<float> xs(static_cast<std::size_t>(sizeX_)), zs(static_cast<std::size_t>(sizeY_));
    const float left = def.grid.position.x - worldX_ / 2, bottom = def.grid.position.z - worldZ_ / 2;
    // With a world width of 10, radius 0.5 and the grid at 0, the centres run -4.5, -3.5 and so
    // on.
    for (int x = 0; x < sizeX_; ++x) xs[static_cast<std::size_t>(x)] = left + (static_cast<float>(x) * d + r);
    for (int y = 0; y < sizeY_; ++y) zs[static_cast<std::size_t>(y)] = bottom + (static_cast<float>(y) * d + r);
    auto cellsOf = [&](const Box& b) {
        std::vector<int> cells;
        for (int x = 0; x < sizeX_; ++x)
            for (int y = 0; y < sizeY_; ++y)
                if (SphereMeets(b, {xs[static_cast<std::size_t>(x)], zs[static_cast<std::size_t>(y)]}, r))
                    cells.push_back(x * sizeY_ + y);
        return cells;
    };

    std::vector<Box> carBoxes;
    // Lot cars go in before booth cars, the order ModelOf uses; the tables indexed by car depend
    // on it.
    for (const auto& c : def.cars) {
        carBoxes.push_back(CarBox(c.position, c.rotation));
        carStart_.push_back(NodeAt(c.position.x, c.position.y));
        mystery_.push_back(c.mystery ? 1 : 0);
    }
    std::vector<int> boothOfCar(def.cars.size(), -1);
    std::vector<Box> boothBoxes;
    for (std::size_t b = 0; b < def.booths.size(); ++b) {
        const auto& booth = def.booths[b];
        boothBoxes.push_back(SquareBox(booth.position, level::kBoothSize));
        boothCells_.push_back(cellsOf(boothBoxes.back()));
        for (std::size_t i = 0; i < booth.cars.size(); ++i) {
            // The cars of one booth share the box at its exit. They don't pile up in the counts,
            // as the model has just one of them in the lot at a time.
            carBoxes.push_back(CarBox(booth.exit, 0.0f));
            carStart_.push_back(NodeAt(booth.exit.x, booth.exit.y));
            mystery_.push_back(0);
            boothOfCar.push_back(static_cast<int>(b));
        }
    }
    for (const Box& b : carBoxes) carCells_.push_back(cellsOf(b));
    // The row, then the extra spots, as the model appends them when they open.
    for (const auto* spots : {&def.queueSpots, &def.extraSpots})
        for (const auto& s : *spots) {
            spotCells_.push_back(cellsOf(SquareBox(s.position, level::kSpotSize)));
            spotTarget_.push_back(NodeAt(s.position.x, s.position.y));
        }
    for (const auto& s : def.lane.stops)
        if (s.role == level::StopRole::Main) truckTarget_ = NodeAt(s.x, def.lane.z - 5.0f);

    // A mystery car's probes: left, right and forward, 1.5 units from its centre.
    static const glm::vec2 kDirs[3] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    probes_.resize(carBoxes.size());
    for (std::size_t c = 0; c < def.cars.size(); ++c) {
        if (!def.cars[c].mystery) continue;
        for (const glm::vec2 dir : kDirs) {
            Probe p;
            for (const Box& b : boothBoxes) p.wall = p.wall || RayMeets(b, def.cars[c].position, dir, level::kMysteryProbe);
            // Booth cars are tested too, at the exit, whether or not they have come out; Revealed
            // later asks the model which are there.
            for (std::size_t o = 0; o < carBoxes.size(); ++o)
                if (o != c && RayMeets(carBoxes[o], def.cars[c].position, dir, level::kMysteryProbe))
                    p.cars.push_back(static_cast<int>(o));
            probes_[c].push_back(std::move(p));
        }
    }
}

// Points beyond the world's edge land on the edge cells. With 20 columns and a width of 20, x = 0
// gives 0.5, then 9.5, which rounds to column 10. An empty grid gives -1, which Flood and CanLeave
// take as no path.
int LotMap::NodeAt(float x, float z) const {
    if (sizeX_ <= 0 || sizeY_ <= 0) return -1;
    const float px = Clamp01((x + worldX_ / 2) / worldX_);
    const float pz = Clamp01((z + worldZ_ / 2) / worldZ_);
    const int gx = RoundToInt(static_cast<float>(sizeX_ - 1) * px);
    const int gy = RoundToInt(static_cast<float>(sizeY_ - 1) * pz);
    return gx * sizeY_ + gy;
}

// These are counts, not flags: CanLeave has to tell a cell held by the car alone (1) from one
// shared with something else (2 or more).
void LotMap::Occupancy(const rules::LevelModel& m, std::vector<std::uint8_t>& blocked) const {
    blocked.assign(static_cast<std::size_t>(cellCount()), 0);
    const auto& cars = m.cars();
    for (std::size_t c = 0; c < cars.size() && c < carCells_.size(); ++c)
        if (cars[c].inLot)
            for (int cell : carCells_[c]) ++blocked[static_cast<std::size_t>(cell)];
    for (const auto& cells : boothCells_)
        for (int cell : cells) ++blocked[static_cast<std::size_t>(cell)];
    const auto& spots = m.spots();
    for (std::size_t s = 0; s < spots.size() && s < spotCells_.size(); ++s)
        if (spots[s].filled)
            for (int cell : spotCells_[s]) ++blocked[static_cast<std::size_t>(cell)];
}

void LotMap::Flood(const std::vector<std::uint8_t>& blocked, int target, std::vector<std::uint8_t>& reach) const {
    reach.assign(static_cast<std::size_t>(cellCount()), 0);
    if (target < 0 || blocked[static_cast<std::size_t>(target)]) return;
    std::vector<int> open{target};
    reach[static_cast<std::size_t>(target)] = 1;
    while (!open.empty()) {
        const int c = open.back();
        open.pop_back();
        // The callback returns false throughout so that all eight neighbours are visited. Cells
        // are marked when pushed, so none enters the list twice.
        AnyNeighbour(c, [&](int n) {
            if (blocked[static_cast<std::size_t>(n)] || reach[static_cast<std::size_t>(n)]) return false;
            reach[static_cast<std::size_t>(n)] = 1;
            open.push_back(n);
            return false;
        });
    }
}

// Expects a car that is in the lot in the state `blocked` was counted from, since its own cells
// must count at least 1, and a `reach` flooded for this same target.
bool LotMap::CanLeave(int car, int target, const std::vector<std::uint8_t>& blocked,
                      const std::vector<std::uint8_t>& reach) const {
    const auto& own = carCells_[static_cast<std::size_t>(car)];
    auto ownCell = [&](int n) {
        for (int c : own)
            if (c == n) return true;
        return false;
    };
    // Freed for its own search, a cell of the car is open unless something else stands there too.
    auto freed = [&](int n) { return blocked[static_cast<std::size_t>(n)] == (ownCell(n) ? 1 : 0); };
    const int start = carStart_[static_cast<std::size_t>(car)];
    if (start < 0 || target < 0 || !freed(start) || !freed(target)) return false;
    if (start == target) return true;
    // The car's own open cells, grown from its start; then any of them touching the
    // target's part of the lot, or the target itself among them.
    std::vector<int> mine{start};
    // The list grows while it is walked, so the loop goes by index and copies the cell: a push may
    // move the storage.
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const int c = mine[i];
        if (c == target) return true;
        const bool out = AnyNeighbour(c, [&](int n) {
            // A flooded neighbour already connects to the target, so the search can stop there.
            // The target is tested by itself because Flood leaves `reach` empty when the car's own
            // body covers it.
            if (reach[static_cast<std::size_t>(n)] || n == target) return true;
            if (ownCell(n) && freed(n) && std::find(mine.begin(), mine.end(), n) == mine.end()) mine.push_back(n);
            return false;
        });
        if (out) return true;
    }
    return false;
}

bool LotMap::InAnyProbe(int car) const {
    for (const auto& probes : probes_)
        for (const Probe& p : probes)
            if (std::find(p.cars.begin(), p.cars.end(), car) != p.cars.end()) return true;
    return false;
}

// Cars without probes give false. A probe across a booth's exit stays closed until the last car of
// that booth has left, because the model brings the next one out in the same step.
bool LotMap::Revealed(int car, const rules::LevelModel& m) const {
    const auto& probes = probes_[static_cast<std::size_t>(car)];
    const auto& cars = m.cars();
    for (const Probe& p : probes) {
        if (p.wall) continue;
        bool open = true;
        for (int o : p.cars)
            if (cars[static_cast<std::size_t>(o)].inLot) open = false;
        if (open) return true;
    }
    return false;
}

}  // namespace rules
