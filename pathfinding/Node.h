// One cell of the walkability grid, and the search state the path search leaves on it.
#pragma once
#include <glm/glm.hpp>

#include "pathfinding/Heap.h"

class Node final : public IHeapItem<Node> {
public:
    bool walkable = false;
    glm::vec3 worldPosition{0.0f};
    int gridX = 0;
    int gridY = 0;
    int movementPenalty = 0;  // extra cost of entering; nothing raises it yet
    int gCost = 0;
    int hCost = 0;
    Node* parent = nullptr;
    int heapIndex = 0;

    Node(bool _walkable, glm::vec3 _worldPos, int _gridX, int _gridY)
        : walkable(_walkable), worldPosition(_worldPos), gridX(_gridX), gridY(_gridY) {}

    int fCost() const { return gCost + hCost; }

    int HeapIndex() const override { return heapIndex; }
    void HeapIndex(int index) override { heapIndex = index; }

    // The cheaper node first; between equal totals the one nearer the target.
    int CompareTo(const Node& nodeToCompare) const override {
        int a = fCost(), b = nodeToCompare.fCost();
        int compare = (a > b) - (a < b);
        if (compare == 0) compare = (hCost > nodeToCompare.hCost) - (hCost < nodeToCompare.hCost);
        return -compare;
    }
};
