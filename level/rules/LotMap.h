// The lot of a level as the path search sees it, without an engine: the walkability grid's
// cells, the cells each car, booth and booked queue spot (the extra ones too) blocks,
// where a car starts its search and where it drives to. Whether a car can get out is the question the rules
// model leaves to its caller; this answers it the way the game's grid and A* do: a car
// finds a path when its own cells (freed for its own search) touch the part of the lot
// that the target lies in, moving to any of the eight cells around, diagonals included.
//
// The footprints follow the game's colliders and its sphere test: a cell is blocked when
// the node's sphere (radius nodeRadius) meets the box. A mystery car's three probes are
// worked out here too, against the same boxes, so the solver knows when it is revealed.
#pragma once
#include <cstdint>
#include <vector>

#include "level/LevelTemplate.h"
#include "level/rules/LevelModel.h"

namespace rules {

class LotMap {
public:
    // Cars in the rules model's order (rules::ModelOf): the lot's, then each booth's.
    explicit LotMap(const level::LevelDef& def);

    int sizeX() const { return sizeX_; }
    int sizeY() const { return sizeY_; }
    int cellCount() const { return sizeX_ * sizeY_; }
    int carCount() const { return static_cast<int>(carCells_.size()); }
    bool mystery(int car) const { return mystery_[static_cast<std::size_t>(car)] != 0; }
    // The tutorial level: only the car the hand points at takes taps (the first of the
    // lot's list still in the lot).
    bool tutorial() const { return tutorial_; }
    const std::vector<int>& carCells(int car) const { return carCells_[static_cast<std::size_t>(car)]; }
    const std::vector<std::vector<int>>& boothCells() const { return boothCells_; }
    // Per queue spot in the model's order: the row's, then the extra spots' (blocking
    // only once opened and booked, as the model's spots() say).
    const std::vector<std::vector<int>>& spotCells() const { return spotCells_; }
    // Whether a mystery car's probe looks past this car.
    bool InAnyProbe(int car) const;

    // Calls `f(n)` for each of the eight cells around `cell` that lie on the grid (the
    // moves the path search makes, diagonals included) until one returns true; returns
    // whether one did.
    template <class F>
    bool AnyNeighbour(int cell, F&& f) const {
        const int cx = cell / sizeY_, cy = cell % sizeY_;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = cx + dx, y = cy + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= sizeX_ || y >= sizeY_) continue;
                if (f(x * sizeY_ + y)) return true;
            }
        return false;
    }

    // Counts, per cell, the things blocking it in this state of the model.
    void Occupancy(const rules::LevelModel& m, std::vector<std::uint8_t>& blocked) const;
    // The cells connected to `target` (8-neighbour), 1 in `reach`; all 0 when the target
    // itself is blocked.
    void Flood(const std::vector<std::uint8_t>& blocked, int target, std::vector<std::uint8_t>& reach) const;
    // Whether `car`, its own cells freed, finds a path to the target flooded into `reach`.
    bool CanLeave(int car, int target, const std::vector<std::uint8_t>& blocked,
                  const std::vector<std::uint8_t>& reach) const;

    int truckTarget() const { return truckTarget_; }
    // The target of a car sent to the queue spot at this index of the model's spots; from
    // the model's rowSpots() on, the extra spots.
    int spotTarget(int spot) const { return spotTarget_[static_cast<std::size_t>(spot)]; }

    // Whether a hidden mystery car would be revealed now: one probe meets nothing.
    bool Revealed(int car, const rules::LevelModel& m) const;

    // The node the grid hands out for a world point, as Grid::NodeFromWorldPoint.
    int NodeAt(float x, float z) const;

private:
    struct Probe {
        bool wall = false;        // a booth's body: closed for good
        std::vector<int> cars;    // model cars whose boxes it meets
    };
    bool tutorial_ = false;
    int sizeX_ = 0, sizeY_ = 0;
    float worldX_ = 0, worldZ_ = 0;
    std::vector<std::vector<int>> carCells_;
    std::vector<int> carStart_;
    std::vector<std::uint8_t> mystery_;
    std::vector<std::vector<int>> boothCells_;
    std::vector<std::vector<int>> spotCells_;
    std::vector<int> spotTarget_;
    int truckTarget_ = -1;
    std::vector<std::vector<Probe>> probes_;  // per car: its three probes (mystery cars only)
};

}  // namespace rules
