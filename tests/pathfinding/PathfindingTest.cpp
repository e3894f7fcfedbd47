// The search behind the request queue: answers one frame after the search, in request
// order, with the path and cost the tie rules give; failures answered the same way.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tests/pathfinding/LotFixture.h"

namespace pathfinding_test {

namespace {

using tl_test::PathLot;

class PathSearch : public PathLot {
protected:
    // A 10 by 10 world with node radius 0.5 gives nodes one unit across, so node indices run from
    // 0 to 9 on both sides. The tests built on this fixture rely on those bounds, as with
    // Centre(9, 9).
    void SetUp() override { MakeLot({10, 10}, 0.5f); }
};

TEST_F(PathSearch, AnswersExactlyOneFrameLater) {
    std::int64_t asked = frame();
    PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1), Record());
    EXPECT_TRUE(answers.empty()) << "never from inside RequestPath";
    // The flag goes up inside RequestPath, before a frame has run, and has to stay up until the
    // answer is delivered.
    EXPECT_TRUE(manager->isProcessingPath);
    Step();
    ASSERT_EQ(answers.size(), 1u);
    // Record notes the frame count from inside the callback, so this checks when the answer was
    // delivered, not when the test looked.
    EXPECT_EQ(answers[0].frame, asked + 1);
    EXPECT_TRUE(answers[0].success);
    EXPECT_FALSE(manager->isProcessingPath);
}

TEST_F(PathSearch, ARequestMadeDuringAFrameIsAnsweredInTheNext) {
    // a component asking from its Update, as a tapped car does from its tap
    struct Asker : eng::Component {
        std::function<void()> ask;
        void Update() override {
            // The exchange empties ask before the call, so the Update of the second Step finds
            // nothing and the request is made just once. The function lives on in the temporary
            // while it runs.
            if (ask) std::exchange(ask, nullptr)();
        }
    };
    // Stays at -1 if Update does not run, which the ASSERT_GE after the first Step catches before
    // the frame comparison uses it.
    std::int64_t askedIn = -1;
    Asker* asker = engine.CreateObject("car")->AddComponent<Asker>();
    asker->ask = [&] {
        askedIn = frame();
        PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1), Record());
    };
    Step();
    ASSERT_GE(askedIn, 1);
    // The first Step ran both the Update that asked and the rest of that frame, yet no answer may
    // come until the next one.
    EXPECT_TRUE(answers.empty());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].frame, askedIn + 1);
}

TEST_F(PathSearch, TwoRequestsInOneFrameAreAnsweredInOrderOneFrameApart) {
    std::int64_t asked = frame();
    std::vector<int> order;
    // The success value stored here is a filler. Only the order of the calls and their frames are
    // checked in this test.
    PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1), [&](std::vector<glm::vec3>, bool) {
        order.push_back(1);
        answers.push_back({{}, true, frame()});
    });
    PathRequestManager::RequestPath(Centre(0, 0), Centre(9, 9), [&](std::vector<glm::vec3>, bool) {
        order.push_back(2);
        answers.push_back({{}, true, frame()});
    });
    // The first request was taken up at once and is tracked by the processing flag, so only the
    // second one is left waiting.
    EXPECT_EQ(manager->pathRequestQueue.size(), 1u);
    Step();
    Step();
    Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].frame, asked + 1);
    // The second search starts when the first is answered, at asked + 1, and its own answer takes
    // one more frame, hence asked + 2.
    EXPECT_EQ(answers[1].frame, asked + 2);
}

TEST_F(PathSearch, ARequestFromInsideACallbackStartsRightAfterIt) {
    bool searchingDuringCallback = false;
    std::size_t queuedDuringCallback = 0;
    std::int64_t firstFrame = -1;
    // This callback changes the lot and asks again while the manager is still delivering the first
    // answer. The locals it fills are captured by reference, so the Step that runs it must come
    // before they go out of scope.
    PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1), [&](std::vector<glm::vec3>, bool) {
        firstFrame = frame();
        // block the second search's target: the new search must see the lot as it is when
        // the callback returns, and must run before the manager gets back to the frame
        Car(5, 5);
        // The car must exist before the rebuild, because the build is what turns node (5, 5)
        // unwalkable. The request follows last so that its search can see the new nodes.
        grid->CreateGrid();
        PathRequestManager::RequestPath(Centre(0, 0), Centre(5, 5), Record());
        searchingDuringCallback = manager->isProcessingPath;
        queuedDuringCallback = manager->pathRequestQueue.size();
    });
    Step();
    EXPECT_TRUE(searchingDuringCallback) << "the flag drops only after the callback";
    EXPECT_EQ(queuedDuringCallback, 1u);
    EXPECT_TRUE(manager->isProcessingPath) << "the second search started in the same frame";
    // The queue held one request during the callback and is empty after the same Step, so the
    // manager took it up as soon as the callback returned.
    EXPECT_TRUE(manager->pathRequestQueue.empty());
    EXPECT_TRUE(answers.empty());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].frame, firstFrame + 1);
    // Node (5, 5) was free until the callback blocked it, so a failure proves that the second
    // search used the rebuilt grid.
    EXPECT_FALSE(answers[0].success);
}

TEST_F(PathSearch, FindsTheCost34PathThroughEveryNodeCentre) {
    // the end point is off the node centre: the drive ends at the centre anyway
    PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1) + glm::vec3(0.3f, 0, -0.2f), Record());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].success);
    // One diagonal step costs 14 and two straight ones 10 each, 34 in total. Three paths share
    // that cost, with the diagonal first, second or third. The tie rules must pick the one with
    // the diagonal first. The start node itself is not part of the path.
    EXPECT_EQ(answers[0].path, (std::vector<glm::vec3>{Centre(1, 1), Centre(2, 1), Centre(3, 1)}));
    EXPECT_EQ(grid->grid->At(3, 1).gCost, 34);
    // The grid has not been rebuilt since the request, so its nodes still hold the costs and
    // parents that the search wrote.
    EXPECT_EQ(grid->grid->At(3, 1).parent, &grid->grid->At(2, 1));
}

TEST_F(PathSearch, StraightRunsKeepEveryWaypoint) {
    PathRequestManager::RequestPath(Centre(2, 0), Centre(2, 6), Record());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    std::vector<glm::vec3> expected;
    // All six centres from y = 1 to y = 6 are expected: nodes in a straight line are not merged
    // into a single end point.
    for (int y = 1; y <= 6; ++y) expected.push_back(Centre(2, y));
    EXPECT_EQ(answers[0].path, expected);
}

TEST_F(PathSearch, SameNodeSucceedsWithNoWaypoint) {
    // The offset of 0.2 is less than the node radius of 0.5, so both points fall in node (4, 4).
    // Start and target are then the same node, which leaves nothing to walk. The success flag is
    // what tells this empty path from a failure.
    PathRequestManager::RequestPath(Centre(4, 4), Centre(4, 4) + glm::vec3(0.2f, 0, 0.2f), Record());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].success);
    EXPECT_TRUE(answers[0].path.empty());
}

struct FailCase {
    const char* what;
    // Node coordinates to block. The test always searches from (0, 0) to (6, 6), so a case picks
    // its kind of failure by where it puts the cars.
    std::vector<std::pair<int, int>> cars;
};

class PathFailures : public PathSearch, public ::testing::WithParamInterface<FailCase> {};

TEST_P(PathFailures, AreAnsweredOneFrameLaterWithNoPath) {
    for (auto [x, y] : GetParam().cars) Car(x, y);
    // Cars only count once the grid is built again, so this must come after all of them are placed
    // and before the first request.
    grid->CreateGrid();
    std::int64_t asked = frame();
    PathRequestManager::RequestPath(Centre(0, 0), Centre(6, 6), Record());
    PathRequestManager::RequestPath(Centre(9, 0), Centre(9, 1), Record());  // the queue goes on
    Step();
    ASSERT_EQ(answers.size(), 1u) << GetParam().what;
    EXPECT_FALSE(answers[0].success);
    EXPECT_TRUE(answers[0].path.empty());
    EXPECT_EQ(answers[0].frame, asked + 1);
    Step();
    ASSERT_EQ(answers.size(), 2u);
    // The failed search must clear the way for the next request just as a successful one does. The
    // run from (9, 0) to (9, 1) is clear of the cars in each case.
    EXPECT_TRUE(answers[1].success);
}

// The walled-in case leaves (6, 6) itself walkable and blocks all eight nodes around it. Blocking
// just the four sides would not do, since a search may step diagonally between two blocked nodes.
// That search has to run out of open nodes before it can fail, while the other two cases have a
// blocked end.
INSTANTIATE_TEST_SUITE_P(Pathfinding, PathFailures,
                         ::testing::Values(FailCase{"start cell still blocked", {{0, 0}}},
                                           FailCase{"target cell blocked", {{6, 6}}},
                                           FailCase{"target walled in",
                                                    {{5, 5}, {5, 6}, {5, 7}, {6, 5}, {6, 7}, {7, 5}, {7, 6}, {7, 7}}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PathSearch, StepsDiagonallyPastTwoBlockedCorners) {
    Car(1, 0);
    Car(0, 1);
    grid->CreateGrid();
    PathRequestManager::RequestPath(Centre(0, 0), Centre(1, 1), Record());
    Step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].success);
    EXPECT_EQ(answers[0].path, std::vector<glm::vec3>{Centre(1, 1)});
    // A single diagonal step costs 14, which shows that the path went straight between the two
    // cars and not around them.
    EXPECT_EQ(grid->grid->At(1, 1).gCost, 14);
}

TEST_F(PathSearch, ARebuildBeforeTheAnswerDoesNotPullTheNodesAway) {
    PathRequestManager::RequestPath(Centre(0, 0), Centre(3, 1), Record());
    // A weak pointer watches the build without keeping it alive. If it has not expired after the
    // grid has moved on to new builds, something else must own the nodes, and that is the pending
    // search.
    std::weak_ptr<NodeArray> searched = grid->grid;
    grid->CreateGrid();  // another car tapped before the answer
    grid->CreateGrid();
    EXPECT_FALSE(searched.expired()) << "the search holds its build";
    Step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, (std::vector<glm::vec3>{Centre(1, 1), Centre(2, 1), Centre(3, 1)}));
    EXPECT_TRUE(searched.expired()) << "and lets it go with the answer";
}

// A car that asks and is gone before the answer (it left the scene in the same frame).
TEST_F(PathSearch, EveryRequestIsAnsweredEvenWhenItsRequesterIsGone) {
    struct Leaver : eng::Component {
        std::function<void(std::vector<glm::vec3>, bool)> onAnswer;
        bool asked = false;
        void Update() override {
            // Destroy only takes effect at the end of the frame, and the flag keeps the component
            // to one request however often Update runs.
            if (asked) return;
            asked = true;
            PathRequestManager::RequestPath(transform().position(), {-4.5f, 0, -4.5f}, onAnswer);
            eng::Destroy(gameObject());
        }
    };
    eng::GameObject* car = engine.CreateObject("car");
    car->transform.setLocalPosition(Centre(8, 8));
    eng::Ref<eng::GameObject> requester = car;
    // requesterAlive starts as true and answered as false, so both final checks fail if the
    // callback does not run.
    bool answered = false, requesterAlive = true;
    // holds a Ref, not the car itself: the answer may outlive it
    car->AddComponent<Leaver>()->onAnswer = [&, requester](std::vector<glm::vec3>, bool ok) {
        answered = ok;
        requesterAlive = static_cast<bool>(requester);
    };
    Step();
    EXPECT_FALSE(requester) << "removed at the end of the frame it asked in";
    Step();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(requesterAlive);
}

// The components find each other whatever order the scene adds them in.
TEST(PathfindingWiring, ComponentsOnOneActiveObjectFindEachOther) {
    eng::Engine engine;
    eng::GameObject* g = engine.CreateObject("A*");
    // The object is active, so each component wakes as it is added, before the later ones exist.
    // The order here is manager, search, grid, so the manager cannot count on finding the others
    // when it wakes. The pointers are checked after a request and a Step have gone through.
    PathRequestManager* manager = g->AddComponent<PathRequestManager>();
    Pathfinding* pathfinding = g->AddComponent<Pathfinding>();
    Grid* grid = g->AddComponent<Grid>();  // awake with no size yet: an empty lot
    EXPECT_EQ(PathRequestManager::instance, manager);
    EXPECT_EQ(Grid::instance, grid);
    std::vector<bool> results;
    PathRequestManager::RequestPath({0, 0, 0}, {1, 0, 1}, [&](std::vector<glm::vec3>, bool ok) { results.push_back(ok); });
    engine.Step(1.0 / 60);
    // Comparing the whole vector checks two things at once: the callback ran exactly once, and it
    // reported failure, as an empty lot must.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(pathfinding->requestManager, manager);
    EXPECT_EQ(pathfinding->grid, grid);
    EXPECT_EQ(manager->pathfinding, pathfinding);
}

TEST(PathfindingWiring, ARequestWithNoManagerIsRefusedWithAnError) {
    eng::Engine engine;
    bool called = false;
    PathRequestManager::RequestPath({0, 0, 0}, {1, 0, 1}, [&](std::vector<glm::vec3>, bool) { called = true; });
    engine.Step(1.0 / 60);
    // The request is dropped, not kept for later: the callback stays silent even after a frame has
    // passed, and the log is the only sign of it.
    EXPECT_FALSE(called);
    EXPECT_TRUE(engine.log().Contains(
        "PathRequestManager: RequestPath with no PathRequestManager in the scene; request dropped"));
}

// A lot with a side shorter than one node: no node to start from, so the search fails,
// answered through the queue one frame later like any failure.
TEST_F(PathLot, ALotWithNoNodeAnswersFailure) {
    // Nodes are one unit across, so a side of 0.2 holds none and the node count is 10 times 0,
    // which is 0.
    MakeLot({10, 0.2f}, 0.5f);
    ASSERT_EQ(grid->MaxSize(), 0);
    std::int64_t asked = frame();
    PathRequestManager::RequestPath({0, 0, 0}, {3, 0, 0}, Record());
    PathRequestManager::RequestPath({0, 0, 0}, {3, 0, 0}, Record());
    Step();
    Step();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].success);
    EXPECT_EQ(answers[0].frame, asked + 1);
    EXPECT_EQ(answers[1].frame, asked + 2);
}

// ---- the fast search gives the answer the plain one gives ----

// The search done the plain way, step by step: a fresh heap, a hash set for the
// closed nodes, Grid::GetNeighbours and Heap::Contains.
std::vector<glm::vec3> PlainSearch(Grid& grid, glm::vec3 from, glm::vec3 to, bool& success) {
    success = false;
    // The ends are looked up in the current build, so the caller must have rebuilt the grid first
    // if cars have moved. The start's gCost is used as it stands and is not set to 0.
    Node* startNode = grid.NodeFromWorldPoint(from);
    Node* targetNode = grid.NodeFromWorldPoint(to);
    if (startNode->walkable && targetNode->walkable) {
        // Room for every node is enough, because a node is added at most once: it is either in the
        // heap, where it is only updated, or closed and skipped.
        Heap<Node> openSet(grid.MaxSize());
        std::unordered_set<Node*> closedSet;
        openSet.Add(startNode);
        while (openSet.Count() > 0) {
            Node* currentNode = openSet.RemoveFirst();
            closedSet.insert(currentNode);
            if (currentNode == targetNode) {
                success = true;
                break;
            }
            for (Node* neighbour : grid.GetNeighbours(currentNode)) {
                // The closed check must come before Contains. A node that has left the heap can
                // still look contained until its slot is reused, and only the closed set keeps it
                // from being handled again.
                if (!neighbour->walkable || closedSet.count(neighbour)) continue;
                int newCost = currentNode->gCost + Pathfinding::GetDistance(currentNode, neighbour) + neighbour->movementPenalty;
                // The second half of the test lets nodes keep costs from an earlier search. A node
                // not yet in this heap is overwritten whatever its old gCost says, so no reset is
                // needed between searches.
                if (newCost < neighbour->gCost || !openSet.Contains(neighbour)) {
                    // Both costs must be written before the node is added or updated, because the
                    // heap places it by fCost and then hCost. For a node already in the heap the
                    // cost can only have dropped, so UpdateItem, which only moves items up, is
                    // enough.
                    neighbour->gCost = newCost;
                    neighbour->hCost = Pathfinding::GetDistance(neighbour, targetNode);
                    neighbour->parent = currentNode;
                    if (!openSet.Contains(neighbour))
                        openSet.Add(neighbour);
                    else
                        openSet.UpdateItem(neighbour);
                }
            }
        }
    }
    std::vector<glm::vec3> points;
    if (!success) return points;
    // The walk stops at the start without adding it, so its parent is not read and may be left
    // over from another search. If start and target are the same node, the result is empty.
    for (Node* n = targetNode; n != startNode; n = n->parent) points.push_back(n->worldPosition);
    std::reverse(points.begin(), points.end());
    return points;
}

struct CrowdCase {
    int sizeX, sizeY;
    int blockedPercent;
    unsigned seed;
    // Each case runs lots times queries searches. The first one runs 12 times 10, or 120, and more
    // than 30 of them must find a path.
    int lots, queries;
    int minFound;  // enough successful searches for the comparison to mean something
};

// GoogleTest finds this overload by the argument's type and uses it to describe the case in
// failure messages.
void PrintTo(const CrowdCase& c, std::ostream* os) {
    *os << c.sizeX << "x" << c.sizeY << ", " << c.blockedPercent << "% blocked, seed " << c.seed;
}

class CrowdedLots : public PathLot, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdedLots, GiveThePathThePlainSearchGivesTieForTie) {
    const CrowdCase& c = GetParam();
    MakeLot({static_cast<float>(c.sizeX), static_cast<float>(c.sizeY)}, 0.5f);
    // The standard fixes the output of mt19937, and plain remainders are used in place of library
    // distributions, whose results may differ between platforms. A seed in a failure message
    // therefore brings back the same lots and queries.
    std::mt19937 rng(c.seed);
    // half the ends on the border, where a node has fewer neighbours
    auto pick = [&]() {
        int x = static_cast<int>(rng() % static_cast<unsigned>(c.sizeX));
        int y = static_cast<int>(rng() % static_cast<unsigned>(c.sizeY));
        // Four of the eight values move the point to a border and the rest leave it alone, which
        // gives the half.
        switch (rng() % 8) {
            case 0: x = 0; break;
            case 1: x = c.sizeX - 1; break;
            case 2: y = 0; break;
            case 3: y = c.sizeY - 1; break;
            default: break;
        }
        return Centre(x, y);
    };
    int found = 0;
    for (int lotNo = 0; lotNo < c.lots; ++lotNo) {
        std::vector<eng::GameObject*> cars;
        for (int x = 0; x < c.sizeX; ++x)
            for (int y = 0; y < c.sizeY; ++y)
                if (static_cast<int>(rng() % 100) < c.blockedPercent) cars.push_back(Car(x, y));
        for (int q = 0; q < c.queries; ++q) {
            // The ends are kept as positions, not node pointers, because the grid is built anew
            // twice per query and each build has its own nodes.
            glm::vec3 from = pick();
            glm::vec3 to = pick();
            grid->CreateGrid();
            bool plainOk = false;
            std::vector<glm::vec3> plain = PlainSearch(*grid, from, to, plainOk);
            grid->CreateGrid();  // fresh nodes for the real search
            // Drops the answer of the query before, so that the size check and answers[0] refer to
            // this one alone.
            answers.clear();
            PathRequestManager::RequestPath(from, to, Record());
            Step();
            ASSERT_EQ(answers.size(), 1u);
            ASSERT_EQ(answers[0].success, plainOk) << "lot " << lotNo << " query " << q;
            EXPECT_EQ(answers[0].path, plain) << "lot " << lotNo << " query " << q;
            found += plainOk;
        }
        for (eng::GameObject* car : cars) eng::Destroy(car);
        // Destroyed cars leave at the end of a frame. Without this Step they would still block
        // cells when the next lot is built.
        Step();
    }
    EXPECT_GT(found, c.minFound);
}

// The 2 by 20 lot consists of border nodes only, and the other sizes mix wide, tall and square
// lots with 25 to 50 percent blocked.
INSTANTIATE_TEST_SUITE_P(Pathfinding, CrowdedLots,
                         ::testing::Values(CrowdCase{24, 16, 30, 3, 12, 10, 30},
                                           CrowdCase{31, 9, 40, 11, 8, 10, 15},
                                           CrowdCase{9, 33, 45, 5, 8, 10, 10},
                                           CrowdCase{40, 30, 25, 7, 4, 12, 20},
                                           CrowdCase{2, 20, 20, 13, 6, 8, 10},
                                           CrowdCase{17, 17, 50, 17, 10, 10, 5}),
                         [](const auto& info) {
                             const CrowdCase& c = info.param;
                             // Test names may hold only letters, digits and underscores, so the
                             // percent sign becomes pc. The first case is named 24x16_30pc_seed3.
                             return std::to_string(c.sizeX) + "x" + std::to_string(c.sizeY) + "_" +
                                    std::to_string(c.blockedPercent) + "pc_seed" + std::to_string(c.seed);
                         });

// Cells blocked and freed after the build through SetWalkable: the search steps exactly
// where the nodes' own flags allow, the way the plain search sees them.
TEST_F(PathLot, CellsChangedAfterTheBuildAreSearchedAsTheyNowStand) {
    MakeLot({20, 14}, 0.5f);
    std::mt19937 rng(29);
    // A reference into the current build, valid because this test does not call CreateGrid again
    // after MakeLot.
    NodeArray& cells = *grid->grid;
    int found = 0;
    for (int round = 0; round < 30; ++round) {
        // Changes pile up from round to round. Each round sets 25 randomly drawn cells of the 280,
        // with a 55 percent chance of walkable, so a cell may be set twice or keep its state.
        for (int flips = 0; flips < 25; ++flips) {
            Node& n = cells.At(static_cast<int>(rng() % 20), static_cast<int>(rng() % 14));
            cells.SetWalkable(n, rng() % 100 < 55);
        }
        Node* from = &cells.At(static_cast<int>(rng() % 20), static_cast<int>(rng() % 14));
        Node* to = &cells.At(static_cast<int>(rng() % 20), static_cast<int>(rng() % 14));
        if (!from->walkable || !to->walkable) continue;
        bool plainOk = false;
        std::vector<glm::vec3> plain = PlainSearch(*grid, from->worldPosition, to->worldPosition, plainOk);
        // Search is called directly, without the queue, so no Step is needed. It runs on the very
        // nodes the plain search has just written, so it must cope with costs and parents left
        // over from it.
        ASSERT_EQ(pathfinding->Search(cells, from, to), plainOk) << "round " << round;
        if (plainOk) {
            EXPECT_EQ(pathfinding->RetracePath(from, to), plain) << "round " << round;
        }
        found += plainOk;
    }
    EXPECT_GT(found, 5);
}


// Penalties and the costs a start carries from an earlier search change what a key must
// hold: the search gives the plain search's path whichever way it keys the open set.
struct CarriedCase {
    const char* what;
    int sizeX, sizeY;
    int startG;          // the start's gCost before the search
    int penaltyPercent;  // cells given a penalty
    int penalty;
};

void PrintTo(const CarriedCase& c, std::ostream* os) { *os << c.what; }

class CarriedCosts : public PathLot, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(CarriedCosts, GiveThePathThePlainSearchGives) {
    const CarriedCase& c = GetParam();
    MakeLot({static_cast<float>(c.sizeX), static_cast<float>(c.sizeY)}, 0.5f);
    // The seed depends on the size alone, and both draws per cell are made whatever the case. The
    // four 18 by 12 cases therefore get the same walls and queries and differ only in start cost
    // and penalties.
    std::mt19937 rng(static_cast<unsigned>(c.sizeX * 131 + c.sizeY));
    NodeArray& cells = *grid->grid;
    for (int x = 0; x < c.sizeX; ++x)
        for (int y = 0; y < c.sizeY; ++y) {
            Node& n = cells.At(x, y);
            if (rng() % 100 < 25) cells.SetWalkable(n, false);
            if (static_cast<int>(rng() % 100) < c.penaltyPercent) cells.SetMovementPenalty(n, c.penalty);
        }
    int found = 0;
    for (int q = 0; q < 40; ++q) {
        Node* from = &cells.At(static_cast<int>(rng() % static_cast<unsigned>(c.sizeX)),
                               static_cast<int>(rng() % static_cast<unsigned>(c.sizeY)));
        Node* to = &cells.At(static_cast<int>(rng() % static_cast<unsigned>(c.sizeX)),
                             static_cast<int>(rng() % static_cast<unsigned>(c.sizeY)));
        if (!from->walkable || !to->walkable) continue;
        // Set again for each query, since an earlier search may have passed through this node and
        // left its own cost there.
        from->gCost = c.startG;
        bool plainOk = false;
        std::vector<glm::vec3> plain = PlainSearch(*grid, from->worldPosition, to->worldPosition, plainOk);
        // Read before Search overwrites the target's cost. Taking the difference removes what the
        // start carried: a start at 5000 and a target reached at 5034 give 34.
        const int plainCost = to->gCost - from->gCost;
        ASSERT_EQ(pathfinding->Search(cells, from, to), plainOk) << c.what << ", query " << q;
        if (plainOk) {
            EXPECT_EQ(pathfinding->RetracePath(from, to), plain) << c.what << ", query " << q;
            EXPECT_EQ(from->gCost, c.startG) << "the start keeps what it carried";
            EXPECT_EQ(to->gCost - from->gCost, plainCost) << c.what << ", query " << q;
        }
        found += plainOk;
    }
    EXPECT_GT(found, 10) << c.what;
}

// The cases are named by index, since their descriptions hold spaces and commas that a test name
// may not. PrintTo supplies the description when one fails.
INSTANTIATE_TEST_SUITE_P(
    Pathfinding, CarriedCosts,
    ::testing::Values(CarriedCase{"no penalty, start at 0", 18, 12, 0, 0, 0},
                      CarriedCase{"no penalty, start carrying a cost", 18, 12, 5000, 0, 0},
                      CarriedCase{"no penalty, start carrying a negative cost", 18, 12, -7000, 0, 0},
                      // 6 x 6 at a quarter blocked: the costs reached stay far below the 500
                      // left to the top of int, though a key bound by the lot's size would not
                      CarriedCase{"start just below the top of the range", 6, 6, 2147483647 - 500, 0, 0},
                      CarriedCase{"a few cells penalised", 18, 12, 0, 20, 25},
                      CarriedCase{"most cells penalised lightly", 15, 21, 300, 80, 3},
                      CarriedCase{"a long thin lot", 4, 150, 0, 0, 0},
                      // more nodes than a 32-bit key has room for when split into (f, h)
                      CarriedCase{"a lot too big for the short key", 300, 300, 0, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace

}  // namespace pathfinding_test
