// Input of the frame, as the host feeds it between frames: taps at canvas points, keys that
// went down, and where the pointer is. At step 3 the engine takes the queued taps (and
// dispatches each to the user interface or the lot) and the queued keys become this
// frame's keys; until the next frame's step 3 they read as down.
#pragma once
#include <set>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class InputQueue {
public:
    void QueueTap(glm::vec2 canvasPoint) { taps_.push_back(canvasPoint); }
    // A key that went down: the char code ('m', 'b', 'u') or a Key code.
    void QueueKey(int key) { queuedKeys_.insert(key); }
    void SetPointer(glm::vec2 canvasPoint) { pointer_ = canvasPoint; }
    glm::vec2 pointer() const { return pointer_; }
    bool GetKeyDown(int key) const { return keysDown_.count(key) != 0; }
    bool tapThisFrame() const { return tapThisFrame_; }
    bool anyKeyThisFrame() const { return !keysDown_.empty(); }

    // Step 3: the queued keys become this frame's, and the queued taps are handed over.
    std::vector<glm::vec2> BeginFrame();
    // A tap of this frame is being dispatched at `p`: the pointer is there.
    void TapAt(glm::vec2 p) {
        pointer_ = p;
        tapThisFrame_ = true;
    }

private:
    std::vector<glm::vec2> taps_;
    std::set<int> queuedKeys_, keysDown_;
    glm::vec2 pointer_{-1.0f, -1.0f};
    bool tapThisFrame_ = false;
};

}  // namespace eng
