// The scenes of the build by index, which one is active, and the load asked for: a load
// now (applied at step 10 of the frame) or one in the background (ready after a frame,
// applied at step 10 once allowed to activate). The directory decides what replaces the
// scene and when; the engine does the replacing (objects not kept go, the new scene is
// built).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace eng {

class Engine;

// A background scene load. Only one load is ever pending: a later LoadScene or
// LoadSceneAsync supersedes it, and the superseded one reports done (isDone, with
// `superseded` set) without ever replacing the scene, so whoever waits on it goes on and
// the scene is replaced once, by the latest request.
struct AsyncOperation {
    int sceneIndex = -1;
    bool allowSceneActivation = true;
    float progress = 0.0f;  // 0.9 once loaded and waiting for activation, 1 when done
    bool isDone = false;
    bool superseded = false;  // done because a later load took its place
    std::int64_t startedFrame = 0;
};

struct SceneInfo {
    std::string name;
    std::function<void(Engine&)> build;
};

class SceneDirectory {
public:
    void Register(int buildIndex, SceneInfo info) { scenes_[buildIndex] = std::move(info); }
    // The scene of that index, or null when it is not in the build.
    const SceneInfo* Find(int buildIndex) const;
    int count() const { return static_cast<int>(scenes_.size()); }
    int active() const { return active_; }
    std::string activeName() const;
    void SetActive(int buildIndex) { active_ = buildIndex; }

    // A load at step 10 of this frame; supersedes a pending background load.
    void Load(int buildIndex);
    // A background load begun in `frame`; supersedes the pending one and a Load not yet applied.
    std::shared_ptr<AsyncOperation> LoadAsync(int buildIndex, std::int64_t frame);
    const AsyncOperation* pendingAsync() const { return pendingAsync_.get(); }

    // Step 10 of `frame`: the scene to build now, if any, with the background load it
    // completes (null for a plain Load). The caller builds it, then calls Done(op).
    struct Due {
        int buildIndex;
        std::shared_ptr<AsyncOperation> op;
    };
    std::optional<Due> TakeDue(std::int64_t frame);
    static void Done(AsyncOperation& op) {
        op.progress = 1.0f;
        op.isDone = true;
    }

private:
    void SupersedeAsync();

    std::map<int, SceneInfo> scenes_;
    int active_ = -1;
    std::optional<int> pendingLoad_;
    std::shared_ptr<AsyncOperation> pendingAsync_;
};

}  // namespace eng
