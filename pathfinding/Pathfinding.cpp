#include "pathfinding/Pathfinding.h"

#include <algorithm>
#include <cstring>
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

// What a slot past the end of the heap holds: it loses to every real key.
constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};

}  // namespace

void Pathfinding::Reserve(std::size_t count) {
    if (visits_.size() >= count) return;
    open_.assign(2 * count + 8, OpenSlot{kEmptyKey, 0, 0});  // SortDown reads two levels ahead
    openCount_ = 0;
    visits_.assign(count, Visit{0, 0, 0, 0});
    unclosed_.resize(count);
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
// A missing child reads as the empty key, which is never preferred.
inline __attribute__((always_inline)) void Pathfinding::SortDown(OpenSlot item) {
    OpenSlot* const open = open_.data();
    Visit* const visits = visits_.data();
    const int count = openCount_;
    int slot = 0;
    int left = 1;
    if (left < count) {
        std::uint64_t leftKey = open[left].key, rightKey = open[left + 1].key;
        while (true) {
            const int below = 2 * left + 1;
            const std::uint64_t a = open[below].key, b = open[below + 1].key, c = open[below + 2].key,
                                d = open[below + 3].key;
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
    bool found = false;
    if (SearchNarrow(nodes, startNode, targetNode, found)) return found;
    return SearchWide(nodes, startNode, targetNode);
}

namespace {

constexpr std::uint64_t kKeyBits = 0xffffffff00000000ull;

// Slots are key << 32 | node. `a` is preferred over `b` exactly when a's key is smaller:
// clearing b's node half (or filling it) turns the key comparison into one comparison
// of whole words.
inline bool Before(std::uint64_t a, std::uint64_t b) { return a < (b & kKeyBits); }
inline bool After(std::uint64_t a, std::uint64_t b) { return a > (b | ~kKeyBits); }

// The same heap moves as the wide search, on one-word slots.
inline __attribute__((always_inline)) void NarrowSortUp(std::uint64_t* open, std::int32_t* slotOf, int slot,
                                                         std::uint64_t item) {
    while (slot > 0) {
        const int parentSlot = (slot - 1) >> 1;
        const std::uint64_t up = open[parentSlot];
        if (!Before(item, up)) break;
        open[slot] = up;
        slotOf[static_cast<std::uint32_t>(up)] = slot;
        slot = parentSlot;
    }
    open[slot] = item;
    slotOf[static_cast<std::uint32_t>(item)] = slot;
}

inline __attribute__((always_inline)) void NarrowSortDown(std::uint64_t* open, std::int32_t* slotOf, int count,
                                                           std::uint64_t item) {
    int slot = 0;
    int left = 1;
    if (left < count) {
        std::uint64_t l = open[left], r = open[left + 1];
        while (true) {
            const int below = 2 * left + 1;
            const std::uint64_t a = open[below], b = open[below + 1], c = open[below + 2], d = open[below + 3];
            const bool goRight = Before(r, l);
            const int swapSlot = left + static_cast<int>(goRight);
            const std::uint64_t child = goRight ? r : l;
            if (!After(item, child)) break;
            open[slot] = child;
            slotOf[static_cast<std::uint32_t>(child)] = slot;
            slot = swapSlot;
            left = 2 * slot + 1;
            if (left >= count) break;
            l = goRight ? c : a;
            r = goRight ? d : b;
        }
    }
    open[slot] = item;
    slotOf[static_cast<std::uint32_t>(item)] = slot;
}

}  // namespace

// A key of 32 bits holds (fCost, hCost) when neither needs more room than the lot can
// ask of it: hCost below 2^hBits, and fCost measured from the start's gCost in the bits
// above. Every cost is then the length of a path of at most count - 1 steps of 14 or
// less, with no penalty to add. The start's own key never meets another one (it is
// alone in the heap and taken out first), so it may be anything.
bool Pathfinding::SearchNarrow(NodeArray& nodes, Node* startNode, Node* targetNode, bool& found) {
    found = false;
    const int sizeX = nodes.sizeX;
    const int sizeY = nodes.sizeY;
    const long long cells = static_cast<long long>(sizeX) * sizeY;
    if (cells <= 0 || !startNode || !targetNode) return true;
    if (nodes.penalised || cells >= (1ll << 24) || sizeY > 65536) return false;
    const std::int64_t maxH = 14ll * (std::max(sizeX, sizeY) - 1);
    int hBits = 1;
    while ((1ll << hBits) <= maxH) hBits++;
    const std::int64_t maxF = 14ll * (cells - 1) + maxH;
    if (hBits >= 31 || maxF >= (1ll << (32 - hBits)) - 1) return false;
    const std::int32_t g0 = startNode->gCost;
    if (static_cast<std::int64_t>(g0) + maxF > std::numeric_limits<std::int32_t>::max()) return false;

    const int count = static_cast<int>(cells);
    if (nodes.neighbours.size() != static_cast<std::size_t>(count)) nodes.BuildNeighbours();
    if (seen_.size() < static_cast<std::size_t>(count)) {
        narrowOpen_.assign(2 * static_cast<std::size_t>(count) + 8, kEmptyKey);
        seen_.assign(static_cast<std::size_t>(count), Seen{0, 0});
        slotOf_.assign(static_cast<std::size_t>(count), 0);
        parentOf_.assign(static_cast<std::size_t>(count), 0);
        narrowStamp_ = 0;
    }
    if (unclosed_.size() < static_cast<std::size_t>(count)) unclosed_.resize(static_cast<std::size_t>(count));
    if (narrowStamp_ == std::numeric_limits<std::uint32_t>::max()) {
        for (Seen& v : seen_) v.mark = 0;
        narrowStamp_ = 0;
    }
    const std::uint32_t openMark = ++narrowStamp_;

    Node* const base = nodes.nodes.data();
    Seen* const seen = seen_.data();
    std::int32_t* const slotOf = slotOf_.data();
    std::int32_t* const parentOf = parentOf_.data();
    std::uint8_t* const unclosed = unclosed_.data();
    std::memcpy(unclosed, nodes.neighbours.data(), static_cast<std::size_t>(count));
    std::uint64_t* const open = narrowOpen_.data();

    const int si = static_cast<int>(startNode - base);
    const int ti = static_cast<int>(targetNode - base);
    const int tx = targetNode->gridX, ty = targetNode->gridY;
    // x = n / sizeY by a multiplication: exact for n < 2^24 and sizeY <= 2^16
    const std::uint64_t perColumn = (1ull << 40) / static_cast<std::uint64_t>(sizeY) + 1;

    static constexpr int kDx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int kDy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr std::int32_t kStep[8] = {14, 10, 14, 10, 10, 14, 10, 14};
    int offset[8];
    for (int k = 0; k < 8; k++) offset[k] = kDx[k] * sizeY + kDy[k];
    const std::uint32_t hMask = (1u << hBits) - 1;

    seen[si] = Seen{openMark, g0};
    parentOf[si] = -1;
    open[0] = static_cast<std::uint32_t>(si);
    slotOf[si] = 0;
    int openCount = 1;

    while (openCount > 0) {
        const int ci = static_cast<int>(static_cast<std::uint32_t>(open[0]));
        const int last = --openCount;
        const std::uint64_t moved = open[last];
        open[last] = kEmptyKey;
        if (ci == ti) {
            found = true;
            break;
        }
        if (last > 0) NarrowSortDown(open, slotOf, openCount, moved);
        const int cx = static_cast<int>((static_cast<std::uint64_t>(ci) * perColumn) >> 40);
        const int cy = ci - cx * sizeY;
        const std::int32_t cg = seen[ci].g;

        for (unsigned bits = unclosed[ci]; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const int ni = ci + offset[k];
            unclosed[ni] = static_cast<std::uint8_t>(unclosed[ni] & ~(0x80u >> k));
            Seen& v = seen[ni];
            const std::int32_t newCost = cg + kStep[k];
            if (v.mark != openMark) {
                v = Seen{openMark, newCost};
                parentOf[ni] = ci;
                const std::uint32_t h = static_cast<std::uint32_t>(Octile(cx + kDx[k] - tx, cy + kDy[k] - ty));
                const std::uint32_t key = ((static_cast<std::uint32_t>(newCost - g0) + h) << hBits) | h;
                NarrowSortUp(open, slotOf, openCount++, static_cast<std::uint64_t>(key) << 32 | static_cast<std::uint32_t>(ni));
            } else if (newCost < v.g) {
                v.g = newCost;
                parentOf[ni] = ci;
                const int slot = slotOf[ni];
                const std::uint32_t h = static_cast<std::uint32_t>(open[slot] >> 32) & hMask;
                const std::uint32_t key = ((static_cast<std::uint32_t>(newCost - g0) + h) << hBits) | h;
                NarrowSortUp(open, slotOf, slot, static_cast<std::uint64_t>(key) << 32 | static_cast<std::uint32_t>(ni));
            }
        }
    }
    // what is left in the heap goes back to empty for the next search (the target, when
    // found, still sits in the top slot)
    for (int i = 0; i <= openCount; i++) open[i] = kEmptyKey;

    if (found) {
        for (int i = ti; i != si; i = parentOf[i]) {
            Node& n = base[i];
            n.gCost = seen[i].g;
            n.hCost = Octile(n.gridX - tx, n.gridY - ty);
            n.parent = base + parentOf[i];
        }
    }
    return true;
}

bool Pathfinding::SearchWide(NodeArray& nodes, Node* startNode, Node* targetNode) {
    const int sizeX = nodes.sizeX;
    const int sizeY = nodes.sizeY;
    const int count = sizeX * sizeY;
    if (count <= 0 || !startNode || !targetNode) return false;
    if (nodes.neighbours.size() != static_cast<std::size_t>(count)) nodes.BuildNeighbours();
    Reserve(static_cast<std::size_t>(count));
    if (stamp_ == std::numeric_limits<std::uint32_t>::max()) {
        for (Visit& v : visits_) v.mark = 0;
        stamp_ = 0;
    }
    stamp_ += 1;
    const std::uint32_t openMark = stamp_;

    Node* const base = nodes.nodes.data();
    Visit* const visits = visits_.data();
    std::uint8_t* const unclosed = unclosed_.data();
    std::memcpy(unclosed, nodes.neighbours.data(), static_cast<std::size_t>(count));
    const std::int32_t* const penalty = nodes.movementPenalty.data();
    OpenSlot* const open = open_.data();

    // what the last search left in the heap goes back to empty
    for (int i = 0; i < openCount_; i++) open[i].key = kEmptyKey;
    openCount_ = 0;

    const int si = static_cast<int>(startNode - base);
    const int ti = static_cast<int>(targetNode - base);
    const int tx = targetNode->gridX, ty = targetNode->gridY;

    // Grid::GetNeighbours' order, bit k of a cell's `neighbours` for the k-th entry.
    static constexpr int kDx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int kDy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr std::int32_t kStep[8] = {14, 10, 14, 10, 10, 14, 10, 14};
    int offset[8];
    for (int k = 0; k < 8; k++) offset[k] = kDx[k] * sizeY + kDy[k];

    // The start keeps whatever costs it carries; it comes out first in any case.
    const std::int32_t startH = startNode->hCost;
    visits[si].g = startNode->gCost;
    visits[si].mark = openMark;
    visits[si].parent = -1;
    SortUp(openCount_++, OpenSlot{Key(visits[si].g, startH), si, startNode->gridX});

    bool found = false;
    while (openCount_ > 0) {
        const int ci = open[0].node;
        const int cx = open[0].x;
        const int last = --openCount_;
        const OpenSlot moved = open[last];
        open[last].key = kEmptyKey;
        if (last > 0) SortDown(moved);
        if (ci == ti) {
            found = true;
            break;
        }
        const int cy = ci - cx * sizeY;
        const std::int32_t cg = visits[ci].g;

        // Only cells on the lot that a car can enter and that are not closed: the rest
        // would be skipped anyway. The current node closes now, so it leaves the masks of
        // the neighbours that can still be expanded (closed ones are never read again).
        for (unsigned bits = unclosed[ci]; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const int ni = ci + offset[k];
            // the current node is neighbour 7 - k of its k-th neighbour
            unclosed[ni] = static_cast<std::uint8_t>(unclosed[ni] & ~(0x80u >> k));
            Visit& v = visits[ni];
            const std::uint32_t mark = v.mark;
            const std::int32_t newCost = cg + kStep[k] + penalty[ni];
            if (mark != openMark) {
                v.g = newCost;
                v.mark = openMark;
                v.parent = ci;
                const int nx = cx + kDx[k];
                SortUp(openCount_++, OpenSlot{Key(newCost, Octile(nx - tx, cy + kDy[k] - ty)), ni, nx});
            } else if (newCost < v.g) {
                v.g = newCost;
                v.parent = ci;
                // the estimate to the target is the one already in the node's key
                const std::int32_t h = static_cast<std::int32_t>(static_cast<std::uint32_t>(open[v.slot].key) ^ 0x80000000u);
                SortUp(v.slot, OpenSlot{Key(newCost, h), ni, cx + kDx[k]});
            }
        }
    }

    // The route's nodes carry their costs and links, as if the search had run on them.
    if (found) {
        for (int i = ti; i != si; i = visits[i].parent) {
            Node& n = base[i];
            n.gCost = visits[i].g;
            n.hCost = Octile(n.gridX - tx, n.gridY - ty);
            n.parent = base + visits[i].parent;
        }
    }
    return found;
}

// SimplifyPath of the route, reversed, written straight into one list sized from the
// length of the parent chain.
std::vector<glm::vec3> Pathfinding::RetracePath(Node* startNode, Node* endNode) {
    std::size_t length = 0;
    for (Node* n = endNode; n && n != startNode; n = n->parent) length++;
    std::vector<glm::vec3> waypoints(length);
    std::size_t i = length;
    for (Node* n = endNode; n && n != startNode; n = n->parent) waypoints[--i] = n->worldPosition;
    return waypoints;
}

// Every node centre is kept: the car drives through each one, straight runs included.
std::vector<glm::vec3> Pathfinding::SimplifyPath(const std::vector<Node*>& path) {
    std::vector<glm::vec3> waypoints;
    waypoints.reserve(path.size());
    for (const Node* n : path) waypoints.push_back(n->worldPosition);
    return waypoints;
}
