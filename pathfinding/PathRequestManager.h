// The request queue in front of the path search: requests are served one at a time, in
// the order they came, and each answer reaches its callback exactly one frame after its
// search started. Lives on the grid's object, next to Pathfinding.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/EngineLocal.h"
#include "pathfinding/PathRequest.h"

class Pathfinding;

class PathRequestManager : public eng::Component {
public:
    std::deque<PathRequest> pathRequestQueue;
    PathRequest currentPathRequest;
    static eng::SceneInstance<PathRequestManager> instance;
    Pathfinding* pathfinding = nullptr;
    bool isProcessingPath = false;

    void Awake() override;
    void OnDestroy() override;

    // Queues a request and returns at once; the callback never runs inside this call.
    // Every request is answered, even when its requester is gone by then: a callback
    // that touches its requester should hold an eng::Ref to it, not a bare pointer.
    static void RequestPath(glm::vec3 pathStart, glm::vec3 pathEnd,
                            std::function<void(std::vector<glm::vec3> path, bool success)> callback);

    void TryProcessNext();
    // Called by the search with its answer: the callback first, then the next request.
    void FinishedProcessingPath(std::vector<glm::vec3> path, bool success);
};
