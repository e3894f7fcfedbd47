/*
 * Folds what a frame is drawn from into one 64-bit sum, and notes apart from it whether something
 * moves with time alone. KeyOf starts a Sum and feeds it the camera, then the world through
 * AddWorld, then the interface through AddInterface. The sum depends on the order of the bytes, so
 * two frames compare well only because both are fed the same way. A value that is drawn but not
 * fed here could change without a redraw.
 */
#include "app/sdl/SceneKey.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "engine/Engine.h"
#include "engine/Ui.h"

namespace app {

namespace {

class Sum {
public:
    // Takes in the value's raw bytes one by one, xoring before multiplying, so the same bytes in
    // another order give another sum.
    template <typename T>
    Sum& operator<<(const T& v) {
        // Keeps out types that own memory, such as vectors, whose bytes hold a pointer and not the
        // contents.
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h_ = (h_ ^ b) * 0x100000001B3ull;
        return *this;
    }
    // The length goes in first, so that "ab" then "c" does not read like "a" then "bc".
    Sum& operator<<(const std::string& s) {
        *this << s.size();
        for (char c : s) h_ = (h_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        return *this;
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

Sum& operator<<(Sum& s, const scenes::Footprint& f) { return s << f.pos << f.y << f.half << f.angle; }

// Effects and hands are not summed: their presence raises the flag, and SceneKey's == is false
// while it is up. The flag is raised here but not lowered, so the caller starts it at false.
void AddWorld(Sum& s, const scenes::WorldView& w, bool* animating) {
    const scenes::LotView& l = w.lot;
    s << l.known << l.min << l.max << l.cell << l.road << l.roadMin << l.roadMax << l.origin << w.pickLight;
    s << w.cars.size();
    for (const scenes::CarView& c : w.cars) {
        // The cast picks the Footprint overload; without it the template would match the whole
        // view exactly and be preferred.
        s << static_cast<const scenes::Footprint&>(c) << c.color << c.vip << c.mystery << c.moving << c.highlighted << c.wobble << c.blocked
          << c.revealAge;
        // The highlight breathes and the reveal fades on their own.
        if (c.highlighted || c.blocked > 0.0f || c.revealAge >= 0.0f) *animating = true;
    }
    s << w.trucks.size();
    for (const scenes::TruckView& t : w.trucks)
        s << static_cast<const scenes::Footprint&>(t) << t.color << t.vipTruck << t.slots << t.vipSlots << t.vipPlacesFree << t.moving;
    s << w.spots.size();
    for (const scenes::SpotView& p : w.spots) s << static_cast<const scenes::Footprint&>(p) << p.booked << p.number << p.appear;
    s << w.stops.size();
    for (const scenes::StopView& p : w.stops) s << p.pos << p.main << p.upcoming << p.exit;
    s << w.helicopters.size();
    for (const scenes::HeliView& h : w.helicopters) {
        s << static_cast<const scenes::Footprint&>(h) << h.carried << h.flying;
        if (h.flying) *animating = true;  // the rotor turns
    }
    s << w.booths.size();
    for (const scenes::BoothView& b : w.booths) s << static_cast<const scenes::Footprint&>(b) << b.facing << b.count;
    s << w.others.size();
    for (const scenes::BoxView& b : w.others) s << static_cast<const scenes::Footprint&>(b) << b.round;
    // Effects play and the hand bobs on the clock.
    if (!w.effects.empty() || !w.hands.empty()) *animating = true;
}

void AddInterface(Sum& s, eng::Engine& e, int pressedFrames) {
    const std::int64_t frame = e.time().frameCount;
    for (eng::GameObject* g : e.ui().DrawOrder()) {
        if (!g->activeInHierarchy()) continue;
        auto* rt = g->GetComponent<eng::RectTransform>();
        if (!rt) continue;
        const eng::Rect r = rt->CanvasRect();
        s << r.x << r.y << r.w << r.h << g->transform.localEulerAngles().z;
        // Pressed and greyed looks: a button's own, or the parent button's for an icon.
        eng::Button* button = g->GetComponent<eng::Button>();
        if (!button)
            if (eng::GameObject* p = g->parentObject()) button = p->GetComponent<eng::Button>();
        if (button) {
            // Just the yes or no goes in, so the sum changes when a press begins and when it ends.
            // With pressedFrames 6 and a press in frame 100, frames 100 to 105 count as pressed
            // and 106 does not.
            const std::int64_t since = frame - button->lastPressedFrame;
            s << (since >= 0 && since < pressedFrames) << button->CanPress();
        }
        if (auto* img = g->GetComponent<eng::Image>())
            s << img->enabled() << img->color << img->EffectiveAlpha() << img->sprite << img->fillAmount;
        if (auto* t = g->GetComponent<eng::Text>())
            s << t->enabled() << t->color << t->EffectiveAlpha() << t->text << t->fontSize << t->alignment << t->bold;
        if (auto* sl = g->GetComponent<eng::Slider>()) s << sl->enabled() << sl->normalizedValue();
        // A child's picture on a button decides how the button draws its own.
        if (g->GetComponent<eng::Button>())
            for (eng::Transform* c : g->transform.children()) s << c->gameObject()->activeSelf();
    }
}

}  // namespace

SceneKey KeyOf(const scenes::WorldView& world, eng::Engine& e, int pressedFrames) {
    Sum s;
    SceneKey key;
    const eng::Camera& cam = e.camera();
    s << cam.center << cam.worldHeight << cam.canvas << cam.bandsBottom << cam.bands.size();
    for (const eng::Camera::Band& b : cam.bands) s << b.z << b.scale << b.x;
    AddWorld(s, world, &key.animating);
    AddInterface(s, e, pressedFrames);
    key.sum = s.value();
    return key;
}

}  // namespace app
