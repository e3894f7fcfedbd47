/*
 * Runs timed changes to objects, plain numbers and delayed calls. The Tween functions fill in an
 * entry and add it to the current engine's TweenSystem, which returns a handle that finds the
 * entry again by id. Advance then takes each live entry through its delay, Begin, which captures
 * the start values, and Apply, which writes the eased mix, until the duration is used up and the
 * completion callback runs. Cancelling just marks an entry; marked entries are swept out at the
 * end of Advance, so callbacks may add or cancel tweens while the list is being walked.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Ui.h"

namespace eng {

float Evaluate(Ease ease, float t) {
    // Time is held within 0 to 1, but the result is not: InBack gives about -0.064 at 0.25, and
    // OutBack about 1.088 at 0.5.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float s = 1.70158f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InQuad: return t * t;
        // Both halves give 0.5 at the midpoint, so the curve has no jump there.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InBack: return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::Flash: {
            // Blinks between start and end three times, then settles on the end value;
            // it leaves from the start value, as every easing does.
            if (t >= 1.0f) return 1.0f;
            // t = 0.1 gives 0.6, the start value; t = 0.2 gives 1.2, the end value. At t = 1 the
            // remainder would be 0, the start value again, hence the return above.
            float phase = std::fmod(t * 6.0f, 2.0f);
            return phase < 1.0f ? 0.0f : 1.0f;
        }
    }
    // An ease without a case above runs as linear.
    return t;
}

// The setters look the entry up on each call, so on a tween already swept out they do nothing.
// Advance reads the delay only until the tween starts; a later change has no effect. A negative
// delay counts as 0.
TweenHandle& TweenHandle::setDelay(float seconds) {
    if (auto* e = sys_ ? sys_->FindEntry(id_) : nullptr) e->delay = std::max(0.0f, seconds);
    return *this;
}
TweenHandle& TweenHandle::setEase(Ease ease) {
    if (auto* e = sys_ ? sys_->FindEntry(id_) : nullptr) e->ease = ease;
    return *this;
}
// Chooses which of Advance's two deltas drives both the delay and the duration.
TweenHandle& TweenHandle::setIgnoreTimeScale(bool realClock) {
    if (auto* e = sys_ ? sys_->FindEntry(id_) : nullptr) e->realClock = realClock;
    return *this;
}
// Replaces any earlier callback. It runs when the tween reaches its end, not when it is cancelled
// or its target goes away.
TweenHandle& TweenHandle::setOnComplete(std::function<void()> fn) {
    if (auto* e = sys_ ? sys_->FindEntry(id_) : nullptr) e->onComplete = std::move(fn);
    return *this;
}
// For a tween on an object, fn receives the eased progress, which back easings carry outside 0 to
// 1. For a Value tween it receives the current number, and it replaces the callback given to
// Tween::value.
TweenHandle& TweenHandle::setOnUpdate(std::function<void(float)> fn) {
    if (auto* e = sys_ ? sys_->FindEntry(id_) : nullptr) e->onUpdate = std::move(fn);
    return *this;
}

namespace {
// Summed frame deltas miss round numbers by a hair (12 x 1/60 is just under 0.2), and
// durations come in as floats: forgive both, as the engine's waits do.
constexpr double kTweenTimeEpsilon = 1e-7;

std::int64_t CurrentFrame() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().frameCount : 0;
}
}  // namespace

TweenHandle TweenSystem::Add(Entry e) {
    e.id = nextId_++;
    // Lets Advance tell a tween made earlier in the same frame, which must not be charged that
    // frame's delta.
    e.madeInFrame = CurrentFrame();
    entries_.push_back(std::make_unique<Entry>(std::move(e)));
    return TweenHandle(this, entries_.back()->id);
}

TweenSystem::Entry* TweenSystem::FindEntry(std::uint64_t id) {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

void TweenSystem::Cancel(GameObject* g) {
    // Tweens made without a target, such as values and delayed calls, are not reached here and
    // have to be cancelled by id.
    for (auto& e : entries_)
        if (e->hasTarget && e->target.get() == g) e->cancelled = true;
}

void TweenSystem::Cancel(std::uint64_t id) {
    if (auto* e = FindEntry(id)) e->cancelled = true;
}

bool TweenSystem::IsTweening(const GameObject* g) const {
    // A tween still waiting out its delay counts as tweening.
    for (const auto& e : entries_)
        if (!e->cancelled && e->hasTarget && e->target.get() == g) return true;
    return false;
}

std::size_t TweenSystem::activeCount() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e->cancelled) ++n;
    return n;
}

// Runs once, when the delay is over, so the start values are those the object holds then, not
// those it held when the tween was made. Two moves chained by a delay therefore join up: the
// second leaves from where the first ended.
void TweenSystem::Begin(Entry& e) {
    e.started = true;
    GameObject* g = e.target.get();
    if (!g) return;
    Transform& t = g->transform;
    switch (e.kind) {
        case TweenKind::Move: e.from = glm::vec4(t.position(), 0); break;
        case TweenKind::MoveLocal: e.from = glm::vec4(t.localPosition(), 0); break;
        case TweenKind::Scale: e.from = glm::vec4(t.localScale(), 0); break;
        case TweenKind::Rotate: e.qfrom = t.rotation(); break;
        case TweenKind::RotateLocal: e.qfrom = t.localRotation(); break;
        case TweenKind::Anchored:
            if (auto* rt = g->GetComponent<RectTransform>()) e.from = glm::vec4(rt->anchoredPosition, 0, 0);
            break;
        case TweenKind::Alpha:
            // CanvasGroup comes before Graphic here and in Apply; the two must agree, or the start
            // would be read from one component and the fade written to another.
            if (auto* cg = g->GetComponent<CanvasGroup>())
                e.from.x = cg->alpha;
            else if (auto* gr = g->GetComponent<Graphic>())
                e.from.x = gr->color.a;
            break;
        default: break;
    }
    // Axes the tween does not write keep their values.
    for (int i = 0; i < 3; ++i)
        if (!(e.axisMask & (1 << i))) e.to[i] = e.from[i];
}

void TweenSystem::Apply(Entry& e, float k) {
    // Value tweens have no object: the mixed number goes to the callback, so from 10 to 20 at k =
    // 0.25 it receives 12.5.
    if (e.kind == TweenKind::Value) {
        if (e.onUpdate) e.onUpdate(e.from.x + (e.to.x - e.from.x) * k);
        return;
    }
    if (e.kind == TweenKind::DelayedCall) return;
    GameObject* g = e.target.get();
    if (!g) return;
    Transform& t = g->transform;
    // The end lands exactly on the target; on the way, the eased mix.
    glm::vec4 v = k == 1.0f ? e.to : e.from + (e.to - e.from) * k;
    // Only the axes the tween owns are written; the others keep what they hold now, which
    // another tween may be changing.
    auto owned = [&](glm::vec3 now) {
        for (int i = 0; i < 3; ++i)
            if (e.axisMask & (1 << i)) now[i] = v[i];
        return now;
    };
    // Back easings overshoot past 1, where the mix of two rotations is no longer unit length.
    auto turn = [&] { return glm::normalize(glm::slerp(e.qfrom, e.qto, k)); };
    // World kinds go through the world setters, so a parent that moves during the tween does not
    // shift the path; local kinds move along with the parent.
    switch (e.kind) {
        case TweenKind::Move: t.setPosition(owned(t.position())); break;
        case TweenKind::MoveLocal: t.setLocalPosition(owned(t.localPosition())); break;
        case TweenKind::Scale: t.setLocalScale(owned(t.localScale())); break;
        case TweenKind::Rotate: t.setRotation(k == 1.0f ? e.qto : turn()); break;
        case TweenKind::RotateLocal: t.setLocalRotation(k == 1.0f ? e.qto : turn()); break;
        case TweenKind::Anchored:
            if (auto* rt = g->GetComponent<RectTransform>())
                rt->anchoredPosition = glm::vec2(owned(glm::vec3(rt->anchoredPosition, 0)));
            break;
        case TweenKind::Alpha:
            if (auto* cg = g->GetComponent<CanvasGroup>())
                cg->alpha = v.x;
            else if (auto* gr = g->GetComponent<Graphic>())
                gr->color.a = v.x;
            break;
        default: break;
    }
    if (e.onUpdate) e.onUpdate(k);
}

void TweenSystem::Advance(double gameDelta, double realDelta) {
    const std::int64_t frame = CurrentFrame();
    // Tweens added by callbacks during this pass start advancing next frame.
    std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry* e = entries_[i].get();  // entries are boxed: a callback growing the list moves no entry
        if (e->cancelled) continue;
        // An object that is gone or about to be destroyed ends its tween without the completion
        // callback.
        if (e->hasTarget && (!e->target || e->target->destroyPending())) {
            e->cancelled = true;
            continue;
        }
        double dt = e->realClock ? realDelta : gameDelta;
        // Made earlier in this frame: the frame's delta was spent before the tween existed.
        if (e->madeInFrame == frame) dt = 0.0;
        if (!e->started) {
            if (e->delay > 0.0f) {
                e->waited += dt;
                if (e->waited + kTweenTimeEpsilon < e->delay) continue;
                // With a delay of 0.1 and frames of 0.04, the third frame brings waited to 0.12,
                // and the 0.02 left over counts toward the duration, so chained tweens do not
                // drift by part of a frame.
                dt = std::max(0.0, e->waited - e->delay);  // time left over after the delay
            }
            Begin(*e);
        }
        e->elapsed += dt;
        // Testing the duration for zero first also keeps the division below from dividing by zero.
        const bool ended = e->duration <= 0.0f || e->elapsed + kTweenTimeEpsilon >= e->duration;
        const float frac = ended ? 1.0f : static_cast<float>(e->elapsed / e->duration);
        Apply(*e, ended ? 1.0f : Evaluate(e->ease, frac));
        if (ended) {
            // Marked before the callback runs, so IsTweening called from inside it no longer
            // counts this tween.
            e->cancelled = true;
            if (e->onComplete) {
                // Moved to a local, so a callback that sets a new onComplete on its own handle
                // does not destroy the function being run.
                auto fn = std::move(e->onComplete);
                fn();  // may add tweens: entries_ may reallocate, so re-read by index
            }
        }
    }
    // Erasing waits until the walk is over, so the indexes below n stay good whatever the
    // callbacks do.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->cancelled; }),
                   entries_.end());
}

namespace {
// The mask has one bit per axis: 1 for x, 2 for y, 4 for z, so 7 writes all three. A time of 0 or
// less puts the object on the target in the step that starts the tween.
TweenHandle AddVec(GameObject* g, TweenKind kind, glm::vec3 to, int mask, float time) {
    TweenSystem::Entry e{};
    e.kind = kind;
    e.target = g;
    e.hasTarget = true;
    e.axisMask = mask;
    e.to = glm::vec4(to, 0);
    e.duration = time;
    return Engine::Current().tweens().Add(std::move(e));
}
TweenHandle AddRot(GameObject* g, TweenKind kind, glm::vec3 euler, float time) {
    TweenSystem::Entry e{};
    e.kind = kind;
    e.target = g;
    e.hasTarget = true;
    e.axisMask = 7;
    // The target is kept as a quaternion and slerp takes the shorter way round: from no rotation,
    // 270 degrees turns 90 the other way, and 360 does not turn at all.
    e.qto = EulerDegrees(euler);
    e.duration = time;
    return Engine::Current().tweens().Add(std::move(e));
}
}  // namespace

TweenHandle Tween::move(GameObject* g, glm::vec3 to, float t) { return AddVec(g, TweenKind::Move, to, 7, t); }
// The zeros on the other axes are fillers: the mask keeps them from being written, so moveX and
// moveY can run together on one object.
TweenHandle Tween::moveX(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Move, {to, 0, 0}, 1, t); }
TweenHandle Tween::moveY(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Move, {0, to, 0}, 2, t); }
TweenHandle Tween::moveZ(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Move, {0, 0, to}, 4, t); }
TweenHandle Tween::moveLocal(GameObject* g, glm::vec3 to, float t) { return AddVec(g, TweenKind::MoveLocal, to, 7, t); }
TweenHandle Tween::moveLocalX(GameObject* g, float to, float t) { return AddVec(g, TweenKind::MoveLocal, {to, 0, 0}, 1, t); }
TweenHandle Tween::moveLocalY(GameObject* g, float to, float t) { return AddVec(g, TweenKind::MoveLocal, {0, to, 0}, 2, t); }
TweenHandle Tween::moveLocalZ(GameObject* g, float to, float t) { return AddVec(g, TweenKind::MoveLocal, {0, 0, to}, 4, t); }
TweenHandle Tween::rotate(GameObject* g, glm::vec3 e, float t) { return AddRot(g, TweenKind::Rotate, e, t); }
TweenHandle Tween::rotateLocal(GameObject* g, glm::vec3 e, float t) { return AddRot(g, TweenKind::RotateLocal, e, t); }
TweenHandle Tween::scale(GameObject* g, glm::vec3 to, float t) { return AddVec(g, TweenKind::Scale, to, 7, t); }
TweenHandle Tween::scaleX(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Scale, {to, 0, 0}, 1, t); }
TweenHandle Tween::scaleY(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Scale, {0, to, 0}, 2, t); }
TweenHandle Tween::scaleZ(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Scale, {0, 0, to}, 4, t); }
TweenHandle Tween::moveAnchored(GameObject* g, glm::vec2 to, float t) {
    return AddVec(g, TweenKind::Anchored, {to.x, to.y, 0}, 3, t);
}
TweenHandle Tween::alpha(GameObject* g, float to, float t) { return AddVec(g, TweenKind::Alpha, {to, 0, 0}, 1, t); }

TweenHandle Tween::value(float from, float to, float time, std::function<void(float)> onUpdate) {
    TweenSystem::Entry e{};
    e.kind = TweenKind::Value;
    e.hasTarget = false;
    // Set here because Begin returns early when there is no target and leaves this start value
    // alone.
    e.from.x = from;
    e.to.x = to;
    e.duration = time;
    e.onUpdate = std::move(onUpdate);
    return Engine::Current().tweens().Add(std::move(e));
}

TweenHandle Tween::delayedCall(float delay, std::function<void()> fn) {
    TweenSystem::Entry e{};
    e.kind = TweenKind::DelayedCall;
    e.hasTarget = false;
    e.delay = delay;
    // With no duration, the entry ends in the very step its delay runs out, and onComplete is the
    // call itself. A delay of 0 does not run fn at once but in the next Advance.
    e.duration = 0;
    e.onComplete = std::move(fn);
    return Engine::Current().tweens().Add(std::move(e));
}

void Tween::cancel(GameObject* g) { Engine::Current().tweens().Cancel(g); }
bool Tween::isTweening(GameObject* g) { return Engine::Current().tweens().IsTweening(g); }

}  // namespace eng
