// A lot for the pathfinding tests: the grid, the search and the request queue on one
// object, built inactive and filled the way a level scene fills them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "pathfinding/Grid.h"
#include "pathfinding/PathRequestManager.h"
#include "pathfinding/Pathfinding.h"

namespace tl_test {

struct Answer {
    std::vector<glm::vec3> path;
    bool success = false;
    std::int64_t frame = -1;
};

class PathLot : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::GameObject* lot = nullptr;
    Grid* grid = nullptr;
    Pathfinding* pathfinding = nullptr;
    PathRequestManager* manager = nullptr;
    std::vector<Answer> answers;

    void MakeLot(glm::vec2 worldSize, float nodeRadius, glm::vec3 position = glm::vec3(0.0f)) {
        lot = engine.CreateObject("A*");
        lot->SetActive(false);
        lot->transform.setLocalPosition(position);
        grid = lot->AddComponent<Grid>();
        grid->gridWorldSize = worldSize;
        grid->nodeRadius = nodeRadius;
        grid->unwalkableMask = eng::LayerMask::GetMask({"Unwalkable"});
        pathfinding = lot->AddComponent<Pathfinding>();
        manager = lot->AddComponent<PathRequestManager>();
        lot->SetActive(true);
    }

    // A parked car filling one node of a lot of unit nodes.
    eng::GameObject* Car(int x, int y, const char* layer = "Unwalkable") {
        Node& n = grid->grid->At(x, y);
        eng::GameObject* g = engine.CreateObject("Car_" + std::to_string(x) + "_" + std::to_string(y));
        g->layer = eng::LayerMask::NameToLayer(layer);
        g->transform.setLocalPosition(n.worldPosition);
        g->AddComponent<eng::BoxCollider>()->setSize(glm::vec3(0.5f));
        return g;
    }

    glm::vec3 Centre(int x, int y) { return grid->grid->At(x, y).worldPosition; }

    PathCallback Record() {
        return [this](std::vector<glm::vec3> path, bool success) {
            answers.push_back(Answer{std::move(path), success, engine.time().frameCount});
        };
    }

    std::int64_t frame() const { return engine.time().frameCount; }
    void Step() { engine.Step(1.0 / 60); }
};

}  // namespace tl_test
