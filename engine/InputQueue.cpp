/*
 * Swaps queued input in for one frame, clearing each moved-from container because its contents are
 * then unspecified.
 */
#include "engine/InputQueue.h"

#include <utility>

namespace eng {

std::vector<glm::vec2> InputQueue::BeginFrame() {
    keysDown_ = std::move(queuedKeys_);
    queuedKeys_.clear();
    tapThisFrame_ = false;
    std::vector<glm::vec2> taps = std::move(taps_);
    taps_.clear();
    return taps;
}

}  // namespace eng
