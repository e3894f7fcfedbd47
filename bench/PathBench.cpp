// The path search's hot paths on three lots, 20x30, 40x60 and 80x120 nodes, each about
// half covered by parked cars on "Unwalkable": the grid rebuild (one sphere test per
// node through the physics index), our A* between two far-apart free cells, and Boost
// Graph's astar_search on the same cells with the same neighbours, step costs and
// estimate, as the peer. Both searches must agree on the cost before anything is timed.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics.h"
#include "pathfinding/Grid.h"
#include "pathfinding/Pathfinding.h"

namespace {

struct LotSize {
    int x, y;
};
const LotSize kLots[] = {{20, 30}, {40, 60}, {80, 120}};

std::string Name(const LotSize& s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, int>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// One lot: the grid object with its search, cars laid down from a seed, and the same
// cells as a Boost graph.
struct Lot {
    LotSize size;
    Grid* grid = nullptr;
    Pathfinding* pathfinding = nullptr;
    int cars = 0;
    int blockedCells = 0;
    Node* start = nullptr;
    Node* target = nullptr;
    BoostGraph graph;
    Vertex from = 0, to = 0;
    std::vector<Vertex> predecessors;
    std::vector<int> distances, costs;
    std::vector<boost::default_color_type> colours;
};

// Each lot lives in its own engine, built when its first benchmark runs and dropped when
// the next lot's begins, so a rebuild scans only its own lot's cars.
struct LotWorld {
    eng::Engine engine;
    std::unique_ptr<Lot> lot;

    explicit LotWorld(const LotSize& s) {
        lot = Build(s, 20240u + static_cast<unsigned>(s.x));
        engine.log().Clear();
    }

    std::unique_ptr<Lot> Build(LotSize s, unsigned seed) {
        auto lot = std::make_unique<Lot>();
        lot->size = s;
        eng::GameObject* g = engine.CreateObject("A* " + Name(s));
        g->SetActive(false);
        lot->grid = g->AddComponent<Grid>();
        lot->grid->gridWorldSize = {static_cast<float>(s.x), static_cast<float>(s.y)};
        lot->grid->nodeRadius = 0.5f;
        lot->grid->unwalkableMask = eng::LayerMask::GetMask({"Unwalkable"});
        lot->pathfinding = g->AddComponent<Pathfinding>();
        g->SetActive(true);

        // Corridors kept free so the two far corners always connect: the second row, the
        // second row from the top and the middle column. Everything else is fair game.
        std::vector<char> used(static_cast<std::size_t>(s.x * s.y), 0);
        auto at = [&](int x, int y) -> char& { return used[static_cast<std::size_t>(x * s.y + y)]; };
        for (int x = 0; x < s.x; ++x) at(x, 1) = at(x, s.y - 2) = 2;
        for (int y = 0; y < s.y; ++y) at(s.x / 2, y) = 2;

        std::mt19937 rng(seed);
        const int goal = s.x * s.y / 2;
        int covered = 0;
        const int layer = eng::LayerMask::NameToLayer("Unwalkable");
        for (int attempt = 0; attempt < s.x * s.y * 20 && covered < goal; ++attempt) {
            // a car covers two cells, lying along X or along Z
            bool alongX = rng() % 2 == 0;
            int x = static_cast<int>(rng() % static_cast<unsigned>(s.x - (alongX ? 1 : 0)));
            int y = static_cast<int>(rng() % static_cast<unsigned>(s.y - (alongX ? 0 : 1)));
            int x2 = alongX ? x + 1 : x, y2 = alongX ? y : y + 1;
            if (at(x, y) || at(x2, y2)) continue;
            at(x, y) = at(x2, y2) = 1;
            covered += 2;
            glm::vec3 a = lot->grid->grid->At(x, y).worldPosition, b = lot->grid->grid->At(x2, y2).worldPosition;
            eng::GameObject* car = engine.CreateObject("Car");
            car->layer = layer;
            car->transform.setLocalPosition(0.5f * (a + b));
            // a hair inside its two cells: the neighbours' spheres stay 0.1 clear
            car->AddComponent<eng::BoxCollider>()->setSize(alongX ? glm::vec3(1.8f, 1.0f, 0.8f) : glm::vec3(0.8f, 1.0f, 1.8f));
            ++lot->cars;
        }
        lot->grid->CreateGrid();
        for (const Node& n : lot->grid->grid->nodes) lot->blockedCells += !n.walkable;
        lot->start = &lot->grid->grid->At(1, 1);
        lot->target = &lot->grid->grid->At(s.x - 2, s.y - 2);

        // the same cells for Boost: walkable cells joined to their walkable neighbours
        lot->graph = BoostGraph(static_cast<std::size_t>(s.x * s.y));
        auto id = [&](int x, int y) { return static_cast<Vertex>(x * s.y + y); };
        for (int x = 0; x < s.x; ++x)
            for (int y = 0; y < s.y; ++y) {
                if (!lot->grid->grid->At(x, y).walkable) continue;
                // each pair once: right, up, and the two diagonals to the right
                const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
                for (const auto& d : dirs) {
                    int nx = x + d[0], ny = y + d[1];
                    if (nx < 0 || nx >= s.x || ny < 0 || ny >= s.y || !lot->grid->grid->At(nx, ny).walkable) continue;
                    boost::add_edge(id(x, y), id(nx, ny), (d[0] != 0 && d[1] != 0) ? 14 : 10, lot->graph);
                }
            }
        lot->from = id(1, 1);
        lot->to = id(s.x - 2, s.y - 2);
        const std::size_t n = boost::num_vertices(lot->graph);
        lot->predecessors.resize(n);
        lot->distances.resize(n);
        lot->costs.resize(n);
        lot->colours.resize(n);
        return lot;
    }
};

std::unique_ptr<LotWorld> g_world;
int g_worldIndex = -1;

LotWorld& WorldFor(int i) {
    if (g_worldIndex != i) {
        g_world.reset();  // the previous lot's engine goes first: the newest engine is the current one
        g_world = std::make_unique<LotWorld>(kLots[i]);
        g_worldIndex = i;
    }
    return *g_world;
}

Lot& LotFor(int i) { return *WorldFor(i).lot; }

// Our search's estimate (Pathfinding::GetDistance), on vertex numbers.
struct OctileEstimate : boost::astar_heuristic<BoostGraph, int> {
    int sizeY;
    Vertex goal;
    OctileEstimate(int sy, Vertex g) : sizeY(sy), goal(g) {}
    int operator()(Vertex v) const {
        int dx = std::abs(static_cast<int>(v) / sizeY - static_cast<int>(goal) / sizeY);
        int dy = std::abs(static_cast<int>(v) % sizeY - static_cast<int>(goal) % sizeY);
        return dx > dy ? 14 * dy + 10 * (dx - dy) : 14 * dx + 10 * (dy - dx);
    }
};

struct FoundGoal {};

struct StopAtGoal : boost::default_astar_visitor {
    Vertex goal;
    explicit StopAtGoal(Vertex g) : goal(g) {}
    void examine_vertex(Vertex v, const BoostGraph&) {
        if (v == goal) throw FoundGoal{};
    }
};

// Cost of Boost's path, or -1 when it finds none. The maps are the lot's own, allocated
// once, so the peer is timed on its search (astar_search resets every vertex itself).
int BoostAStar(Lot& lot) {
    auto index = boost::get(boost::vertex_index, lot.graph);
    try {
        boost::astar_search(lot.graph, lot.from, OctileEstimate(lot.size.y, lot.to),
                            boost::visitor(StopAtGoal(lot.to))
                                .predecessor_map(boost::make_iterator_property_map(lot.predecessors.begin(), index))
                                .distance_map(boost::make_iterator_property_map(lot.distances.begin(), index))
                                .rank_map(boost::make_iterator_property_map(lot.costs.begin(), index))
                                .color_map(boost::make_iterator_property_map(lot.colours.begin(), index)));
    } catch (const FoundGoal&) {
        return lot.distances[lot.to];
    }
    return -1;
}

// Cost of our path, or -1.
int OurSearch(Lot& lot, std::vector<glm::vec3>* waypoints) {
    if (!lot.pathfinding->Search(*lot.grid->grid, lot.start, lot.target)) return -1;
    if (waypoints) *waypoints = lot.pathfinding->RetracePath(lot.start, lot.target);
    return lot.target->gCost - lot.start->gCost;
}

// Both searches agree before either is timed.
bool CostsAgree(Lot& lot, benchmark::State& state) {
    int ours = OurSearch(lot, nullptr);
    int theirs = BoostAStar(lot);
    if (ours < 0 || ours != theirs) {
        state.SkipWithError(("path costs differ: ours " + std::to_string(ours) + ", Boost " + std::to_string(theirs)).c_str());
        return false;
    }
    state.counters["cost"] = ours;
    return true;
}

void GridRebuild(benchmark::State& state, int i) {
    Lot& lot = LotFor(i);
    const double cells = lot.size.x * lot.size.y;
    std::int64_t n = 0;
    for (auto _ : state) {
        lot.grid->CreateGrid();
        benchmark::DoNotOptimize(lot.grid->grid.get());
        if ((++n & 1023) == 0) WorldFor(i).engine.log().Clear();  // one line per rebuild
    }
    WorldFor(i).engine.log().Clear();
    // the rebuild leaves fresh nodes: point the search at them again
    lot.start = &lot.grid->grid->At(1, 1);
    lot.target = &lot.grid->grid->At(lot.size.x - 2, lot.size.y - 2);
    state.counters["cells"] = cells;
    state.counters["cars"] = lot.cars;
    state.counters["blocked"] = lot.blockedCells / cells;
    state.counters["ns_per_cell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PathSearch(benchmark::State& state, int i) {
    Lot& lot = LotFor(i);
    if (!CostsAgree(lot, state)) return;
    std::vector<glm::vec3> waypoints;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurSearch(lot, &waypoints));
        benchmark::DoNotOptimize(waypoints.data());
    }
    state.counters["waypoints"] = static_cast<double>(waypoints.size());
}

void BoostAStarBench(benchmark::State& state, int i) {
    Lot& lot = LotFor(i);
    if (!CostsAgree(lot, state)) return;
    std::vector<Vertex> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BoostAStar(lot));
        // the peer pays for its path too
        path.clear();
        for (Vertex v = lot.to; v != lot.from; v = lot.predecessors[v]) path.push_back(v);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["waypoints"] = static_cast<double>(path.size());
}

[[maybe_unused]] const bool kRegistered = [] {
    for (int i = 0; i < 3; ++i) {
        const std::string lot = Name(kLots[i]);
        benchmark::RegisterBenchmark(("GridRebuild/" + lot).c_str(), GridRebuild, i)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("PathSearch/" + lot).c_str(), PathSearch, i)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BoostAStar/" + lot).c_str(), BoostAStarBench, i)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
