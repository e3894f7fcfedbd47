// The walkability grid: its sizes, where its nodes sit, which node a point falls in, the
// neighbour order the search depends on, and what blocks a node.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/pathfinding/LotFixture.h"

namespace grid_test {

namespace {

using tl_test::PathLot;
using Cell = std::pair<int, int>;

TEST_F(PathLot, A10By20LotHasItsNodesCentredAroundTheGridObject) {
    MakeLot({10, 20}, 0.5f, {3, 2, 7});
    EXPECT_EQ(Grid::instance, grid);
    EXPECT_FLOAT_EQ(grid->nodeDiameter, 1.0f);
    EXPECT_EQ(grid->gridSizeX, 10);
    EXPECT_EQ(grid->gridSizeY, 20);
    EXPECT_EQ(grid->MaxSize(), 200);
    ASSERT_TRUE(grid->grid);
    EXPECT_EQ(grid->grid->nodes.size(), 200u);
    EXPECT_EQ(grid->grid->At(0, 0).worldPosition, glm::vec3(3 - 4.5f, 2, 7 - 9.5f));
    EXPECT_EQ(grid->grid->At(9, 19).worldPosition, glm::vec3(3 + 4.5f, 2, 7 + 9.5f));
    EXPECT_EQ(grid->grid->At(9, 19).gridX, 9);
    EXPECT_EQ(grid->grid->At(9, 19).gridY, 19);
    EXPECT_TRUE(grid->grid->At(4, 4).walkable);
    EXPECT_TRUE(grid->path.empty());
}

struct SizeCase {
    float worldX;
    float nodeRadius;
    int nodes;
};

class PathGridSizes : public PathLot, public ::testing::WithParamInterface<SizeCase> {};

// An exact half goes to the even neighbour.
TEST_P(PathGridSizes, RoundHalfToEven) {
    const SizeCase& c = GetParam();
    MakeLot({c.worldX, 4}, c.nodeRadius);
    EXPECT_EQ(grid->gridSizeX, c.nodes) << c.worldX << " / " << 2 * c.nodeRadius;
}

INSTANTIATE_TEST_SUITE_P(Grid, PathGridSizes,
                         ::testing::Values(SizeCase{5, 1, 2},      // 2.5
                                           SizeCase{7, 1, 4},      // 3.5
                                           SizeCase{9, 1, 4},      // 4.5
                                           SizeCase{11, 1, 6},     // 5.5
                                           SizeCase{1, 1, 0},      // 0.5
                                           SizeCase{4.9f, 1, 2},   // 2.45
                                           SizeCase{5.2f, 1, 3},   // 2.6
                                           SizeCase{10, 0.5f, 10}));

struct PointCase {
    glm::vec3 point;
    Cell node;
};

class PathPointsOnA10By10Lot : public PathLot, public ::testing::WithParamInterface<PointCase> {};

// Measured from the world origin, whatever the grid object's position.
TEST_P(PathPointsOnA10By10Lot, MapToTheNodeUnderThem) {
    MakeLot({10, 10}, 0.5f, {3, 0, 0});
    Node* n = grid->NodeFromWorldPoint(GetParam().point);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Cell(n->gridX, n->gridY), GetParam().node);
    EXPECT_EQ(n, &grid->grid->At(n->gridX, n->gridY));
}

INSTANTIATE_TEST_SUITE_P(Grid, PathPointsOnA10By10Lot,
                         ::testing::Values(PointCase{{0, 0, 0}, {4, 4}},          // 9 x 0.5 = 4.5 -> 4
                                           PointCase{{0, 250, 0}, {4, 4}},        // height plays no part
                                           PointCase{{-1000, 0, -1000}, {0, 0}},  // clamped to the corner
                                           PointCase{{1000, 0, 1000}, {9, 9}},
                                           PointCase{{1000, 0, 0.2f}, {9, 5}},    // border: 4.68 -> 5
                                           PointCase{{-4.5f, 0, 4.5f}, {0, 9}},   // 0.45 -> 0, 8.55 -> 9
                                           PointCase{{0.6f, 0, -0.6f}, {5, 4}}));

struct NeighbourCase {
    Cell node;
    std::vector<Cell> neighbours;
};

class PathNeighbours : public PathLot, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(PathNeighbours, ComeInTheSearchOrder) {
    MakeLot({10, 10}, 0.5f);
    const NeighbourCase& c = GetParam();
    std::vector<Cell> got;
    for (Node* n : grid->GetNeighbours(&grid->grid->At(c.node.first, c.node.second))) got.emplace_back(n->gridX, n->gridY);
    EXPECT_EQ(got, c.neighbours);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, PathNeighbours,
    ::testing::Values(NeighbourCase{{0, 0}, {{0, 1}, {1, 0}, {1, 1}}},
                      NeighbourCase{{9, 9}, {{8, 8}, {8, 9}, {9, 8}}},
                      NeighbourCase{{0, 5}, {{0, 4}, {0, 6}, {1, 4}, {1, 5}, {1, 6}}},
                      NeighbourCase{{5, 9}, {{4, 8}, {4, 9}, {5, 8}, {6, 8}, {6, 9}}},
                      NeighbourCase{{4, 4}, {{3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 5}, {5, 3}, {5, 4}, {5, 5}}}));

TEST_F(PathLot, ParkedCarsOnTheUnwalkableLayerBlockTheirNodes) {
    MakeLot({10, 10}, 0.5f);
    eng::GameObject* car = Car(2, 3);
    Car(5, 5, "Default");
    // a box whose face lies exactly on node (7,7)'s sphere, and one 0.005 beyond node
    // (7,1)'s: inside Box2D's skin, but not touching
    eng::GameObject* edge = engine.CreateObject("edge");
    edge->layer = eng::LayerMask::NameToLayer("Unwalkable");
    edge->transform.setLocalPosition(Centre(7, 7) + glm::vec3(0.75f, 0, 0));
    edge->AddComponent<eng::BoxCollider>()->setSize(glm::vec3(0.5f, 1, 0.2f));
    eng::GameObject* gap = engine.CreateObject("gap");
    gap->layer = eng::LayerMask::NameToLayer("Unwalkable");
    gap->transform.setLocalPosition(Centre(7, 1) + glm::vec3(0.755f, 0, 0));
    gap->AddComponent<eng::BoxCollider>()->setSize(glm::vec3(0.5f, 1, 0.2f));

    grid->CreateGrid();
    EXPECT_FALSE(grid->grid->At(2, 3).walkable);
    EXPECT_TRUE(grid->grid->At(3, 3).walkable);
    EXPECT_TRUE(grid->grid->At(2, 4).walkable);
    EXPECT_TRUE(grid->grid->At(5, 5).walkable) << "a collider on Default does not block";
    EXPECT_FALSE(grid->grid->At(7, 7).walkable) << "touching blocks";
    EXPECT_FALSE(grid->grid->At(8, 7).walkable);
    EXPECT_TRUE(grid->grid->At(7, 1).walkable) << "0.005 away does not";

    // the tapped car moves itself to Default and rebuilds: its own cell is free for it;
    // the grid keeps its old state until then
    car->layer = 0;
    EXPECT_FALSE(grid->grid->At(2, 3).walkable);
    grid->CreateGrid();
    EXPECT_TRUE(grid->grid->At(2, 3).walkable);
    int blocked = 0;
    for (const Node& n : grid->grid->nodes) blocked += !n.walkable;
    EXPECT_EQ(blocked, 3) << "(7,7), (8,7) and (8,1) under the two thin boxes";
}

// The rebuild scans the lot in one batch of sphere tests; each node must still get the
// answer a lone test at its centre gives, rotated and overlapping cars included.
TEST_F(PathLot, ARebuildAgreesWithALoneTestAtEveryNode) {
    MakeLot({31, 23}, 0.5f, {0.5f, 0, -0.5f});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-16, 16), z(-12, 12), yaw(0, 180), len(0.3f, 2.5f);
    for (int i = 0; i < 90; ++i) {
        eng::GameObject* g = engine.CreateObject("car");
        g->layer = eng::LayerMask::NameToLayer(i % 4 ? "Unwalkable" : "Default");
        g->transform.setLocalPosition({x(rng), 0, z(rng)});
        g->transform.setLocalRotation(eng::EulerDegrees({0, yaw(rng), 0}));
        if (i % 5 == 0)
            g->AddComponent<eng::SphereCollider>()->setRadius(len(rng) * 0.5f);
        else
            g->AddComponent<eng::BoxCollider>()->setSize({len(rng), 1, len(rng)});
    }
    grid->CreateGrid();
    int blocked = 0;
    for (const Node& n : grid->grid->nodes) {
        ASSERT_EQ(n.walkable, !engine.physics().CheckSphere(n.worldPosition, 0.5f, grid->unwalkableMask))
            << n.gridX << "," << n.gridY;
        ASSERT_EQ(n.walkable, grid->grid->walkable[static_cast<std::size_t>(grid->grid->IndexOf(n))] != 0);
        blocked += !n.walkable;
    }
    EXPECT_GT(blocked, 100);
}

TEST_F(PathLot, EveryRebuildIsLoggedAndReplacesTheNodes) {
    MakeLot({4, 4}, 0.5f);
    auto count = [this] {
        int n = 0;
        for (const auto& l : engine.log().Lines()) n += l.text == "Grid is Called ";
        return n;
    };
    EXPECT_EQ(count(), 1) << "built once at creation";
    std::shared_ptr<NodeArray> before = grid->grid;
    before->At(1, 1).gCost = 99;
    grid->CreateGrid();
    EXPECT_EQ(count(), 2);
    EXPECT_NE(grid->grid, before);
    EXPECT_EQ(grid->grid->At(1, 1).gCost, 0);
    EXPECT_EQ(before->At(1, 1).gCost, 99) << "old nodes stay valid for whoever holds them";
}

// A side shorter than half a node has no node: nothing is allocated and no point maps
// to a node, rather than an index outside the array.
TEST_F(PathLot, ASideWithNoNodeHandsOutNoNode) {
    MakeLot({0.4f, 10}, 0.5f);
    EXPECT_EQ(grid->gridSizeX, 0);
    EXPECT_EQ(grid->gridSizeY, 10);
    EXPECT_EQ(grid->MaxSize(), 0);
    ASSERT_TRUE(grid->grid);
    EXPECT_TRUE(grid->grid->nodes.empty());
    EXPECT_EQ(grid->NodeFromWorldPoint({0, 0, 0}), nullptr);
    EXPECT_EQ(grid->NodeFromWorldPoint({100, 0, -100}), nullptr);
    EXPECT_TRUE(grid->GetNeighbours(nullptr).empty());
    grid->CreateGrid();
    EXPECT_TRUE(grid->grid->nodes.empty());
}

// The per-cell neighbour masks say which of GetNeighbours' cells are walkable, bit k for
// the k-th, after the build and after every SetWalkable.
TEST_F(PathLot, NeighbourMasksFollowGetNeighboursAndSetWalkable) {
    MakeLot({7, 5}, 0.5f);
    NodeArray& cells = *grid->grid;
    auto check = [&](const char* when) {
        ASSERT_EQ(cells.neighbours.size(), cells.nodes.size()) << when;
        for (Node& n : cells.nodes) {
            unsigned want = 0, bit = 1;
            for (int dx = -1; dx <= 1; dx++)
                for (int dy = -1; dy <= 1; dy++) {
                    if (dx == 0 && dy == 0) continue;
                    int x = n.gridX + dx, y = n.gridY + dy;
                    if (x >= 0 && x < 7 && y >= 0 && y < 5 && cells.At(x, y).walkable) want |= bit;
                    bit <<= 1;
                }
            unsigned got = cells.neighbours[static_cast<std::size_t>(cells.IndexOf(n))];
            EXPECT_EQ(got, want) << when << " at " << n.gridX << "," << n.gridY;
            int listed = 0;
            for (Node* m : grid->GetNeighbours(&n)) listed += m->walkable;
            EXPECT_EQ(__builtin_popcount(got), listed) << when;
        }
    };
    check("open lot");
    Node& corner = cells.At(0, 0);
    EXPECT_EQ(cells.neighbours[static_cast<std::size_t>(cells.IndexOf(corner))], 0b11010000u) << "(0,1), (1,0), (1,1)";
    std::mt19937 rng(41);
    for (int i = 0; i < 60; ++i) {
        cells.SetWalkable(cells.At(static_cast<int>(rng() % 7), static_cast<int>(rng() % 5)), rng() % 2 == 0);
        check("after SetWalkable");
    }
}

struct BadSizeCase {
    glm::vec2 worldSize;
    float nodeRadius;
    const char* error;  // how the logged error starts
};

class PathBadSizes : public PathLot, public ::testing::WithParamInterface<BadSizeCase> {};

// A broken size in the scene gives an empty lot and an error naming it, not an array
// nobody can index or a few billion nodes.
TEST_P(PathBadSizes, GiveAnEmptyGridAndSayWhy) {
    const BadSizeCase& c = GetParam();
    MakeLot(c.worldSize, c.nodeRadius);
    EXPECT_EQ(grid->MaxSize(), 0);
    EXPECT_TRUE(grid->grid->nodes.empty());
    EXPECT_EQ(grid->NodeFromWorldPoint({0, 0, 0}), nullptr);
    bool said = false;
    for (const auto& l : engine.log().Lines())
        said |= l.level == eng::LogLevel::Error && l.text.rfind(c.error, 0) == 0;
    EXPECT_TRUE(said) << c.error;
}

INSTANTIATE_TEST_SUITE_P(Grid, PathBadSizes,
                         ::testing::Values(BadSizeCase{{10, 10}, 0.0f, "Grid: gridWorldSize.x 10"},
                                           BadSizeCase{{-10, 10}, 0.5f, "Grid: gridWorldSize.x -10"},
                                           BadSizeCase{{60000, 60000}, 0.5f, "Grid: 60000 x 60000 nodes"}));

TEST(PathGridStatics, InstanceIsClearedWithItsObjectAndWithEachEngine) {
    {
        eng::Engine engine;
        eng::GameObject* g = engine.CreateObject("A*");
        Grid* grid = g->AddComponent<Grid>();
        EXPECT_EQ(Grid::instance, grid);
        engine.Destroy(g);
        engine.Step(1.0 / 60);
        EXPECT_EQ(Grid::instance, nullptr);
        grid = engine.CreateObject("again")->AddComponent<Grid>();
        EXPECT_EQ(Grid::instance, grid);
    }
    eng::Engine fresh;
    EXPECT_EQ(Grid::instance, nullptr);
}

}  // namespace

}  // namespace grid_test
