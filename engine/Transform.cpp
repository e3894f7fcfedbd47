/*
 * Derives world position, rotation and scale from local values by going up the chain of parents,
 * converts world values back to local ones, and turns quaternions into Euler degrees and back. The
 * world setters work out a local value and hand it to the local setters, which stamp the transform
 * when its bits change. World() weighs that stamp and the number of the parent's matrix to decide
 * whether its cached matrix still holds. World rotation and scale have no such cache and are
 * composed again on each call.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Contract.h"
#include "engine/GameObject.h"

namespace eng {

namespace {
// Every matrix made gets a number no other matrix had, so a child compares one number to
// know whether its parent's matrix is the one it was made from.
std::atomic<std::uint64_t> g_worldVersions{0};

template <class T>
bool SameBits(const T& a, const T& b) {
    // Compared as bytes, so 0.0 and -0.0 count as different, while a NaN written over the same NaN
    // counts as no change.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// A write of the very bits already held changes nothing, so it stamps nothing.
void Transform::setLocalPosition(const glm::vec3& p) {
    if (SameBits(p, localPosition_)) return;
    localPosition_ = p;
    Stamp();
}
void Transform::setLocalRotation(const glm::quat& r) {
    if (SameBits(r, localRotation_)) return;
    localRotation_ = r;
    Stamp();
}
void Transform::setLocalScale(const glm::vec3& s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    Stamp();
}

const glm::mat4& Transform::World() const {
    WorldCache& w = world_;
    // Nothing anywhere changed since the matrix was last found good.
    const std::uint64_t now = PoseGeneration();
    if (w.version != 0 && w.checkedAt == now) return w.matrix;
    // This call brings the parent's cache up to date, so it must come before the parent's version
    // is read; a number read earlier could be stale, match, and hide a move higher up.
    const glm::mat4* parentWorld = parent_ ? &parent_->World() : nullptr;
    const std::uint64_t parentVersion = parent_ ? parent_->world_.version : 0;
    // A stamp equal to madeAt is fine: a change that produced generation 7 is already in a matrix
    // made at 7, while a stamp of 8 forces a remake.
    if (w.version != 0 && w.parent == parent_ && w.parentVersion == parentVersion && stamp_ <= w.madeAt) {
        w.checkedAt = now;
        return w.matrix;
    }
    // The rightmost factor acts first: scale, then rotation, then translation, so an object's own
    // scale does not stretch its offset from the parent.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.0f), localScale_);
    w.matrix = parentWorld ? *parentWorld * m : m;
    w.parent = parent_;
    w.parentVersion = parentVersion;
    w.version = g_worldVersions.fetch_add(1, std::memory_order_relaxed) + 1;
    w.madeAt = now;
    w.checkedAt = now;
    return w.matrix;
}

glm::mat4 Transform::localToWorld() const { return World(); }

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    // The local position is already in the parent's space, so the object's own rotation and scale
    // play no part.
    return glm::vec3(parent_->World() * glm::vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const glm::vec3& world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    setLocalPosition(glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.0f)));
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const glm::quat& world) {
    // World rotation is parent * local, so the local one is the parent's inverse times the world
    // one, in that order.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::lossyScale() const {
    // A product per axis that takes no account of rotation: 2 on the parent's x and 3 here give 6.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::localEulerAngles() const { return ToEulerDegrees(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(EulerDegrees(d)); }
glm::vec3 Transform::eulerAngles() const { return ToEulerDegrees(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(EulerDegrees(d)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (const Transform* p = parent; p; p = p->parent_)
        TL_EXPECTS(p != this, "an object does not become its own descendant");
    const bool wasActive = owner_->activeInHierarchy();
    // The world pose has to be read while the old parent is still in place.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Stamped here because the setters below stamp nothing when the local values come out bit for
    // bit the same.
    Stamp();
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of scale 2 becomes local 3; an axis where the parent's
        // scale is 0 takes the world value undivided.
        setLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    owner_->OnParentChanged(wasActive);
}

Transform* Transform::Find(const std::string& childName) const {
    for (Transform* c : children_)
        if (c->owner_->name == childName) return c;
    return nullptr;
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = forward / len;
    glm::vec3 u = glm::length(up) < 1e-6f ? glm::vec3(0, 1, 0) : glm::normalize(up);
    // Looking along the up vector leaves the roll open: settle it with +Z as up.
    if (std::abs(glm::dot(f, u)) > 0.9999f) u = glm::vec3(0, 0, 1);
    glm::vec3 r = glm::normalize(glm::cross(u, f));
    // Already unit length, since f and r are perpendicular unit vectors.
    glm::vec3 nu = glm::cross(f, r);
    glm::mat3 m(r, nu, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

// Euler angles in degrees, applied Z, then X, then Y (the order editors use for Y-up worlds).
glm::quat EulerDegrees(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 ToEulerDegrees(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(q);
    // m = Ry * Rx * Rz; m[col][row]
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    // asin gives -90 to 90 degrees, so a larger pitch returns as an equal rotation in other
    // numbers: (120, 0, 0) comes back as (60, 180, 180).
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down, Y and Z turn about one axis and cannot be told apart, so Y
        // takes the whole turn: (90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        // A rounding error just below zero, such as -0.0001, would otherwise read as almost 360.
        if (deg >= 359.9995f) deg = 0.0f;
        return deg;
    };
    return glm::vec3(wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z)));
}

}  // namespace eng
