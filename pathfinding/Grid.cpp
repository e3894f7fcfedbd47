#include "pathfinding/Grid.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"

eng::SceneInstance<Grid> Grid::instance;

namespace {
// Nearest integer, an exact half going to the even neighbour.
int RoundToInt(float v) {
    float r = std::nearbyint(v);
    if (!(r > static_cast<float>(std::numeric_limits<int>::min()) &&
          r < static_cast<float>(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(r);
}

// A side of the lot in nodes. A bad size in the scene (no node radius, a negative or
// endless side) gives no nodes rather than an array nobody can index.
int SideInNodes(float worldSize, float diameter, const char* axis) {
    float n = std::nearbyint(worldSize / diameter);
    if (!std::isfinite(n) || n < 0.0f || n > 65536.0f) {
        eng::Debug::LogError(std::string("Grid: gridWorldSize.") + axis + " " + std::to_string(worldSize) +
                             " with nodeRadius " + std::to_string(diameter / 2.0f) + " gives no usable node count");
        return 0;
    }
    return static_cast<int>(n);
}

// Far beyond any lot; a scene asking for more has a unit wrong somewhere.
constexpr long long kMaxNodes = 1 << 24;

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN lands on the first node too
    if (v > 1.0f) return 1.0f;
    return v;
}

}  // namespace

void Grid::Awake() {
    instance = this;
    nodeDiameter = nodeRadius * 2;
    gridSizeX = SideInNodes(gridWorldSize.x, nodeDiameter, "x");
    gridSizeY = SideInNodes(gridWorldSize.y, nodeDiameter, "y");
    if (static_cast<long long>(gridSizeX) * gridSizeY > kMaxNodes) {
        eng::Debug::LogError("Grid: " + std::to_string(gridSizeX) + " x " + std::to_string(gridSizeY) +
                             " nodes is more than a lot can hold (" + std::to_string(kMaxNodes) + ")");
        gridSizeX = gridSizeY = 0;
    }
    CreateGrid();
}

void Grid::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Grid::CreateGrid() {
    eng::Debug::Log("Grid is Called ");
    grid = Build();
}

std::shared_ptr<NodeArray> Grid::Build() {
    auto built = std::make_shared<NodeArray>();
    built->sizeX = gridSizeX;
    built->sizeY = gridSizeY;
    const std::size_t count = static_cast<std::size_t>(gridSizeX) * static_cast<std::size_t>(gridSizeY);
    built->nodes.reserve(count);
    built->movementPenalty.assign(count, 0);

    const glm::vec3 pos = transform().position();
    const glm::vec3 worldBottomLeft = pos - glm::vec3(1, 0, 0) * (gridWorldSize.x / 2) - glm::vec3(0, 0, 1) * (gridWorldSize.y / 2);
    // Node centres as the same sums as ever, one list per axis: the physics then answers
    // the whole lot in one pass over its colliders instead of an index walk per node.
    xs_.resize(static_cast<std::size_t>(gridSizeX));
    zs_.resize(static_cast<std::size_t>(gridSizeY));
    for (int x = 0; x < gridSizeX; x++)
        xs_[static_cast<std::size_t>(x)] = (worldBottomLeft + glm::vec3(1, 0, 0) * (static_cast<float>(x) * nodeDiameter + nodeRadius)).x;
    for (int y = 0; y < gridSizeY; y++)
        zs_[static_cast<std::size_t>(y)] = (worldBottomLeft + glm::vec3(0, 0, 1) * (static_cast<float>(y) * nodeDiameter + nodeRadius)).z;
    eng::Engine::Current().physics().CheckSpheres(xs_, worldBottomLeft.y, zs_, nodeRadius, unwalkableMask, built->walkable);
    for (std::uint8_t& w : built->walkable) w = w ? 0 : 1;
    for (int x = 0; x < gridSizeX; x++) {
        const std::size_t column = static_cast<std::size_t>(x) * static_cast<std::size_t>(gridSizeY);
        for (int y = 0; y < gridSizeY; y++) {
            const glm::vec3 worldPoint(xs_[static_cast<std::size_t>(x)], worldBottomLeft.y, zs_[static_cast<std::size_t>(y)]);
            built->nodes.emplace_back(built->walkable[column + static_cast<std::size_t>(y)] != 0, worldPoint, x, y);
        }
    }
    built->BuildNeighbours();
    return built;
}

// Branch-free over a copy of `walkable` with a blocked border: on a lot half full of cars
// whether a neighbour is free is a coin toss, and a test per neighbour costs a missed
// guess every other cell.
void NodeArray::BuildNeighbours() {
    const std::size_t count = static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY);
    neighbours.assign(count, 0);
    if (walkable.size() != count || count == 0) return;
    const std::size_t stride = static_cast<std::size_t>(sizeY) + 2;
    std::vector<std::uint8_t> padded((static_cast<std::size_t>(sizeX) + 2) * stride, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(sizeX); x++) {
        const std::uint8_t* from = walkable.data() + x * static_cast<std::size_t>(sizeY);
        std::uint8_t* to = padded.data() + (x + 1) * stride + 1;
        for (std::size_t y = 0; y < static_cast<std::size_t>(sizeY); y++) to[y] = from[y] != 0;
    }
    for (std::size_t x = 0; x < static_cast<std::size_t>(sizeX); x++) {
        // the three padded columns around x, each starting one row below y = 0
        const std::uint8_t* l = padded.data() + x * stride;
        const std::uint8_t* m = l + stride;
        const std::uint8_t* r = m + stride;
        std::uint8_t* out = neighbours.data() + x * static_cast<std::size_t>(sizeY);
        for (std::size_t y = 0; y < static_cast<std::size_t>(sizeY); y++) {
            out[y] = static_cast<std::uint8_t>(l[y] | l[y + 1] << 1 | l[y + 2] << 2 | m[y] << 3 | m[y + 2] << 4 |
                                               r[y] << 5 | r[y + 1] << 6 | r[y + 2] << 7);
        }
    }
}

// The cell at (x, y) is the (7 - k)-th neighbour of its own k-th neighbour: the order is
// symmetric about the middle.
void NodeArray::MarkAround(int x, int y, bool on) {
    int k = 0;
    for (int dx = -1; dx <= 1; dx++) {
        for (int dy = -1; dy <= 1; dy++) {
            if (dx == 0 && dy == 0) continue;
            const int checkX = x + dx, checkY = y + dy;
            if (checkX >= 0 && checkX < sizeX && checkY >= 0 && checkY < sizeY) {
                std::uint8_t& bits =
                    neighbours[static_cast<std::size_t>(checkX) * static_cast<std::size_t>(sizeY) + static_cast<std::size_t>(checkY)];
                const std::uint8_t bit = static_cast<std::uint8_t>(1u << (7 - k));
                bits = static_cast<std::uint8_t>(on ? (bits | bit) : (bits & ~bit));
            }
            k++;
        }
    }
}

Node* Grid::NodeFromWorldPoint(glm::vec3 worldPosition) {
    // A side shorter than half a node has no node to hand out.
    if (!grid || grid->sizeX <= 0 || grid->sizeY <= 0) return nullptr;
    float percentX = (worldPosition.x + gridWorldSize.x / 2) / gridWorldSize.x;
    float percentY = (worldPosition.z + gridWorldSize.y / 2) / gridWorldSize.y;
    percentX = Clamp01(percentX);
    percentY = Clamp01(percentY);
    int x = RoundToInt(static_cast<float>(grid->sizeX - 1) * percentX);
    int y = RoundToInt(static_cast<float>(grid->sizeY - 1) * percentY);
    return &grid->At(x, y);
}

std::vector<Node*> Grid::GetNeighbours(Node* node) {
    std::vector<Node*> neighbours;
    if (!node || !grid) return neighbours;
    for (int x = -1; x <= 1; x++) {
        for (int y = -1; y <= 1; y++) {
            if (x == 0 && y == 0) continue;
            int checkX = node->gridX + x;
            int checkY = node->gridY + y;
            if (checkX >= 0 && checkX < grid->sizeX && checkY >= 0 && checkY < grid->sizeY)
                neighbours.push_back(&grid->At(checkX, checkY));
        }
    }
    return neighbours;
}
