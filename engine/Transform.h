// Where an object is: local position, rotation (a quaternion) and scale relative to its
// parent, and the world values derived from them. World space: X right, Z up the screen,
// Y the height over the lot. Units are world units (about one grid cell).
//
// Every change of a local value or a parent goes through a setter, which stamps the
// transform with a new pose generation (a process-wide count of such changes). Whoever
// keeps something worked out from a pose (the world matrix here, the physics index's
// shapes) asks whether anything it depends on was stamped after it was made, instead of
// comparing every value again on every look.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }

    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p);
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& r);
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s);

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    glm::vec3 localEulerAngles() const;            // degrees
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 eulerAngles() const;                 // degrees, world
    void setEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Local-to-world matrix (parents included).
    glm::mat4 localToWorld() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays is true, as a re-parent in an editor would.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<std::size_t>(i)); }
    Transform* Find(const std::string& childName) const;  // direct children by name

    // The pose generation now: it grows with every change of any transform's local values
    // or parent, and of anything else that registers itself through Bump().
    static std::uint64_t PoseGeneration() { return poseGeneration_.load(std::memory_order_relaxed); }
    static std::uint64_t BumpPoseGeneration() { return poseGeneration_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Whether this transform's world pose may differ from what it was at generation `g`:
    // it or an ancestor was changed after it. False means the pose is exactly as it was.
    bool MovedSince(std::uint64_t g) const { return LatestStamp() > g; }

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneObjects;
    void Stamp() { stamp_ = BumpPoseGeneration(); }
    // The latest stamp of this transform and its ancestors, kept until the generation moves
    // on: the cars of a lot share their parents, so each parent is worked out once.
    std::uint64_t LatestStamp() const {
        const std::uint64_t now = PoseGeneration();
        if (latestAt_ != now) {
            latest_ = parent_ ? std::max(stamp_, parent_->LatestStamp()) : stamp_;
            latestAt_ = now;
        }
        return latest_;
    }
    // The world matrix, remade only when this transform or an ancestor was stamped since
    // it was last made, so it is the very matrix the full product would give. A car deep
    // in the level's tree asks every frame.
    const glm::mat4& World() const;
    struct WorldCache {
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;    // 0: never made
        std::uint64_t madeAt = 0;     // the pose generation it was made at
        std::uint64_t checkedAt = 0;  // the last generation it was found good at
        glm::mat4 matrix{1.0f};
    };
    mutable WorldCache world_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint64_t stamp_ = 0;  // the generation of this transform's last change
    mutable std::uint64_t latest_ = 0, latestAt_ = 0;
    // Starts at 1, so a transform never changed (stamp 0) is older than anything made.
    static inline std::atomic<std::uint64_t> poseGeneration_{1};
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// Rotation that looks along `forward` with `up` as the up vector (+Z is forward).
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
glm::quat EulerDegrees(const glm::vec3& degrees);
glm::vec3 ToEulerDegrees(const glm::quat& q);

}  // namespace eng
