// One queued ask for a path: where from, where to, and who hears the answer.
#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

using PathCallback = std::function<void(std::vector<glm::vec3> path, bool success)>;

struct PathRequest {
    glm::vec3 pathStart{0.0f};
    glm::vec3 pathEnd{0.0f};
    PathCallback callback;

    PathRequest() = default;
    PathRequest(glm::vec3 _start, glm::vec3 _end, PathCallback _callback)
        : pathStart(_start), pathEnd(_end), callback(std::move(_callback)) {}
};
