/*
 * Packs the visible state of the camera and widgets into a byte buffer and compares it with the
 * buffer of the call before. Changed also compares the engine's activity count, so either
 * difference is enough for a yes. Each call replaces the remembered state, so a change is reported
 * once, and two callers sharing one watch would take changes from each other.
 */
#include "engine/ChangeWatch.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/Ui.h"

namespace eng {

namespace {

class Pack {
public:
    // Clearing keeps the capacity, so repeated looks mostly reuse the same memory.
    explicit Pack(std::vector<std::byte>& out) : out_(out) { out_.clear(); }
    template <typename T>
    Pack& operator<<(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::size_t at = out_.size();
        out_.resize(at + sizeof(T));
        std::memcpy(out_.data() + at, &v, sizeof(T));
        return *this;
    }
    // The length goes in front of the characters; without it, neighbouring texts "ab", "c" and
    // "a", "bc" would pack to the same bytes.
    Pack& operator<<(const std::string& s) {
        *this << s.size();
        const std::size_t at = out_.size();
        out_.resize(at + s.size());
        if (!s.empty()) std::memcpy(out_.data() + at, s.data(), s.size());
        return *this;
    }

private:
    std::vector<std::byte>& out_;
};

}  // namespace

bool ChangeWatch::Changed(Engine& e) {
    Pack p(now_);
    const Camera& cam = e.camera();
    p << cam.center << cam.worldHeight << cam.canvas << cam.bandsBottom << cam.bands.size();
    for (const Camera::Band& b : cam.bands) p << b.z << b.scale << b.x;
    // Every move, turn, scale and re-parent stamps a new pose generation, and every change
    // of what is active counts among the objects' changes: one number, not a walk.
    p << Transform::PoseGeneration();
    // The address is packed with the values, so another widget with equal values in the same place
    // still shows as a change.
    e.ForEachObjectOfType<RectTransform>([&](RectTransform* r) { p << r << r->anchorMin << r->anchorMax << r->pivot << r->anchoredPosition << r->sizeDelta; });
    e.ForEachObjectOfType<Graphic>([&](Graphic* g) { p << g << g->color; });
    e.ForEachObjectOfType<Image>([&](Image* i) { p << i->sprite << i->fillAmount; });
    e.ForEachObjectOfType<Text>([&](Text* t) { p << t->text << t->fontSize << t->alignment << t->bold; });
    e.ForEachObjectOfType<CanvasGroup>([&](CanvasGroup* g) { p << g << g->alpha; });
    e.ForEachObjectOfType<Slider>([&](Slider* s) { p << s << s->minValue << s->maxValue << s->value(); });
    e.ForEachObjectOfType<Button>([&](Button* b) { p << b << b->interactable << b->lastPressedFrame; });
    e.ForEachObjectOfType<ParticleSystem>([&](ParticleSystem* f) { p << f << f->isPlaying() << f->playSerial(); });
    e.ForEachObjectOfType<Animation>([&](Animation* a) { p << a << a->playSerial(); });
    const std::uint64_t activity = e.activity();
    // The buffers also differ when their lengths do, as when a widget appears or goes.
    const bool changed = !looked_ || activity != activity_ || now_ != last_;
    looked_ = true;
    activity_ = activity;
    // Swapping hands the new bytes to `last_` without copying; the old ones left in `now_` are
    // cleared by the next Pack.
    last_.swap(now_);
    return changed;
}

}  // namespace eng
