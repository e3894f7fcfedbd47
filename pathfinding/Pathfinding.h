// The A* search over the walkability grid. A search runs whole inside StartFindPath and
// hands its answer to the request queue one frame later.
//
// The open set follows the node heap's rules move for move (the same binary heap, the
// same order, the same ties), laid out flat: slots hold a node number and its packed
// (fCost, hCost) key, and the costs, parents and open marks of a search live in arrays
// here, stamped per search. The search reads the build's neighbour masks and penalties,
// never the nodes, and writes costs and parents back only onto the nodes of the route it
// found, which is all RetracePath walks. No allocation once the grid's size is known.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "pathfinding/Node.h"

class Grid;
class PathRequestManager;
struct NodeArray;

class Pathfinding : public eng::Component {
public:
    PathRequestManager* requestManager = nullptr;
    Grid* grid = nullptr;

    void Awake() override;

    void StartFindPath(glm::vec3 startPos, glm::vec3 targetPos);

    // The search itself, synchronous: true when targetNode was reached. The nodes of the
    // route then carry their costs and parent links (the cost of the route is targetNode's
    // gCost minus startNode's); nodes off the route keep what they had.
    bool Search(NodeArray& nodes, Node* startNode, Node* targetNode);
    std::vector<glm::vec3> RetracePath(Node* startNode, Node* endNode);
    std::vector<glm::vec3> SimplifyPath(const std::vector<Node*>& path);
    static int GetDistance(const Node* nodeA, const Node* nodeB) {
        int dstX = nodeA->gridX - nodeB->gridX;
        int dstY = nodeA->gridY - nodeB->gridY;
        dstX = dstX < 0 ? -dstX : dstX;
        dstY = dstY < 0 ? -dstY : dstY;
        if (dstX > dstY) return 14 * dstY + 10 * (dstX - dstY);
        return 14 * dstX + 10 * (dstY - dstX);
    }

private:
    eng::Routine FindPath(glm::vec3 startPos, glm::vec3 targetPos);
    PathRequestManager* Manager();
    Grid* TheGrid();

    // The search on lots whose costs fit a 32-bit key (every lot without penalties the
    // game builds); false when it does not apply, and the wide search runs instead.
    bool SearchNarrow(NodeArray& nodes, Node* startNode, Node* targetNode, bool& found);
    bool SearchWide(NodeArray& nodes, Node* startNode, Node* targetNode);

    struct OpenSlot {
        std::uint64_t key;  // fCost, then hCost: the smaller comes out first
        std::int32_t node;
        std::int32_t x;     // the node's gridX, so a pop needs no division
    };
    void Reserve(std::size_t count);
    void SortUp(int slot, OpenSlot item);
    void SortDown(OpenSlot item);

    // Per-search state, indexed by node number (x * gridSizeY + y), kept together in 16
    // bytes so a visit to a neighbour reads one place; sized once per grid size.
    struct alignas(16) Visit {
        std::uint32_t mark;   // stamp_: in the open set or closed; older: not seen in this search
        std::int32_t g;
        std::int32_t slot;    // where it sits in open_ while open
        std::int32_t parent;  // node number it was reached from
    };
    // Slots of open_ at and past openCount_ hold an empty key that loses to every real
    // one, so the walk down the heap reads children without asking whether they exist.
    std::vector<OpenSlot> open_;
    int openCount_ = 0;
    std::vector<Visit> visits_;
    // A copy of the build's neighbour masks that loses a bit whenever the node it points
    // to is closed: a node taken out of the open set is never looked at again, not even
    // to be skipped.
    std::vector<std::uint8_t> unclosed_;
    std::uint32_t stamp_ = 0;

    // The narrow search's state, struct-of-arrays: what a visit to a neighbour reads (its
    // stamp and cost) sits in 8 bytes, apart from the heap slots and parents written less
    // often. Heap slots are one word each: the key above, the node number below.
    struct Seen {
        std::uint32_t mark;
        std::int32_t g;
    };
    std::vector<std::uint64_t> narrowOpen_;
    std::vector<Seen> seen_;
    std::vector<std::int32_t> slotOf_;
    std::vector<std::int32_t> parentOf_;
    std::uint32_t narrowStamp_ = 0;
};
