#include "pathfinding/PathRequestManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "pathfinding/Pathfinding.h"

eng::SceneInstance<PathRequestManager> PathRequestManager::instance;


void PathRequestManager::Awake() {
    instance = this;
    pathfinding = GetComponent<Pathfinding>();
}

void PathRequestManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void PathRequestManager::RequestPath(glm::vec3 pathStart, glm::vec3 pathEnd,
                                     std::function<void(std::vector<glm::vec3> path, bool success)> callback) {
    if (!instance) {
        // Without a lot there is nobody to search or answer; say so instead of crashing.
        eng::Debug::LogError("PathRequestManager: RequestPath with no PathRequestManager in the scene; request dropped");
        return;
    }
    instance->pathRequestQueue.emplace_back(pathStart, pathEnd, std::move(callback));
    instance->TryProcessNext();
}

void PathRequestManager::TryProcessNext() {
    if (isProcessingPath || pathRequestQueue.empty()) return;
    if (!pathfinding) pathfinding = GetComponent<Pathfinding>();
    if (!pathfinding) {
        eng::Debug::LogError("PathRequestManager: no Pathfinding on '" + name() + "'; requests stay queued");
        return;
    }
    currentPathRequest = std::move(pathRequestQueue.front());
    pathRequestQueue.pop_front();
    isProcessingPath = true;
    pathfinding->StartFindPath(currentPathRequest.pathStart, currentPathRequest.pathEnd);
}

void PathRequestManager::FinishedProcessingPath(std::vector<glm::vec3> path, bool success) {
    // The flag drops only after the callback: a request made from inside it waits in the
    // queue, so the slot is not overwritten while its callback runs.
    if (currentPathRequest.callback) currentPathRequest.callback(std::move(path), success);
    isProcessingPath = false;
    TryProcessNext();
}
