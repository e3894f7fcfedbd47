// Tweens: value changes over time with an easing, on the game clock (frozen while the
// time scale is 0) or the real clock. Moves (all axes or one, world or local), rotations
// (world or local, from Euler degrees), scales, anchored-position moves of UI rects,
// alpha fades of UI graphics, plain value tweens and delayed calls. A tween captures
// its start value when its delay has passed, advances at step 7 of each frame, and runs
// its completion callback in the frame it reaches its end. Time counts from the frame the
// tween is made in, as a wait does: a 0.2 s tween made in frame n ends in the first frame
// whose clock is at least frame n's plus 0.2 (frame n + 12 at 1/60 s). A single-axis tween
// writes its axis only, so tweens of other axes of the same object go on beside it. A
// tween whose object is destroyed, or marked for destruction, is dropped without its
// callback. A duration of 0 completes at the next step (the same frame's, when made before
// it). Tweens made by a completion callback begin with the next frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Object.h"

namespace eng {

enum class Ease { OutQuad, Linear, InQuad, InOutQuad, InBack, OutBack, Flash };
float Evaluate(Ease ease, float t);

enum class TweenKind { Move, MoveLocal, Rotate, RotateLocal, Scale, Anchored, Alpha, Value, DelayedCall };

class TweenSystem;

// A started tween; its setters return itself, so calls chain like the original library's.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenSystem* sys, std::uint64_t id) : sys_(sys), id_(id) {}
    TweenHandle& setDelay(float seconds);
    TweenHandle& setEase(Ease e);
    TweenHandle& setIgnoreTimeScale(bool realClock);
    TweenHandle& setOnComplete(std::function<void()> fn);
    TweenHandle& setOnUpdate(std::function<void(float)> fn);
    std::uint64_t id() const { return id_; }

private:
    TweenSystem* sys_ = nullptr;
    std::uint64_t id_ = 0;
};

class TweenSystem {
public:
    struct Entry {
        std::uint64_t id;
        TweenKind kind;
        Ref<GameObject> target;
        bool hasTarget;
        int axisMask;  // bit 0 x, 1 y, 2 z: which components of a vector the tween writes
        glm::vec4 from{0}, to{0};
        glm::quat qfrom{1, 0, 0, 0}, qto{1, 0, 0, 0};
        float duration = 0, delay = 0;
        double elapsed = 0;               // seconds run since the start value was taken
        double waited = 0;                // seconds of the delay gone by
        std::int64_t madeInFrame = -1;    // the frame's own time before the tween is not its
        bool started = false, realClock = false;
        Ease ease = Ease::OutQuad;
        std::function<void()> onComplete;
        std::function<void(float)> onUpdate;
        bool cancelled = false;
    };

    TweenHandle Add(Entry e);
    void Advance(double gameDelta, double realDelta);
    Entry* FindEntry(std::uint64_t id);
    void Cancel(GameObject* g);
    void Cancel(std::uint64_t id);
    bool IsTweening(const GameObject* g) const;
    std::size_t activeCount() const;
    void Clear() { entries_.clear(); }

private:
    void Begin(Entry& e);
    void Apply(Entry& e, float eased);
    std::vector<std::unique_ptr<Entry>> entries_;
    std::uint64_t nextId_ = 1;
};

// The calls the game makes.
struct Tween {
    static TweenHandle move(GameObject* g, glm::vec3 to, float time);
    static TweenHandle moveX(GameObject* g, float to, float time);
    static TweenHandle moveY(GameObject* g, float to, float time);
    static TweenHandle moveZ(GameObject* g, float to, float time);
    static TweenHandle moveLocal(GameObject* g, glm::vec3 to, float time);
    static TweenHandle moveLocalX(GameObject* g, float to, float time);
    static TweenHandle moveLocalY(GameObject* g, float to, float time);
    static TweenHandle moveLocalZ(GameObject* g, float to, float time);
    static TweenHandle rotate(GameObject* g, glm::vec3 eulerDegrees, float time);
    static TweenHandle rotateLocal(GameObject* g, glm::vec3 eulerDegrees, float time);
    static TweenHandle scale(GameObject* g, glm::vec3 to, float time);
    static TweenHandle scaleX(GameObject* g, float to, float time);
    static TweenHandle scaleY(GameObject* g, float to, float time);
    static TweenHandle scaleZ(GameObject* g, float to, float time);
    // Moves a RectTransform's anchoredPosition.
    static TweenHandle moveAnchored(GameObject* g, glm::vec2 to, float time);
    // Fades the alpha of the object's Graphic, or of its CanvasGroup when it has one.
    static TweenHandle alpha(GameObject* g, float to, float time);
    static TweenHandle value(float from, float to, float time, std::function<void(float)> onUpdate);
    static TweenHandle delayedCall(float delay, std::function<void()> fn);
    static void cancel(GameObject* g);
    static bool isTweening(GameObject* g);
};

}  // namespace eng
