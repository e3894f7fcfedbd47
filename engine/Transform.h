// Where an object is: local position, rotation (a quaternion) and scale relative to its
// parent, and the world values derived from them. World space: X right, Z up the screen,
// Y the height over the lot. Units are world units (about one grid cell).
#pragma once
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

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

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

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneObjects;
    // The world matrix, remade only when this transform's local values (compared bit for
    // bit) or an ancestor's matrix changed since it was last made, so it is the very matrix
    // the full product would give. A car deep in the level's tree asks every frame.
    const glm::mat4& World() const;
    struct WorldCache {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // 0: never made
        glm::mat4 matrix{1.0f};
    };
    mutable WorldCache world_;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// Rotation that looks along `forward` with `up` as the up vector (+Z is forward).
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
glm::quat EulerDegrees(const glm::vec3& degrees);
glm::vec3 ToEulerDegrees(const glm::quat& q);

}  // namespace eng
