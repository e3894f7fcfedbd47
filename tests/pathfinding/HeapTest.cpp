// The open-set heap: which node comes out first, how ties fall, and what membership
// means for an item that has left.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "pathfinding/Heap.h"
#include "pathfinding/Node.h"

namespace heap_test {

namespace {

class PathHeap : public ::testing::Test {
protected:
    std::deque<Node> nodes;  // stable addresses
    Node* Make(int fCost, int hCost, int id = 0) {
        nodes.emplace_back(true, glm::vec3(0.0f), id, 0);
        nodes.back().gCost = fCost - hCost;
        nodes.back().hCost = hCost;
        return &nodes.back();
    }
    static std::pair<int, int> Costs(const Node* n) { return {n->fCost(), n->hCost}; }
};

TEST_F(PathHeap, LowerTotalFirstThenNearerToTheTarget) {
    Heap<Node> heap(8);
    heap.Add(Make(30, 10));
    heap.Add(Make(20, 14));
    heap.Add(Make(20, 10));
    std::vector<std::pair<int, int>> out;
    while (heap.Count() > 0) out.push_back(Costs(heap.RemoveFirst()));
    EXPECT_EQ(out, (std::vector<std::pair<int, int>>{{20, 10}, {20, 14}, {30, 10}}));
}

TEST_F(PathHeap, CompareToIsTheNegatedCostOrder) {
    Node* a = Make(20, 10);
    EXPECT_EQ(a->CompareTo(*Make(30, 5)), 1);
    EXPECT_EQ(a->CompareTo(*Make(10, 5)), -1);
    EXPECT_EQ(a->CompareTo(*Make(20, 14)), 1);
    EXPECT_EQ(a->CompareTo(*Make(20, 8)), -1);
    EXPECT_EQ(a->CompareTo(*Make(20, 10)), 0);
    EXPECT_EQ(a->CompareTo(*a), 0);
}

TEST_F(PathHeap, EqualNodesKeepTheirPlaces) {
    Heap<Node> heap(8);
    Node* first = Make(20, 10, 1);
    Node* second = Make(20, 10, 2);
    heap.Add(first);
    heap.Add(second);
    EXPECT_EQ(heap.items[0], first) << "an equal newcomer does not overtake its parent";
    EXPECT_EQ(heap.items[1], second);

    // best on top, two equal children: when the last one moves to the top it meets an equal
    // child and stays, so it comes out before the left child that was there longer
    Heap<Node> ties(8);
    Node* best = Make(10, 0);
    Node* left = Make(20, 10, 1);
    Node* right = Make(20, 10, 2);
    ties.Add(best);
    ties.Add(left);
    ties.Add(right);
    EXPECT_EQ(ties.RemoveFirst(), best);
    EXPECT_EQ(ties.RemoveFirst(), right);
    EXPECT_EQ(ties.RemoveFirst(), left);

    // between two unequal children the preferred one is taken; between equal ones the left
    Heap<Node> down(8);
    Node* top = Make(10, 0);
    Node* l = Make(20, 10, 1);
    Node* r = Make(20, 10, 2);
    Node* last = Make(30, 10, 3);
    down.Add(top);
    down.Add(l);
    down.Add(r);
    down.Add(last);
    EXPECT_EQ(down.RemoveFirst(), top);
    EXPECT_EQ(down.items[0], l);
    EXPECT_EQ(down.items[1], last);
    EXPECT_EQ(down.items[2], r);
}

TEST_F(PathHeap, ContainsTrustsTheStoredSlot) {
    Heap<Node> heap(4);
    Node* only = Make(20, 10);
    Node* stranger = Make(20, 10);
    EXPECT_FALSE(heap.Contains(stranger)) << "an empty heap holds nothing";
    heap.Add(only);
    EXPECT_TRUE(heap.Contains(only));
    EXPECT_FALSE(heap.Contains(stranger)) << "same slot number, different item";
    EXPECT_EQ(heap.RemoveFirst(), only);
    EXPECT_EQ(heap.Count(), 0);
    EXPECT_EQ(only->HeapIndex(), 0);
    EXPECT_TRUE(heap.Contains(only)) << "its slot is not cleared until reused";
    heap.Add(stranger);
    EXPECT_FALSE(heap.Contains(only));
    EXPECT_TRUE(heap.Contains(stranger));
}

TEST_F(PathHeap, UpdateItemOnlyMovesUp) {
    Heap<Node> heap(8);
    std::vector<Node*> added;
    for (int f : {10, 20, 30, 40, 50, 60, 70}) {
        added.push_back(Make(f, 0, f));
        heap.Add(added.back());
    }
    Node* deep = added.back();  // f 70, in the last slot
    ASSERT_EQ(deep->HeapIndex(), 6);
    deep->gCost = 15;  // beats every parent but the top
    heap.UpdateItem(deep);
    EXPECT_EQ(deep->HeapIndex(), 2);
    EXPECT_EQ(heap.items[0]->fCost(), 10);

    Node* up = heap.items[1];
    up->gCost = 100;  // worse now: UpdateItem must not push it down
    heap.UpdateItem(up);
    EXPECT_EQ(up->HeapIndex(), 1);
    for (int i = 0; i < heap.Count(); ++i) EXPECT_EQ(heap.items[i]->HeapIndex(), i);
}

TEST_F(PathHeap, ASingleItemComesStraightBack) {
    Heap<Node> heap(1);
    Node* n = Make(5, 5);
    heap.Add(n);
    EXPECT_EQ(heap.Count(), 1);
    EXPECT_EQ(heap.RemoveFirst(), n);
    EXPECT_EQ(heap.Count(), 0);
}

// A shuffled load comes out sorted by (fCost, hCost), and the slots stay consistent.
TEST_F(PathHeap, DrainsInCostOrder) {
    Heap<Node> heap(200);
    unsigned seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        int f = static_cast<int>((seed >> 16) % 50), h = static_cast<int>((seed >> 8) % 20);
        heap.Add(Make(f + h, h, i));
    }
    std::pair<int, int> prev{-1, -1};
    while (heap.Count() > 0) {
        for (int i = 0; i < heap.Count(); ++i) ASSERT_EQ(heap.items[i]->HeapIndex(), i);
        std::pair<int, int> c = Costs(heap.RemoveFirst());
        EXPECT_LE(prev, c);
        prev = c;
    }
}

}  // namespace

}  // namespace heap_test
