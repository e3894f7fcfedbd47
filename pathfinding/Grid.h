// The walkability grid over the lot: square nodes laid on the X-Z plane around the grid
// object, each blocked when a collider on the unwalkable layers touches its sphere. A car
// rebuilds it just before it asks for a path, so it shows where the others stand now.
//
// Fill gridWorldSize, nodeRadius and unwalkableMask before the object becomes active
// (scene templates build the object inactive): Awake sizes the grid from them once.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "pathfinding/Node.h"

// The nodes of one build, indexed [x, y] (x-major). A search keeps the build it started
// on alive, so a rebuild in the middle of a search never pulls nodes from under it.
// `walkable` and `movementPenalty` mirror the nodes' own fields, packed so the search
// reads a byte per cell instead of a node; change a node's flag or penalty after the
// build through SetWalkable / SetMovementPenalty so both stay equal.
// `neighbours` says, per cell, which of the up to eight cells around it are on the lot
// and walkable: bit k for the k-th cell in GetNeighbours' order. A search then steps
// only onto cells a car can enter, without looking at the others; SetWalkable keeps it
// up to date.
struct NodeArray {
    int sizeX = 0;
    int sizeY = 0;
    std::vector<Node> nodes;
    std::vector<std::uint8_t> walkable;
    std::vector<std::int32_t> movementPenalty;
    std::vector<std::uint8_t> neighbours;
    // Set once any cell is given a penalty: until then every step costs its length alone.
    bool penalised = false;

    Node& At(int x, int y) { return nodes[static_cast<std::size_t>(x) * static_cast<std::size_t>(sizeY) + static_cast<std::size_t>(y)]; }
    int IndexOf(const Node& n) const { return n.gridX * sizeY + n.gridY; }
    void SetWalkable(Node& n, bool on) {
        n.walkable = on;
        walkable[static_cast<std::size_t>(IndexOf(n))] = on ? 1 : 0;
        if (neighbours.size() == walkable.size()) MarkAround(n.gridX, n.gridY, on);
    }
    // Recomputes `neighbours` for every cell from `walkable`.
    void BuildNeighbours();
    void SetMovementPenalty(Node& n, int penalty) {
        n.movementPenalty = penalty;
        if (penalty != 0) penalised = true;
        movementPenalty[static_cast<std::size_t>(IndexOf(n))] = penalty;
    }

private:
    void MarkAround(int x, int y, bool on);
};

class Grid : public eng::Component {
public:
    static eng::SceneInstance<Grid> instance;

    bool onlyDisplayPathGizmos = false;
    int unwalkableMask = 0;             // layers whose colliders block a node
    glm::vec2 gridWorldSize{0.0f};      // x along world X, y along world Z
    float nodeRadius = 0.0f;
    std::vector<Node*> path;            // debug view only; nothing fills it
    std::shared_ptr<NodeArray> grid;    // null until the first build
    float nodeDiameter = 0.0f;
    int gridSizeX = 0;
    int gridSizeY = 0;

    void Awake() override;
    void OnDestroy() override;

    // Rebuilds every node from the physics scene with the sizes fixed at creation.
    void CreateGrid();
    // The same build, handed back and not kept, and not logged: for a look at the lot
    // that must leave the cars' own grid as it is.
    std::shared_ptr<NodeArray> Build();
    // The node under a world point (clamped to the border); nullptr when an axis has no
    // node at all.
    Node* NodeFromWorldPoint(glm::vec3 worldPosition);
    // A new list of the up to eight nodes around `node`, in the order the search visits.
    std::vector<Node*> GetNeighbours(Node* node);
    int MaxSize() const { return gridSizeX * gridSizeY; }

private:
    std::vector<float> xs_, zs_;  // node centres along X and Z, kept between rebuilds
};
