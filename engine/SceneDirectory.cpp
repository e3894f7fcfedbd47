#include "engine/SceneDirectory.h"

namespace eng {

const SceneInfo* SceneDirectory::Find(int buildIndex) const {
    auto it = scenes_.find(buildIndex);
    return it == scenes_.end() ? nullptr : &it->second;
}

std::string SceneDirectory::activeName() const {
    const SceneInfo* s = Find(active_);
    return s ? s->name : "";
}

void SceneDirectory::SupersedeAsync() {
    if (!pendingAsync_) return;
    pendingAsync_->superseded = true;
    pendingAsync_->isDone = true;
    pendingAsync_.reset();
}

void SceneDirectory::Load(int buildIndex) {
    // The latest request wins: a background load still pending would otherwise replace
    // the scene a second time a frame later.
    SupersedeAsync();
    pendingLoad_ = buildIndex;
}

std::shared_ptr<AsyncOperation> SceneDirectory::LoadAsync(int buildIndex, std::int64_t frame) {
    SupersedeAsync();
    // A load asked for now also supersedes a Load of this frame not yet applied.
    pendingLoad_.reset();
    auto op = std::make_shared<AsyncOperation>();
    op->sceneIndex = buildIndex;
    op->startedFrame = frame;
    pendingAsync_ = op;
    return op;
}

std::optional<SceneDirectory::Due> SceneDirectory::TakeDue(std::int64_t frame) {
    if (pendingLoad_) {
        const int index = *pendingLoad_;
        pendingLoad_.reset();
        return Due{index, nullptr};
    }
    if (!pendingAsync_) return std::nullopt;
    std::shared_ptr<AsyncOperation> op = pendingAsync_;
    if (frame <= op->startedFrame) return std::nullopt;
    op->progress = 0.9f;
    if (!op->allowSceneActivation) return std::nullopt;
    pendingAsync_.reset();
    return Due{op->sceneIndex, op};
}

}  // namespace eng
