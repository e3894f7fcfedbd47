#include "app/sdl/WorldRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace app {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTruckHalfLength = 3.0f;  // of the drawn truck, cab included
constexpr Rgba kBlockedRed{230, 40, 40, 255};

glm::vec2 Dir(float angle) { return {std::cos(angle), std::sin(angle)}; }
glm::vec2 Perp(glm::vec2 d) { return {-d.y, d.x}; }

// A cheap, repeatable scatter for effect pieces.
float Hash01(unsigned seed, unsigned i) {
    unsigned x = seed * 747796405u + i * 2891336453u + 12345u;
    x ^= x >> 16;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0xffffff);
}

// A thing on the move is known by its look: these numbers, each to the nearest of its
// steps (a quarter of a canvas pixel for sizes, a three-hundredth of a radian for turns),
// finer than a moving eye can tell.
std::uint64_t LookKey(std::initializer_list<float> look) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (float f : look) {
        const auto step = static_cast<std::int64_t>(std::lround(f));
        h = (h ^ static_cast<std::uint64_t>(step)) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h | 1;  // never 0, which means "not on the move"
}
// What a thing at rest shows, every input of its shapes bit for bit, to find its kept
// picture by before working out a single shape.
std::uint64_t ExactKey(std::initializer_list<float> inputs) {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    for (float f : inputs) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 0x100000001B3ull;
        h ^= h >> 31;
    }
    return h | 1;
}
std::uint64_t MixKey(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0x100000001B3ull;
    return (h ^ h >> 31) | 1;
}
float F(bool b) { return b ? 1.0f : 0.0f; }
float F(int i) { return static_cast<float>(i); }
constexpr float kSizeSteps = 4.0f;   // per canvas pixel
constexpr float kTurnSteps = 300.0f; // per radian

bool Has(const std::string& s, const char* word) {
    std::string low = s;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return low.find(word) != std::string::npos;
}
}  // namespace

float HeightScale(float y) { return 1.0f + 0.06f * std::clamp(y, 0.0f, 20.0f); }

WorldRenderer::WorldRenderer(Painter& p, const eng::Camera& cam)
    : p_(p), cam_(cam), k_(cam.canvas.y / cam.worldHeight) {}

glm::vec2 WorldRenderer::ToCanvas(glm::vec2 w) const { return cam_.WorldToScreen({w.x, 0.0f, w.y}); }

void WorldRenderer::Draw(const WorldView& w) {
    realTime_ = w.realTime;
    // The lot's static layer, one picture while the camera and the target stay, on the
    // ground laid over the whole canvas. The lane, as wide as the widest truck on it, the
    // queue spots and the stops change as the game goes, each its own picture.
    p_.BeginSprite();
    if (p_.sprites()) p_.Rect({0.0f, 0.0f}, {cam_.canvas.x, cam_.canvas.y}, kGround);
    Lot(w);
    p_.EndSprite();
    p_.BeginSprite();
    Lane(w);
    p_.EndSprite();
    for (const SpotView& s : w.spots) Spot(s);
    for (const StopView& s : w.stops) Stop(s);
    for (const BoxView& b : w.others) {
        At(b.pos);
        glm::vec2 c = ToCanvas(b.pos);
        float s = HeightScale(b.y);
        if (b.round)
            p_.Circle(c, b.half.x * k_ * s, Rgba{90, 96, 104, 200});
        else
            p_.Box(c, b.half * k_ * s, b.angle, Rgba{90, 96, 104, 200});
    }
    for (const BoothView& b : w.booths) Booth(b);
    for (const TruckView& t : w.trucks) Shadow(t, 1.0f, kLaneAsphalt, t.moving);
    for (const TruckView& t : w.trucks) Truck(t);
    // The tunnel's mouth and the lamps of the trucks waiting in it, one picture.
    p_.BeginSprite();
    LaneGate(w);
    p_.EndSprite();
    // Low things first, so a lifted car passes over the others.
    std::vector<const CarView*> cars;
    for (const CarView& c : w.cars) cars.push_back(&c);
    // At one height, from the top of the lot down and each row from the left: a shadow
    // falls right and down, onto the cars drawn after it, which then cover it again.
    std::stable_sort(cars.begin(), cars.end(), [](const CarView* a, const CarView* b) {
        if (a->y != b->y) return a->y < b->y;
        if (a->pos.y != b->pos.y) return a->pos.y > b->pos.y;
        return a->pos.x < b->pos.x;
    });
    // A car standing on the ground and its shadow are one picture, copied once instead of
    // twice; in the order above, the shadows of parked cars lie under their neighbours
    // as they did when every shadow was drawn before every car.
    auto standing = [](const CarView& c) { return !c.moving && c.y < 0.5f; };
    for (const CarView* c : cars)
        if (!standing(*c)) Shadow(*c, 1.0f, kAsphalt, c->moving);
    for (const CarView* c : cars) Car(*c, standing(*c));
    for (const CarView* c : cars)
        if (c->blocked > 0.0f) Blocked(*c);
    if (w.pickLight) {
        // The player picks a car to lift: everything up to the lane goes dark, the lot
        // and the queue from edge to edge of the screen, and only the cars that can be
        // lifted are drawn again over it. The lane stays lit, with the truck they go to.
        float laneEdge = 1e3f;
        if (w.lot.road) {
            laneEdge = w.lot.roadMax.y;
        } else {
            for (const TruckView& t : w.trucks) laneEdge = std::min(laneEdge, t.pos.y - t.half.y - 0.3f);
            if (w.trucks.empty()) laneEdge = 1e3f;
        }
        glm::vec2 a = ToCanvas({-1e4f, -1e4f}), b = ToCanvas({1e4f, laneEdge});
        p_.Rect(glm::min(a, b), glm::max(a, b), Rgba{6, 10, 24, 150});
        for (const CarView* c : cars)
            if (c->highlighted) Car(*c);
    }
    for (const HeliView& h : w.helicopters) Helicopter(h, w.time);
    for (const EffectView& fx : w.effects) Effect(fx);
    for (const HandView& h : w.hands) Hand(h, w.time);
}

void WorldRenderer::Helicopter(const HeliView& h, double time) {
    At(h.pos);
    float s = HeightScale(h.y);
    glm::vec2 c = ToCanvas(h.pos);
    glm::vec2 d = Dir(h.angle);
    float len = 1.6f * k_ * s, wid = 0.8f * k_ * s;
    // The shadow falls straight below, far from the body when it flies high.
    glm::vec2 shadowAt = c + glm::vec2(0.12f, -0.16f) * k_ * (1.0f + h.y * 0.8f);
    p_.RoundedBox(shadowAt, {len, wid}, h.angle, wid * 0.9f, Rgba{0, 0, 0, 70});
    Rgba body{58, 128, 210, 255}, dark{30, 60, 100, 255};
    p_.Box(c - d * (len * 1.2f), {len * 0.75f, wid * 0.18f}, h.angle, dark);
    p_.Box(c - d * (len * 1.9f), {wid * 0.12f, wid * 0.55f}, h.angle, dark);
    p_.RoundedBox(c, {len * 0.75f, wid}, h.angle, wid * 0.95f, body);
    p_.RoundedBox(c + d * (len * 0.35f), {len * 0.28f, wid * 0.7f}, h.angle, wid * 0.6f, Rgba{150, 210, 250, 255});
    if (h.carried >= 0) {
        // The car hangs below, where the body would hide it: it is shown on the body
        // instead, so the player sees which colour is on its way.
        CarView car;
        car.pos = h.pos - glm::vec2(d.x, d.y) * (0.35f * len / k_);
        car.y = std::max(0.0f, h.y - 1.5f);
        car.half = {0.95f, 0.45f};
        car.angle = h.angle;
        car.color = h.carried;
        Car(car);
        At(h.pos);
    }
    // Rotor: two blades turning with game time while it works, so a paused game freezes
    // them too; parked, it rests (and a level at rest costs no drawing).
    float spin = h.flying ? static_cast<float>(std::fmod(time * 25.0, 2.0 * kPi)) : kPi / 4;
    for (int i = 0; i < 2; ++i)
        p_.Box(c, {len * 1.5f, wid * 0.09f}, spin + static_cast<float>(i) * kPi / 2, Rgba{30, 30, 36, 200});
    p_.Circle(c, wid * 0.2f, dark);
}

bool WorldRenderer::LaneBand(const WorldView& w, float* zOut, float* halfOut, float* minOut, float* maxOut) const {
    float z = 0, minX = 1e9f, maxX = -1e9f, halfW = 2.6f;
    int n = 0;
    for (const StopView& s : w.stops) {
        z += s.pos.y;
        minX = std::min(minX, s.pos.x);
        maxX = std::max(maxX, s.pos.x);
        ++n;
    }
    if (n == 0)
        for (const TruckView& t : w.trucks) {
            z += t.pos.y;
            minX = std::min(minX, t.pos.x);
            maxX = std::max(maxX, t.pos.x);
            ++n;
        }
    if (n == 0) return false;
    z /= static_cast<float>(n);
    for (const TruckView& t : w.trucks) halfW = std::max(halfW, std::min(t.half.x, t.half.y) * 2.0f);
    *zOut = z;
    *halfOut = halfW;
    *minOut = minX;
    *maxOut = maxX;
    return true;
}

// The world X at the left and right edges of the canvas, at world Z `z`.
glm::vec2 WorldRenderer::ViewX(float z) const {
    const float y = ToCanvas({0.0f, z}).y;
    const float a = cam_.ScreenToWorld({0.0f, y}).x, b = cam_.ScreenToWorld({cam_.canvas.x, y}).x;
    return {std::min(a, b), std::max(a, b)};
}

void WorldRenderer::Lane(const WorldView& w) {
    float z = 0, halfW = 0, minX = 0, maxX = 0;
    if (!LaneBand(w, &z, &halfW, &minX, &maxX)) return;
    At({0.0f, z});
    // The lane runs off both edges of the view: trucks come in from the left and leave
    // to the right.
    glm::vec2 a = ToCanvas({minX - 200.0f, z - halfW}), b = ToCanvas({maxX + 200.0f, z + halfW});
    p_.Rect(glm::min(a, b), glm::max(a, b), kLaneAsphalt);
    glm::vec2 e0 = ToCanvas({minX - 200.0f, z + halfW}), e1 = ToCanvas({maxX + 200.0f, z + halfW});
    p_.Line(e0, e1, 0.12f * k_, kPaint);
    e0 = ToCanvas({minX - 200.0f, z - halfW});
    e1 = ToCanvas({maxX + 200.0f, z - halfW});
    p_.Line(e0, e1, 0.12f * k_, kPaint);
    // The exit: chevrons painted at the rightmost stop, pointing the way out.
    const StopView* exit = nullptr;
    for (const StopView& s : w.stops)
        if (s.exit) exit = &s;
    // All three inside the view, however near its edge the exit stop lies.
    float ex = std::min(exit ? exit->pos.x : maxX, ViewX(z).y - 3.0f);
    for (int i = 0; i < 3; ++i) {
        float x = ex - 1.2f + static_cast<float>(i) * 1.6f;
        std::vector<glm::vec2> chevron = {ToCanvas({x, z + halfW * 0.3f}), ToCanvas({x + 0.6f, z}),
                                          ToCanvas({x, z - halfW * 0.3f})};
        Rgba paint = Mix(kLaneAsphalt, Rgba{250, 210, 60, 255}, 0.7f);
        p_.Line(chevron[0], chevron[1], 0.16f * k_, paint);
        p_.Line(chevron[1], chevron[2], 0.16f * k_, paint);
    }
}

// Where the lane leaves the view on the left, a tunnel mouth: trucks still waiting for
// their turn stand in it, instead of being sliced by the edge of the screen.
void WorldRenderer::LaneGate(const WorldView& w) {
    float z = 0, halfW = 0, minX = 0, maxX = 0;
    if (!LaneBand(w, &z, &halfW, &minX, &maxX)) return;
    At({0.0f, z});
    const float left = ViewX(z).x;
    // Deep enough to hold the trucks queued behind the upcoming stop's, whose noses would
    // otherwise poke out of the edge of the screen.
    float depth = 1.1f;
    for (const StopView& s : w.stops)
        if (s.upcoming) depth = std::clamp(s.pos.x - kTruckHalfLength - 0.4f - left, 1.1f, 14.0f);
    glm::vec2 a = ToCanvas({left - 1.0f, z - halfW - 0.35f}), b = ToCanvas({left + depth, z + halfW + 0.35f});
    glm::vec2 mn = glm::min(a, b), mx = glm::max(a, b);
    const Rgba wall{96, 92, 86, 255};
    p_.Rect(mn, mx, wall);
    // the dark inside of the tunnel, and the arch's edge facing the lot
    glm::vec2 i0 = ToCanvas({left - 1.0f, z - halfW + 0.1f}), i1 = ToCanvas({left + depth - 0.3f, z + halfW - 0.1f});
    p_.Rect(glm::min(i0, i1), glm::max(i0, i1), Rgba{14, 14, 18, 255});
    glm::vec2 e0 = ToCanvas({left + depth - 0.3f, z - halfW - 0.35f}), e1 = ToCanvas({left + depth, z + halfW + 0.35f});
    p_.Rect(glm::min(e0, e1), glm::max(e0, e1), Mix(wall, kPaint, 0.45f));
    TrucksInTunnel(w, left, left + depth - 0.3f, z, halfW);
}

// The trucks still to come wait in the tunnel, out of sight: a lamp in each one's paint
// and symbol glows in the dark, the next one nearest the mouth, so a player sees what
// comes next and how many are left.
void WorldRenderer::TrucksInTunnel(const WorldView& w, float left, float mouth, float z, float halfW) {
    std::vector<const TruckView*> waiting;
    for (const TruckView& t : w.trucks)
        if (t.pos.x + kTruckHalfLength < mouth) waiting.push_back(&t);
    if (waiting.empty()) return;
    std::stable_sort(waiting.begin(), waiting.end(), [](const TruckView* a, const TruckView* b) { return a->pos.x > b->pos.x; });
    // Clear of the screen's edge, so nothing of a truck's paint touches it.
    const float from = std::max(left + 0.35f, mouth - 6.0f), wide = mouth - 0.15f - from, high = 2.0f * halfW - 0.5f;
    if (wide < 0.6f) return;
    const int rows = 2;
    const float lamp = std::min(high / (rows * 1.25f), 1.4f);
    const int cols = std::max(1, static_cast<int>(wide / (lamp * 1.25f)));
    const std::size_t room = static_cast<std::size_t>(rows * cols);
    const std::size_t shown = waiting.size() <= room ? waiting.size() : room - 1;
    for (std::size_t i = 0; i <= shown && i < room; ++i) {
        const int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
        const glm::vec2 at{mouth - 0.15f - lamp * 1.25f * (static_cast<float>(col) + 0.5f),
                           z + (row == 0 ? 1.0f : -1.0f) * lamp * 0.625f};
        const glm::vec2 c = ToCanvas(at);
        const float r = 0.5f * lamp * k_;
        if (i == shown) {
            // More than the tunnel shows: how many more.
            if (waiting.size() > shown) {
                p_.RoundedRect(c - glm::vec2(r), c + glm::vec2(r), r * 0.3f, Rgba{40, 40, 46, 255});
                Digits(c, r * 0.9f, std::to_string(waiting.size() - shown), kPaint);
            }
            break;
        }
        const int colour = waiting[i]->color;
        p_.RoundedRect(c - glm::vec2(r), c + glm::vec2(r), r * 0.3f, BodyColor(colour));
        SymbolAt(SymbolOf(colour), c, r * 0.6f, SymbolInk(colour));
        if (waiting[i]->vipTruck) Crown(c + glm::vec2(0.0f, r * 0.95f), r * 0.45f, kGold);
    }
}

// The road from the lot up to the lane: from the lot's top edge it widens (or narrows)
// straight to the queue band's edges on the canvas, then runs up to the lane. Drawn on the
// canvas rather than in the world, so that a camera zooming over the road does not pinch
// it; what the road holds lies inside either way.
void WorldRenderer::Road(const WorldView& w) {
    const LotView& l = w.lot;
    if (l.roadMax.y <= l.max.y) return;
    const glm::vec2 a = ToCanvas({l.min.x, l.max.y}), b = ToCanvas({l.max.x, l.max.y});
    const glm::vec2 c = ToCanvas({l.roadMax.x, l.roadMin.y}), d = ToCanvas({l.roadMin.x, l.roadMin.y});
    const glm::vec2 e = ToCanvas({l.roadMax.x, l.roadMax.y});
    const float kerb = 0.35f * cam_.ScaleAt({0.0f, l.roadMin.y});
    const Rgba stone{150, 150, 140, 255};
    const glm::vec2 under{0.0f, 2.0f};
    for (int pass = 0; pass < 2; ++pass) {
        const float out = pass == 0 ? kerb : 0.0f;
        const Rgba paint = pass == 0 ? stone : kAsphalt;
        const glm::vec2 o{out, 0.0f};
        // Each piece reaches two pixels into the next, so no seam of ground shows.
        p_.Polygon({a - o - under, b + o - under, c + o + under, d - o + under}, paint);
        p_.Rect(glm::min(d - o, e + o) - under, glm::max(d - o, e + o) + under, paint);
    }
}

void WorldRenderer::Lot(const WorldView& w) {
    if (!w.lot.known) return;
    At(0.5f * (w.lot.min + w.lot.max));
    if (w.lot.road) {
        // The road's kerb goes under the lot's top corners, so draw it first.
        Road(w);
        At(w.lot.min);
    }
    glm::vec2 a = ToCanvas(w.lot.min), b = ToCanvas(w.lot.max);
    glm::vec2 mn = glm::min(a, b), mx = glm::max(a, b);
    float kerb = 0.35f * k_;
    Rgba stone{150, 150, 140, 255};
    // The kerb as four strips with round corners, not a slab under the whole lot.
    // Each strip reaches two canvas pixels under the asphalt, so no rounding of the two
    // edges at any scale leaves a seam of ground between them.
    const float under = 2.0f;
    // With a road, the lot opens at its top into it.
    if (!w.lot.road) p_.Rect({mn.x, mx.y - under}, {mx.x, mx.y + kerb}, stone);
    p_.Rect({mn.x, mn.y - kerb}, {mx.x, mn.y + under}, stone);
    p_.Rect({mn.x - kerb, mn.y}, {mn.x + under, mx.y}, stone);
    p_.Rect({mx.x - under, mn.y}, {mx.x + kerb, mx.y}, stone);
    for (glm::vec2 corner : {mn, glm::vec2{mx.x, mn.y}}) p_.Circle(corner, kerb, stone);
    if (!w.lot.road)
        for (glm::vec2 corner : {mx, glm::vec2{mn.x, mx.y}}) p_.Circle(corner, kerb, stone);
    p_.Rect(mn, mx, kAsphalt);
    // Painted bays, one cell wide and two long, below the queue row: a car at rest sits
    // in one of them.
    float cell = std::max(0.25f, w.lot.cell);
    float top = w.lot.max.y;
    for (const SpotView& s : w.spots) top = std::min(top, s.pos.y - std::max(s.half.x, s.half.y) - cell);
    // Worn paint: mixed into the asphalt rather than blended over it, for speed.
    Rgba line = Mix(kAsphalt, kPaint, 0.3f);
    float width = 0.07f * k_;
    // Bays on the grid's cells, two long: a car at rest stands in one.
    const glm::vec2 o = w.lot.origin;
    const float z0 = o.y + std::ceil((w.lot.min.y - o.y) / (2 * cell) - 1e-3f) * 2 * cell;
    const float x0 = o.x + std::floor((w.lot.min.x - o.x) / cell + 1e-3f) * cell + cell;
    for (float z = z0; z + 2 * cell <= top + 1e-3f; z += 2 * cell) {
        for (float x = x0; x < w.lot.max.x - 0.2f * cell; x += cell)
            p_.Line(ToCanvas({x, z + 0.2f * cell}), ToCanvas({x, z + 1.8f * cell}), width, line);
        p_.Line(ToCanvas({w.lot.min.x, z + 2 * cell}), ToCanvas({w.lot.max.x, z + 2 * cell}), width * 0.6f, Mix(kAsphalt, kPaint, 0.12f));
    }
}

WorldRenderer::ShadowShape WorldRenderer::ShadowOf(const Footprint& f, float grow, Rgba ground) {
    At(f.pos);
    ShadowShape sh;
    float s = HeightScale(f.y) * grow;
    sh.off = glm::vec2(0.12f, -0.16f) * k_ * (1.0f + f.y * 0.8f);
    float alpha = std::clamp(0.4f - f.y * 0.04f, 0.12f, 0.4f);
    // On the ground the shadow falls on known paint and is drawn solid, which costs the
    // software renderer far less than a blended one; a lifted object's shadow is blended.
    sh.shade = f.y < 0.5f ? Mix(ground, Rgba{0, 0, 0, 255}, alpha) : Rgba{0, 0, 0, static_cast<std::uint8_t>(255 * alpha)};
    sh.half = f.half * k_ * std::min(s, 1.0f + 0.02f * f.y);
    sh.at = ToCanvas(f.pos) + sh.off;
    sh.look = ExactKey({5.0f, sh.at.x, sh.at.y, sh.half.x, sh.half.y, f.angle, k_, F(sh.shade.r), F(sh.shade.g), F(sh.shade.b), F(sh.shade.a)});
    return sh;
}

void WorldRenderer::Shadow(const Footprint& f, float grow, Rgba ground, bool moving) {
    const ShadowShape sh = ShadowOf(f, grow, ground);
    const std::uint64_t look = moving ? 0 : sh.look;
    if (p_.Reuse(look)) return;
    p_.BeginSprite(moving ? LookKey({1.0f, sh.half.x * kSizeSteps, sh.half.y * kSizeSteps, f.angle * kTurnSteps, sh.off.x * kSizeSteps, sh.off.y * kSizeSteps,
                                     static_cast<float>(sh.shade.r), static_cast<float>(sh.shade.g), static_cast<float>(sh.shade.b), static_cast<float>(sh.shade.a)})
                          : 0,
                   ToCanvas(f.pos));
    p_.RoundedBox(sh.at, sh.half, f.angle, 0.25f * k_, sh.shade);
    p_.EndSprite(look);
}

void WorldRenderer::CarBody(glm::vec2 c, glm::vec2 half, float angle, Rgba body, bool vip) {
    glm::vec2 d = Dir(angle), n = Perp(d);
    // Wheels stick out a little at the sides, so the heading reads from the axle spacing.
    Rgba tyre{24, 24, 28, 255};
    for (float along : {-0.62f, 0.62f})
        for (float across : {-1.0f, 1.0f})
            p_.Box(c + d * (along * half.x) + n * (across * half.y * 0.92f), {half.x * 0.2f, half.y * 0.16f}, angle, tyre);
    if (vip) p_.RoundedBox(c, half + glm::vec2(0.14f * k_), angle, half.y * 0.55f, kGold);
    p_.RoundedBox(c, half, angle, half.y * 0.45f, body);
    // Windscreen in front of the roof, a smaller rear window behind it.
    Rgba glass{40, 56, 76, 255};
    auto pane = [&](float from, float to, float narrowFront) {
        float w0 = half.y * 0.8f, w1 = half.y * 0.8f * narrowFront;
        p_.Polygon({c + d * (from * half.x) + n * w0, c + d * (to * half.x) + n * w1,
                    c + d * (to * half.x) - n * w1, c + d * (from * half.x) - n * w0},
                   glass);
    };
    pane(0.22f, 0.55f, 0.82f);
    pane(-0.68f, -0.9f, 0.85f);
    // Headlights at the front corners.
    Rgba lamp{255, 246, 190, 255};
    for (float across : {-0.6f, 0.6f}) p_.Circle(c + d * (0.9f * half.x) + n * (across * half.y), half.y * 0.14f, lamp);
}

void WorldRenderer::Car(const CarView& car, bool withShadow) {
    At(car.pos);
    float s = HeightScale(car.y);
    glm::vec2 c = ToCanvas(car.pos);
    glm::vec2 half = car.half * k_ * s;
    float angle = car.angle + car.wobble;
    glm::vec2 d = Dir(angle);
    if (car.highlighted) {
        // A car the helicopter may lift pulses: a halo breathing on real time.
        const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(realTime_ * 6.0));
        const float r = std::max(half.x, half.y);
        p_.Circle(c, r * (1.3f + 0.2f * pulse), Rgba{255, 240, 170, static_cast<std::uint8_t>(60 + 60 * pulse)});
        p_.Ring(c, r * (1.25f + 0.15f * pulse), r * (1.12f + 0.15f * pulse), Rgba{255, 255, 255, static_cast<std::uint8_t>(170 + 85 * pulse)});
    }
    // Pressed: a white halo round the car at once, before the game has even answered.
    if (pressStrength_ > 0.0f) {
        const glm::vec2 rel = press_ - car.pos;
        const glm::vec2 local{rel.x * std::cos(car.angle) + rel.y * std::sin(car.angle), -rel.x * std::sin(car.angle) + rel.y * std::cos(car.angle)};
        if (std::abs(local.x) <= car.half.x + 0.15f && std::abs(local.y) <= car.half.y + 0.15f) {
            p_.RoundedBox(c, half + glm::vec2(0.22f * k_), angle, half.y * 0.7f, WithAlpha(Rgba{255, 255, 255, 255}, 0.85f * pressStrength_));
            half *= 1.0f + 0.06f * pressStrength_;
        }
    }

    // A car that has just shown its colour turns from grey into it, and its question mark
    // shrinks away while the symbol grows in.
    const float reveal = car.revealAge < 0.0f ? 1.0f : std::clamp(car.revealAge / kRevealTime, 0.0f, 1.0f);
    Rgba body = car.mystery ? kMysteryBody : Mix(kMysteryBody, BodyColor(car.color), reveal);
    std::uint64_t look = car.moving ? 0
                                          : ExactKey({6.0f, c.x, c.y, half.x, half.y, angle, k_, reveal, F(car.color), F(car.mystery), F(car.vip),
                                                      F(body.r), F(body.g), F(body.b)});
    if (withShadow) {
        look = MixKey(look, ShadowOf(car, 1.0f, kAsphalt).look);
        At(car.pos);
    }
    if (p_.Reuse(look)) return;
    p_.BeginSprite(car.moving ? LookKey({2.0f, half.x * kSizeSteps, half.y * kSizeSteps, angle * kTurnSteps, reveal * 32.0f, static_cast<float>(car.color), car.mystery ? 1.0f : 0.0f,
                                         car.vip ? 1.0f : 0.0f, static_cast<float>(body.r), static_cast<float>(body.g), static_cast<float>(body.b)})
                              : 0,
                   c);
    if (withShadow) {
        Shadow(car, 1.0f, kAsphalt);
        At(car.pos);
    }
    CarBody(c, half, angle, body, car.vip);
    // The symbol sits on the roof behind the centre, upright whatever the heading.
    glm::vec2 at = c - d * (0.38f * half.x);
    float r = std::min(0.24f * half.x, 0.72f * half.y);
    if (car.mystery) {
        QuestionMark(at, r * 1.1f, Rgba{250, 250, 250, 255});
    } else {
        if (reveal < 1.0f) QuestionMark(at, r * 1.1f * (1.0f - reveal), WithAlpha(Rgba{250, 250, 250, 255}, 1.0f - reveal));
        SymbolAt(SymbolOf(car.color), at, r * reveal, SymbolInk(car.color));
    }
    // A small crown on the bonnet.
    if (car.vip) Crown(c + d * (0.76f * half.x), std::min(0.5f * half.y, 0.2f * half.x), kGold);
    p_.EndSprite(look);
}

// A car that cannot move, over everything round it: a red outline while it shakes and a
// no-entry sign above it.
void WorldRenderer::Blocked(const CarView& car) {
    const float s = HeightScale(car.y);
    const glm::vec2 c = ToCanvas(car.pos);
    const glm::vec2 half = car.half * k_ * s;
    const float angle = car.angle + car.wobble;
    const Rgba red = WithAlpha(kBlockedRed, 0.45f + 0.55f * car.blocked);
    p_.Outline(BoxPoints(c, half + glm::vec2(0.12f * k_), angle), 0.16f * k_, red);
    const float r = 0.6f * k_;
    const glm::vec2 sign = c + glm::vec2(0.0f, std::max(half.x, half.y) + r * 1.3f);
    p_.Circle(sign, r * 1.18f, Rgba{255, 255, 255, 255});
    p_.Circle(sign, r, kBlockedRed);
    p_.Rect(sign - glm::vec2(r * 0.62f, r * 0.2f), sign + glm::vec2(r * 0.62f, r * 0.2f), Rgba{255, 255, 255, 255});
}

void WorldRenderer::Crown(glm::vec2 cc, float w, Rgba ink) {
    float h = w * 0.8f;
    p_.Polygon({cc + glm::vec2(-w, -h * 0.5f), cc + glm::vec2(w, -h * 0.5f), cc + glm::vec2(w, h * 0.1f), cc + glm::vec2(-w, h * 0.1f)}, ink);
    for (float x : {-w, 0.0f, w})
        p_.Polygon({cc + glm::vec2(x - w * 0.35f, h * 0.1f), cc + glm::vec2(x + w * 0.35f, h * 0.1f), cc + glm::vec2(x, h * 0.75f)}, ink);
}

void WorldRenderer::SymbolAt(Symbol s, glm::vec2 c, float r, Rgba ink) {
    switch (s) {
    case Symbol::Circle: p_.Circle(c, r, ink); break;
    case Symbol::Square: p_.Rect(c - glm::vec2(r * 0.68f), c + glm::vec2(r * 0.68f), ink); break;
    case Symbol::Triangle:
        p_.Polygon({c + glm::vec2(0, r), c + glm::vec2(-r * 0.9f, -r * 0.65f), c + glm::vec2(r * 0.9f, -r * 0.65f)}, ink);
        break;
    case Symbol::Diamond:
        p_.Polygon({c + glm::vec2(0, r), c + glm::vec2(-r * 0.7f, 0), c + glm::vec2(0, -r), c + glm::vec2(r * 0.7f, 0)}, ink);
        break;
    case Symbol::Star: p_.Fan(c, StarPoints(c, r, r * 0.45f, 5), ink); break;
    case Symbol::Cross:
        p_.Box(c, {r, r * 0.28f}, kPi / 4, ink);
        p_.Box(c, {r, r * 0.28f}, -kPi / 4, ink);
        break;
    case Symbol::Ring: p_.Ring(c, r * 0.9f, r * 0.5f, ink); break;
    case Symbol::Bar: p_.Rect(c - glm::vec2(r, r * 0.3f), c + glm::vec2(r, r * 0.3f), ink); break;
    case Symbol::Heart: p_.Fan(c, HeartPoints(c, r, 28), ink); break;
    }
}

void WorldRenderer::QuestionMark(glm::vec2 c, float r, Rgba ink) {
    // The hook: an open arc, a short stem, and the dot.
    glm::vec2 hook = c + glm::vec2(0, r * 0.35f);
    float ro = r * 0.6f, ri = r * 0.32f;
    std::vector<glm::vec2> tris;
    const int n = 14;
    for (int i = 0; i < n; ++i) {
        float a0 = kPi * 1.05f - (kPi * 1.55f) * static_cast<float>(i) / n;
        float a1 = kPi * 1.05f - (kPi * 1.55f) * static_cast<float>(i + 1) / n;
        glm::vec2 d0 = Dir(a0), d1 = Dir(a1);
        tris.insert(tris.end(), {hook + d0 * ro, hook + d1 * ro, hook + d1 * ri, hook + d0 * ro, hook + d1 * ri, hook + d0 * ri});
    }
    p_.Triangles(tris, ink);
    p_.Rect(c + glm::vec2(-r * 0.14f, -r * 0.42f), c + glm::vec2(r * 0.14f, r * 0.05f), ink);
    p_.Circle(c + glm::vec2(0, -r * 0.75f), r * 0.17f, ink);
}

void WorldRenderer::Truck(const TruckView& t) {
    // The long side is the length; the cab faces the way trucks drive, towards +X.
    glm::vec2 half = t.half;
    float angle = t.angle;
    if (half.y > half.x) {
        std::swap(half.x, half.y);
        angle += kPi / 2;
    }
    if (std::cos(angle) < -1e-4f) angle += kPi;
    At(t.pos);
    float s = HeightScale(t.y);
    glm::vec2 c = ToCanvas(t.pos);
    glm::vec2 h = half * k_ * s;
    glm::vec2 d = Dir(angle), n = Perp(d);
    Rgba body = BodyColor(t.color);
    Rgba dark = Mix(body, Rgba{0, 0, 0, 255}, 0.45f);
    Rgba tyre{24, 24, 28, 255};
    // On its way to the next stop a truck is known by its look, found again wherever it goes.
    const std::uint64_t look = t.moving ? 0
                                        : ExactKey({7.0f, c.x, c.y, h.x, h.y, angle, k_, F(t.color), F(t.vipTruck), F(t.slots[0]), F(t.slots[1]), F(t.slots[2]),
                                                    F(t.vipSlots[0]), F(t.vipSlots[1]), F(t.vipSlots[2]), F(t.vipPlacesFree)});
    if (p_.Reuse(look)) return;
    p_.BeginSprite(t.moving ? LookKey({3.0f, h.x * kSizeSteps, h.y * kSizeSteps, angle * kTurnSteps, F(t.color), F(t.vipTruck), F(t.slots[0]), F(t.slots[1]),
                                       F(t.slots[2]), F(t.vipSlots[0]), F(t.vipSlots[1]), F(t.vipSlots[2]), F(t.vipPlacesFree)})
                            : 0,
                   c);
    for (float along : {-0.75f, -0.2f, 0.78f})
        for (float across : {-1.0f, 1.0f}) p_.Box(c + d * (along * h.x) + n * (across * h.y * 0.95f), {h.x * 0.1f, h.y * 0.14f}, angle, tyre);
    // Cab.
    glm::vec2 cab = c + d * (0.8f * h.x);
    p_.RoundedBox(cab, {0.2f * h.x, 0.92f * h.y}, angle, 0.3f * h.y, body);
    p_.Box(cab + d * (0.08f * h.x), {0.06f * h.x, 0.75f * h.y}, angle, Rgba{40, 56, 76, 255});
    // Bed: a rim in the truck's paint around three slots.
    glm::vec2 bed = c - d * (0.2f * h.x);
    glm::vec2 bedHalf{0.78f * h.x, h.y};
    p_.RoundedBox(bed, bedHalf, angle, 0.15f * h.y, body);
    p_.Box(bed, bedHalf - glm::vec2(0.12f * h.y), angle, dark);
    float slotLen = (bedHalf.x - 0.12f * h.y) * 2.0f / 3.0f;
    // Cars board from the tail, so the free places are the ones nearest the cab; of those,
    // the ones kept for VIP cars are the last, and only they wear the gold.
    int filled = 0;
    for (int i = 0; i < 3; ++i) filled += t.slots[static_cast<std::size_t>(i)] || t.vipSlots[static_cast<std::size_t>(i)];
    const int firstVipPlace = 3 - std::clamp(t.vipPlacesFree, 0, 3 - filled);
    for (int i = 0; i < 3; ++i) {
        // Slot 0 is at the tail: cars load from the back towards the cab.
        glm::vec2 sc = bed - d * (bedHalf.x - 0.12f * h.y - slotLen * (static_cast<float>(i) + 0.5f));
        glm::vec2 carHalf{slotLen * 0.4f, std::min(h.y * 0.62f, slotLen * 0.3f)};
        bool vip = t.vipSlots[static_cast<std::size_t>(i)];
        if (t.slots[static_cast<std::size_t>(i)] || vip) {
            CarBody(sc, carHalf, angle, body, vip);
            SymbolAt(SymbolOf(t.color), sc - d * (0.3f * carHalf.x), std::min(0.3f * carHalf.x, 0.7f * carHalf.y), SymbolInk(t.color));
        } else {
            p_.Box(sc, carHalf, angle, Mix(dark, Rgba{255, 255, 255, 255}, 0.12f));
            if (t.vipTruck && i >= firstVipPlace) {
                // a VIP place: a gold rim round the place and a crown in it
                p_.Outline(BoxPoints(sc, carHalf, angle), 0.06f * k_, kGold);
                Crown(sc, std::min(carHalf.x, carHalf.y) * 0.7f, kGold);
            }
        }
    }
    // The truck's symbol on the cab roof, so trucks match cars by shape too.
    SymbolAt(SymbolOf(t.color), cab - d * (0.06f * h.x), std::min(0.13f * h.x, 0.55f * h.y), SymbolInk(t.color));
    if (t.vipTruck) p_.Outline(BoxPoints(c, h, angle), 0.08f * k_, kGold);
    p_.EndSprite(look);
}

void WorldRenderer::Spot(const SpotView& s) {
    At(s.pos);
    glm::vec2 c = ToCanvas(s.pos);
    // A waiting car is as long as the spot's collider; the painted bay is drawn a little
    // larger, so the car stands inside its outline, wheels and lamps included.
    glm::vec2 h = (s.half + glm::vec2(kSpotMargin) * s.appear) * k_;
    Rgba fill = s.booked ? kSpotBooked : kSpotFree;
    const std::uint64_t look = ExactKey({3.0f, c.x, c.y, h.x, h.y, s.angle, k_, F(s.booked)});
    if (p_.Reuse(look)) return;
    p_.BeginSprite();
    p_.Box(c, h, s.angle, fill);
    p_.Outline(BoxPoints(c, h, s.angle), 0.1f * k_, kPaint);
    if (!s.booked) {
        // A painted arrow-head at the bay's mouth says it can be taken.
        glm::vec2 d = Dir(s.angle);
        glm::vec2 tip = c + d * (h.x * 0.75f);
        // Half paint, half the bay's own colour: mixed rather than blended, so the bay is
        // all opaque paint and its picture can be kept.
        p_.Polygon({tip, tip - d * (h.x * 0.18f) + Perp(d) * (h.y * 0.3f), tip - d * (h.x * 0.18f) - Perp(d) * (h.y * 0.3f)}, Mix(fill, kPaint, 0.5f));
    }
    p_.EndSprite(look);
}

void WorldRenderer::Stop(const StopView& s) {
    At(s.pos);
    glm::vec2 c = ToCanvas(s.pos);
    float r = 0.45f * k_;
    const std::uint64_t look = ExactKey({4.0f, c.x, c.y, k_, F(s.main), F(s.exit), F(s.upcoming)});
    if (p_.Reuse(look)) return;
    p_.BeginSprite();
    // The stop's mark is painted on the far edge of the lane, where a truck does not
    // hide it and the queue row does not crowd it. Lane paint only: a coloured mark would
    // read as a hint about a colour. The loading stop is the one that stands out, a solid
    // post in a ring; the others are plain rings.
    glm::vec2 at = c + glm::vec2(0, 2.9f * k_);
    p_.Circle(at, r, Rgba{20, 20, 24, 255});
    if (s.main) {
        p_.Circle(at, r * 0.7f, kPaint);
        p_.Ring(at, r * 1.5f, r * 1.22f, kPaint);
    } else {
        p_.Ring(at, r * 0.75f, r * 0.45f, Mix(kLaneAsphalt, kPaint, s.exit || s.upcoming ? 0.8f : 0.5f));
    }
    p_.EndSprite(look);
}

void WorldRenderer::Effect(const EffectView& fx) {
    At(fx.pos);
    glm::vec2 c = ToCanvas(fx.pos);
    double dur = fx.duration > 0 ? fx.duration : 1.0;
    float t = static_cast<float>(fx.duration > 0 ? std::clamp(fx.age / dur, 0.0, 1.0) : std::fmod(fx.age, 1.0));
    float fade = 1.0f - t;
    const std::string& k = fx.kind;
    if (Has(k, "smoke")) {
        for (unsigned i = 0; i < 5; ++i) {
            float phase = std::fmod(t + static_cast<float>(i) * 0.2f, 1.0f);
            glm::vec2 o{(Hash01(fx.seed, i) - 0.5f) * 0.6f * k_, -phase * 1.6f * k_};
            p_.Circle(c + o, (0.2f + phase * 0.45f) * k_, Rgba{200, 200, 205, static_cast<std::uint8_t>(150 * (1 - phase))});
        }
    } else if (Has(k, "confetti") || Has(k, "win")) {
        // Falls over the whole view, not just the effect's spot.
        for (unsigned i = 0; i < 90; ++i) {
            float x = Hash01(fx.seed, i) * 1080.0f;
            float speed = 0.6f + Hash01(fx.seed, i + 500) * 0.8f;
            float y = 2400.0f + 60.0f - std::fmod(t * speed * 3000.0f + Hash01(fx.seed, i + 900) * 600.0f, 2600.0f);
            float spin = t * 12.0f * speed + static_cast<float>(i);
            p_.Box({x + std::sin(spin) * 20.0f, y}, {14.0f, 7.0f}, spin, WithAlpha(BodyColor(static_cast<int>(i % kColorCount)), std::min(1.0f, fade * 3.0f)));
        }
    } else if (Has(k, "smash") || Has(k, "crash")) {
        p_.Circle(c, (0.4f + t) * k_, Rgba{255, 240, 200, static_cast<std::uint8_t>(200 * fade)});
        for (unsigned i = 0; i < 10; ++i) {
            float a = Hash01(fx.seed, i) * 2 * kPi;
            glm::vec2 o = Dir(a) * ((0.3f + 2.2f * t) * k_ * (0.6f + Hash01(fx.seed, i + 50)));
            p_.Box(c + o, glm::vec2(0.16f, 0.09f) * k_, a + t * 8, Rgba{230, 230, 230, static_cast<std::uint8_t>(255 * fade)});
        }
    } else if (Has(k, "blocked")) {
        // A no-entry sign that pops up and fades.
        float pop = std::min(1.0f, t * 6.0f);
        Rgba red{225, 40, 40, static_cast<std::uint8_t>(240 * fade)};
        p_.Circle(c + glm::vec2(0, 1.2f * k_), 0.9f * k_ * pop, red);
        p_.Rect(c + glm::vec2(-0.6f, 1.05f) * k_ * pop, c + glm::vec2(0.6f, 1.35f) * k_ * pop, Rgba{255, 255, 255, red.a});
    } else if (Has(k, "oops")) {
        Rgba red{240, 70, 50, static_cast<std::uint8_t>(230 * fade)};
        for (unsigned i = 0; i < 8; ++i) {
            glm::vec2 d = Dir(static_cast<float>(i) * kPi / 4);
            p_.Line(c + d * ((0.6f + t) * k_), c + d * ((1.0f + 1.6f * t) * k_), 0.16f * k_, red);
        }
    } else if (Has(k, "shake")) {
        float wob = std::sin(t * 40.0f) * 0.3f * k_ * fade;
        Rgba red{235, 50, 50, static_cast<std::uint8_t>(200 * fade)};
        p_.Ring(c + glm::vec2(wob, 0), 1.3f * k_, 1.1f * k_, red);
    } else if (Has(k, "wrong") || Has(k, "cross") || Has(k, "nope")) {
        float pulse = 0.8f + 0.2f * std::sin(t * 20.0f);
        Rgba red{235, 50, 50, static_cast<std::uint8_t>(230 * fade)};
        p_.Ring(c, 1.2f * k_ * pulse, 1.0f * k_ * pulse, red);
        p_.Box(c, glm::vec2(0.8f, 0.14f) * k_ * pulse, kPi / 4, red);
        p_.Box(c, glm::vec2(0.8f, 0.14f) * k_ * pulse, -kPi / 4, red);
    } else if (Has(k, "sparkle") || Has(k, "arriv") || Has(k, "come") || Has(k, "load")) {
        for (unsigned i = 0; i < 8; ++i) {
            float a = static_cast<float>(i) * kPi / 4 + Hash01(fx.seed, i) * 0.3f;
            glm::vec2 o = Dir(a) * ((0.3f + 1.4f * t) * k_);
            p_.Fan(c + o, StarPoints(c + o, 0.28f * k_ * fade + 2, 0.12f * k_ * fade + 1, 4), Rgba{255, 230, 90, static_cast<std::uint8_t>(255 * fade)});
        }
    } else if (Has(k, "truck") || Has(k, "dust")) {
        for (unsigned i = 0; i < 6; ++i) {
            float side = (i % 2 == 0) ? 1.0f : -1.0f;
            glm::vec2 o{(-1.5f - t * 1.5f - Hash01(fx.seed, i) * 1.5f) * k_, side * (1.4f + t) * k_};
            p_.Circle(c + o, (0.3f + 0.5f * t) * k_, Rgba{190, 170, 140, static_cast<std::uint8_t>(160 * fade)});
        }
    } else if (Has(k, "reveal")) {
        // Sparks flying out of the car as it shows its colour.
        for (unsigned i = 0; i < 10; ++i) {
            float a = static_cast<float>(i) * kPi / 5 + Hash01(fx.seed, i) * 0.4f;
            glm::vec2 o = Dir(a) * ((0.5f + 1.6f * t) * k_);
            p_.Fan(c + o, StarPoints(c + o, 0.3f * k_ * fade + 2, 0.12f * k_ * fade + 1, 4), Rgba{255, 255, 255, static_cast<std::uint8_t>(240 * fade)});
        }
    } else if (Has(k, "park")) {
        p_.Ring(c, (0.6f + 1.2f * t) * k_, (0.45f + 1.2f * t) * k_, Rgba{90, 230, 120, static_cast<std::uint8_t>(230 * fade)});
    } else {
        p_.Ring(c, (0.4f + 1.4f * t) * k_, (0.3f + 1.4f * t) * k_, Rgba{255, 255, 255, static_cast<std::uint8_t>(200 * fade)});
    }
}

void WorldRenderer::Booth(const BoothView& b) {
    At(b.pos);
    glm::vec2 c = ToCanvas(b.pos);
    glm::vec2 h = b.half * k_;
    glm::vec2 d = glm::normalize(b.facing);
    float angle = std::atan2(d.y, d.x);
    Shadow(b, 1.0f, kAsphalt);
    At(b.pos);
    // A kiosk: a striped roof over a body, its open mouth on the side it faces.
    Rgba wall{196, 92, 40, 255}, roof{238, 228, 210, 255}, mouth{30, 30, 34, 255};
    p_.BeginSprite();
    p_.RoundedBox(c, h, angle, 0.12f * k_, wall);
    p_.RoundedBox(c - d * (0.12f * h.x), h * glm::vec2(0.72f, 0.86f), angle, 0.1f * k_, roof);
    for (float across : {-0.5f, 0.0f, 0.5f})
        p_.Box(c - d * (0.12f * h.x) + Perp(d) * (across * h.y), {h.x * 0.72f, h.y * 0.08f}, angle, wall);
    p_.Box(c + d * (0.86f * h.x), {h.x * 0.12f, h.y * 0.62f}, angle, mouth);
    // The counter: the cars still inside, on a dark plate in the middle of the roof (a
    // hint of the roof shows through it).
    float digitH = std::min(h.x, h.y) * 0.9f;
    std::string text = std::to_string(std::max(0, b.count));
    float width = digitH * 0.62f * static_cast<float>(text.size());
    p_.RoundedRect(c - glm::vec2(width * 0.5f + digitH * 0.22f, digitH * 0.62f),
                   c + glm::vec2(width * 0.5f + digitH * 0.22f, digitH * 0.62f), digitH * 0.2f, Mix(roof, Rgba{34, 34, 40, 255}, 235.0f / 255.0f));
    Digits(c, digitH, text, b.count > 0 ? Rgba{255, 226, 90, 255} : Rgba{150, 150, 150, 255});
    p_.EndSprite();
    // An arrow out of the mouth, the way its cars come out: translucent on the ground, so
    // not a part of the booth's picture (it meets nothing else of the booth).
    glm::vec2 tip = c + d * (1.55f * h.x);
    p_.Polygon({tip, tip - d * (0.4f * h.x) + Perp(d) * (0.32f * h.y), tip - d * (0.4f * h.x) - Perp(d) * (0.32f * h.y)},
               WithAlpha(kPaint, 0.8f));
}

void WorldRenderer::Digits(glm::vec2 centre, float height, const std::string& text, Rgba ink) {
    // Seven bars per digit (a b c d e f g), so the counter needs no font.
    static const unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    float w = height * 0.5f, t = height * 0.12f, advance = height * 0.62f;
    float x0 = centre.x - advance * 0.5f * static_cast<float>(text.size() - 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        unsigned bits = kSegments[text[i] - '0'];
        glm::vec2 c{x0 + advance * static_cast<float>(i), centre.y};
        float hw = w * 0.5f, hh = height * 0.5f;
        auto across = [&](float y) { p_.Rect(c + glm::vec2(-hw, y - t * 0.5f), c + glm::vec2(hw, y + t * 0.5f), ink); };
        auto down = [&](float x, float y0, float y1) { p_.Rect(c + glm::vec2(x - t * 0.5f, y0), c + glm::vec2(x + t * 0.5f, y1), ink); };
        if (bits & 0x01) across(hh);
        if (bits & 0x02) down(hw, 0.0f, hh);
        if (bits & 0x04) down(hw, -hh, 0.0f);
        if (bits & 0x08) across(-hh);
        if (bits & 0x10) down(-hw, -hh, 0.0f);
        if (bits & 0x20) down(-hw, 0.0f, hh);
        if (bits & 0x40) across(0.0f);
    }
}

void WorldRenderer::Hand(const HandView& hand, double time) {
    At(hand.pos);
    // A pointing hand over the car, bobbing gently, and a ring pulsing round the car, so a
    // first-time player's eye finds the one car to tap. Height shows as size, as everywhere.
    float beat = static_cast<float>(std::sin(time * 5.0));
    float s = HeightScale(hand.y + 0.25f * beat);
    glm::vec2 car = ToCanvas(hand.pos);
    float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 6.0));
    p_.Ring(car, (1.35f + 0.25f * pulse) * k_, (1.15f + 0.25f * pulse) * k_, Rgba{255, 255, 255, static_cast<std::uint8_t>(120 + 100 * pulse)});
    glm::vec2 c = car + glm::vec2(0.35f * k_, (1.5f + 0.3f * beat) * k_);
    float u = 1.1f * k_ * s;
    Rgba skin{255, 214, 170, 255}, edge{120, 70, 40, 255}, cuff{70, 140, 230, 255};
    auto part = [&](glm::vec2 at, glm::vec2 half, float radius, Rgba col) {
        p_.RoundedRect(c + at * u - half * u, c + at * u + half * u, radius * u, col);
    };
    // Outline first, then the flesh over it.
    for (int pass = 0; pass < 2; ++pass) {
        float grow = pass == 0 ? 0.07f : 0.0f;
        Rgba col = pass == 0 ? edge : skin;
        part({0.0f, -0.55f}, glm::vec2(0.15f, 0.5f) + grow, 0.15f, col);  // the finger, pointing down
        part({0.18f, 0.2f}, glm::vec2(0.48f, 0.38f) + grow, 0.26f, col);  // the fist
        part({0.6f, -0.02f}, glm::vec2(0.13f, 0.22f) + grow, 0.13f, col);  // the thumb
    }
    // Knuckles, then the sleeve's cuff.
    for (float x : {0.0f, 0.24f, 0.48f}) p_.Rect(c + glm::vec2(x - 0.01f, -0.1f) * u, c + glm::vec2(x + 0.01f, 0.12f) * u, edge);
    part({0.18f, 0.72f}, glm::vec2(0.44f, 0.15f), 0.06f, cuff);
}

}  // namespace app
