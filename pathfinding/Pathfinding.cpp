#include "pathfinding/Pathfinding.h"

#include <algorithm>
#include <limits>

#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"

void Pathfinding::Awake() {
    requestManager = GetComponent<PathRequestManager>();
    grid = GetComponent<Grid>();
}

// The scene may add the three components in any order; whoever is missing at Awake is
// looked up again when first needed.
PathRequestManager* Pathfinding::Manager() {
    if (!requestManager) requestManager = GetComponent<PathRequestManager>();
    return requestManager;
}

Grid* Pathfinding::TheGrid() {
    if (!grid) grid = GetComponent<Grid>();
    return grid;
}

void Pathfinding::StartFindPath(glm::vec3 startPos, glm::vec3 targetPos) {
    StartCoroutine("FindPath", FindPath(startPos, targetPos));
}

eng::Routine Pathfinding::FindPath(glm::vec3 startPos, glm::vec3 targetPos) {
    std::vector<glm::vec3> waypoints;
    bool pathSuccess = false;

    Grid* g = TheGrid();
    // Held across the pause: a rebuild next frame must not free the nodes the answer is
    // traced through.
    std::shared_ptr<NodeArray> nodes = g ? g->grid : nullptr;
    Node* startNode = g ? g->NodeFromWorldPoint(startPos) : nullptr;
    Node* targetNode = g ? g->NodeFromWorldPoint(targetPos) : nullptr;

    // A lot with no node at all has no start to stand on: that is a failed search, answered
    // like any other.
    if (nodes && startNode && targetNode && startNode->walkable && targetNode->walkable)
        pathSuccess = Search(*nodes, startNode, targetNode);

    co_await eng::NextFrame{};

    if (pathSuccess) waypoints = RetracePath(startNode, targetNode);
    if (PathRequestManager* m = Manager()) m->FinishedProcessingPath(std::move(waypoints), pathSuccess);
}

namespace {

// Orders like Node::CompareTo: fCost first, then hCost, as signed 32-bit numbers.
inline std::uint64_t Key(std::int32_t g, std::int32_t h) {
    std::uint32_t f = static_cast<std::uint32_t>(g) + static_cast<std::uint32_t>(h);
    return (static_cast<std::uint64_t>(f ^ 0x80000000u) << 32) | (static_cast<std::uint32_t>(h) ^ 0x80000000u);
}

inline std::int32_t Octile(int dstX, int dstY) {
    dstX = dstX < 0 ? -dstX : dstX;
    dstY = dstY < 0 ? -dstY : dstY;
    return dstX > dstY ? 14 * dstY + 10 * (dstX - dstY) : 14 * dstX + 10 * (dstY - dstX);
}

}  // namespace

void Pathfinding::Reserve(std::size_t count) {
    if (visits_.size() >= count) return;
    open_.resize(2 * count + 8);  // SortDown reads two levels ahead
    visits_.assign(count, Visit{0, 0, 0});
    parent_.resize(count);
    stamp_ = 0;
}

// The heap's SortUp: climbs while strictly preferred over its parent.
inline __attribute__((always_inline)) void Pathfinding::SortUp(int slot, OpenSlot item) {
    OpenSlot* open = open_.data();
    Visit* visits = visits_.data();
    while (slot > 0) {
        int parentSlot = (slot - 1) / 2;
        const OpenSlot up = open[parentSlot];
        if (!(item.key < up.key)) break;
        open[slot] = up;
        visits[up.node].slot = slot;
        slot = parentSlot;
    }
    open[slot] = item;
    visits[item.node].slot = slot;
}

// The heap's SortDown from the top: the right child only when strictly preferred over
// the left, and a move only when the child is strictly preferred over the item. Which
// child wins is a coin toss the CPU cannot guess, so the choice is made without a branch,
// and the keys a level further down are read before that choice is known (both pairs of
// grandchildren sit side by side), which keeps the walk down from waiting on each read.
inline __attribute__((always_inline)) void Pathfinding::SortDown(OpenSlot item) {
    OpenSlot* const open = open_.data();
    Visit* const visits = visits_.data();
    const int count = openCount_;
    constexpr std::uint64_t kNone = ~std::uint64_t{0};
    // open_ is long enough for every index read here; slots at or past count are stale
    auto keyAt = [&](int i) __attribute__((always_inline)) {
        const std::uint64_t k = open[i].key;
        return i < count ? k : kNone;
    };
    int slot = 0;
    int left = 1;
    if (left < count) {
        std::uint64_t leftKey = keyAt(left), rightKey = keyAt(left + 1);
        while (true) {
            const int below = 2 * left + 1;
            const std::uint64_t a = keyAt(below), b = keyAt(below + 1), c = keyAt(below + 2), d = keyAt(below + 3);
            const bool goRight = rightKey < leftKey;
            const int swapSlot = left + static_cast<int>(goRight);
            const std::uint64_t childKey = goRight ? rightKey : leftKey;
            if (!(item.key > childKey)) break;
            const OpenSlot child = open[swapSlot];
            open[slot] = child;
            visits[child.node].slot = slot;
            slot = swapSlot;
            left = 2 * slot + 1;
            if (left >= count) break;
            leftKey = goRight ? c : a;
            rightKey = goRight ? d : b;
        }
    }
    open[slot] = item;
    visits[item.node].slot = slot;
}

bool Pathfinding::Search(NodeArray& nodes, Node* startNode, Node* targetNode) {
    const int sizeX = nodes.sizeX;
    const int sizeY = nodes.sizeY;
    const int count = sizeX * sizeY;
    if (count <= 0 || !startNode || !targetNode) return false;
    Reserve(static_cast<std::size_t>(count));
    if (stamp_ >= std::numeric_limits<std::uint32_t>::max() - 2) {
        for (Visit& v : visits_) v.mark = 0;
        stamp_ = 0;
    }
    stamp_ += 2;
    const std::uint32_t openMark = stamp_, closedMark = stamp_ + 1;

    Node* const base = nodes.nodes.data();
    Visit* const visits = visits_.data();
    std::int32_t* const parent = parent_.data();
    const std::uint8_t* const walkable = nodes.walkable.data();
    const std::int32_t* const penalty = nodes.movementPenalty.data();
    OpenSlot* const open = open_.data();

    const int si = static_cast<int>(startNode - base);
    const int ti = static_cast<int>(targetNode - base);
    const int tx = targetNode->gridX, ty = targetNode->gridY;

    // The start keeps whatever costs it carries; it comes out first in any case.
    const std::int32_t startH = startNode->hCost;
    visits[si].g = startNode->gCost;
    visits[si].mark = openMark;
    parent[si] = -1;
    openCount_ = 0;
    SortUp(openCount_++, OpenSlot{Key(visits[si].g, startH), si, startNode->gridX});

    bool found = false;
    while (openCount_ > 0) {
        const int ci = open[0].node;
        const int cx = open[0].x;
        if (--openCount_ > 0) SortDown(open[openCount_]);
        visits[ci].mark = closedMark;
        if (ci == ti) {
            found = true;
            break;
        }
        const int cy = ci - cx * sizeY;
        const std::int32_t cg = visits[ci].g;

        // Grid::GetNeighbours' order: dx = -1, 0, 1, each with dy = -1, 0, 1.
        auto visit = [&](int ni, int nx, int ny, int step) __attribute__((always_inline)) {
            Visit& v = visits[ni];
            const std::uint32_t mark = v.mark;
            if (mark == closedMark) return;
            if (mark != openMark) {
                if (!walkable[ni]) {
                    v.mark = closedMark;  // skipped like a closed node from now on
                    return;
                }
                v.g = cg + step + penalty[ni];
                v.mark = openMark;
                parent[ni] = ci;
                SortUp(openCount_++, OpenSlot{Key(v.g, Octile(nx - tx, ny - ty)), ni, nx});
                return;
            }
            const std::int32_t newCost = cg + step + penalty[ni];
            if (newCost < v.g) {
                v.g = newCost;
                parent[ni] = ci;
                SortUp(v.slot, OpenSlot{Key(newCost, Octile(nx - tx, ny - ty)), ni, nx});
            }
        };
        if (cx > 0 && cx < sizeX - 1 && cy > 0 && cy < sizeY - 1) {
            const int w = ci - sizeY, e = ci + sizeY;
            visit(w - 1, cx - 1, cy - 1, 14);
            visit(w, cx - 1, cy, 10);
            visit(w + 1, cx - 1, cy + 1, 14);
            visit(ci - 1, cx, cy - 1, 10);
            visit(ci + 1, cx, cy + 1, 10);
            visit(e - 1, cx + 1, cy - 1, 14);
            visit(e, cx + 1, cy, 10);
            visit(e + 1, cx + 1, cy + 1, 14);
        } else {
            for (int dx = -1; dx <= 1; dx++) {
                const int checkX = cx + dx;
                if (checkX < 0 || checkX >= sizeX) continue;
                for (int dy = -1; dy <= 1; dy++) {
                    if (dx == 0 && dy == 0) continue;
                    const int checkY = cy + dy;
                    if (checkY < 0 || checkY >= sizeY) continue;
                    visit(checkX * sizeY + checkY, checkX, checkY, (dx != 0 && dy != 0) ? 14 : 10);
                }
            }
        }
    }

    // The route's nodes carry their costs and links, as if the search had run on them.
    if (found) {
        for (int i = ti; i != si; i = parent[i]) {
            Node& n = base[i];
            n.gCost = visits[i].g;
            n.hCost = Octile(n.gridX - tx, n.gridY - ty);
            n.parent = base + parent[i];
        }
    }
    return found;
}

std::vector<glm::vec3> Pathfinding::RetracePath(Node* startNode, Node* endNode) {
    std::vector<Node*> path;
    Node* currentNode = endNode;
    while (currentNode && currentNode != startNode) {
        path.push_back(currentNode);
        currentNode = currentNode->parent;
    }
    std::vector<glm::vec3> waypoints = SimplifyPath(path);
    std::reverse(waypoints.begin(), waypoints.end());
    return waypoints;
}

// Every node centre is kept: the car drives through each one, straight runs included.
std::vector<glm::vec3> Pathfinding::SimplifyPath(const std::vector<Node*>& path) {
    std::vector<glm::vec3> waypoints;
    waypoints.reserve(path.size());
    for (const Node* n : path) waypoints.push_back(n->worldPosition);
    return waypoints;
}
