#include "app/sdl/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace app {

namespace {
// Fit's default target size in the header repeats these two numbers, so they change together.
constexpr float kCanvasW = 1080.0f;
constexpr float kCanvasH = 2400.0f;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Counter-clockwise for a positive angle, because canvas y points up.
glm::vec2 Rotate(glm::vec2 v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Fit Fit::For(int w, int h) { return Within(w, h, SDL_Rect{0, 0, 0, 0}); }

Fit Fit::Within(int w, int h, const SDL_Rect& clear) {
    Fit f;
    f.targetW = std::max(1, w);
    f.targetH = std::max(1, h);
    // clear: x left, y top, w right, h bottom. Edges that would leave no room are ignored.
    const int left = std::max(0, clear.x), top = std::max(0, clear.y), right = std::max(0, clear.w), bottom = std::max(0, clear.h);
    const bool fitsX = left + right < f.targetW, fitsY = top + bottom < f.targetH;
    const float roomW = static_cast<float>(fitsX ? f.targetW - left - right : f.targetW);
    const float roomH = static_cast<float>(fitsY ? f.targetH - top - bottom : f.targetH);
    f.scale = std::min(roomW / kCanvasW, roomH / kCanvasH);
    f.offsetX = static_cast<float>(fitsX ? left : 0) + (roomW - kCanvasW * f.scale) * 0.5f;
    f.offsetY = static_cast<float>(fitsY ? top : 0) + (roomH - kCanvasH * f.scale) * 0.5f;
    return f;
}

glm::vec2 Fit::ToPixels(glm::vec2 canvas) const {
    return {offsetX + canvas.x * scale, offsetY + (kCanvasH - canvas.y) * scale};
}

glm::vec2 Fit::ToCanvas(glm::vec2 px) const {
    return {(px.x - offsetX) / scale, kCanvasH - (px.y - offsetY) / scale};
}

// Points on the edges count as inside. The painter's shift is not part of the fit and has no
// effect here.
bool Fit::InsideCanvas(glm::vec2 px) const {
    glm::vec2 c = ToCanvas(px);
    return c.x >= 0 && c.x <= kCanvasW && c.y >= 0 && c.y <= kCanvasH;
}

// Rounds each edge and takes the size from the difference; rounding offset and size separately
// could put the far edge a pixel off.
SDL_Rect Fit::Viewport() const {
    int x0 = static_cast<int>(std::lround(offsetX)), y0 = static_cast<int>(std::lround(offsetY));
    int x1 = static_cast<int>(std::lround(offsetX + kCanvasW * scale));
    int y1 = static_cast<int>(std::lround(offsetY + kCanvasH * scale));
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// A multiplication carries bits only upward, so the shift folds the high ones back down for the
// next round. The result depends on the order of the words.
std::uint64_t MixWord(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Hashes raw memory, so it suits only types without padding: unset padding bytes would make equal
// values hash differently.
std::uint64_t MixBytes(std::uint64_t h, const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = MixWord(h, w);
    }
    // Here n is the 0 to 7 bytes left over. Mixing it into the top byte tells a short tail from
    // one ending in zeros. A 4-byte Rgba skips the loop and lands here whole; a 16-byte SDL_FRect
    // is two words and an empty tail.
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return MixWord(h, tail ^ (static_cast<std::uint64_t>(n) << 56));
}

// The pixels a rectangle of target coordinates can touch, a pixel wider on every side.
SDL_Rect Cover(float x0, float y0, float x1, float y1) {
    // A span from 10.2 to 20.5 becomes 9 to 22, a width of 13. Bounds that were too small would
    // leave old pixels standing when only patches are redrawn.
    const int a = static_cast<int>(std::floor(std::min(x0, x1))) - 1, b = static_cast<int>(std::floor(std::min(y0, y1))) - 1;
    const int c = static_cast<int>(std::ceil(std::max(x0, x1))) + 1, d = static_cast<int>(std::ceil(std::max(y0, y1))) + 1;
    return {a, b, c - a, d - b};
}

// Rectangles that merely share an edge do not meet.
bool Meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The result may take in pixels that neither rectangle had, which costs extra drawing but leaves
// no gap.
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

bool Painter::Item::operator==(const Item& o) const {
    return hash == o.hash && kind == o.kind && bounds.x == o.bounds.x && bounds.y == o.bounds.y &&
           bounds.w == o.bounds.w && bounds.h == o.bounds.h;
}

void Painter::Close() {
    // A shape's triangles are summed up once it is complete: its bounds and its hash.
    if (items_.empty() || items_.back().kind != Step::Geometry || closed_) return;
    // Set so that repeated calls, from signature and then Flush for instance, do not hash the same
    // vertices again.
    closed_ = true;
    Item& item = items_.back();
    Step& step = steps_.back();
    // The open shape is the last one, so its vertices run from first to the end of the array.
    step.count = static_cast<std::uint32_t>(verts_.size()) - step.first;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    std::uint64_t h = MixWord(0x243F6A8885A308D3ull, static_cast<std::uint64_t>(step.blend));
    for (std::uint32_t i = step.first; i < step.first + step.count; ++i) {
        const SDL_Vertex& v = verts_[i];
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
        // position and colour: the texture coordinates of plain triangles are all zero
        std::uint64_t pos;
        std::memcpy(&pos, &v.position, 8);
        std::uint32_t colour;
        std::memcpy(&colour, &v.color, 4);
        h = MixWord(MixWord(h, pos), colour);
    }
    item.hash = h;
    // With no vertices the limits are still inverted, so the shape gets an empty rectangle, which
    // FlushChanged does not mark.
    item.bounds = step.count > 0 ? Cover(x0, y0, x1, y1) : SDL_Rect{0, 0, 0, 0};
}

void Painter::Push(const Step& s, const Item& item) {
    // Has to come before the pushes: Close works on the last step and item, which at this point
    // still belong to the open shape.
    Close();
    steps_.push_back(s);
    items_.push_back(item);
    // Only triangles receive data after their step is pushed; the other kinds are complete at
    // once.
    closed_ = s.kind != Step::Geometry;
}

std::uint64_t Painter::signature() {
    Close();
    std::uint64_t h = MixWord(0x13198A2E03707344ull, static_cast<std::uint64_t>(fit_.targetW) << 32 | static_cast<std::uint32_t>(fit_.targetH));
    // Order counts, so the same shapes stacked differently give another signature. The cast of y
    // to 32 bits keeps a negative value from spreading its sign into the half that holds x.
    for (const Item& i : items_) h = MixWord(MixWord(h, i.hash), static_cast<std::uint64_t>(i.bounds.x) << 32 ^ static_cast<std::uint32_t>(i.bounds.y));
    return h;
}

// Returns a copy and leaves the list in place, so the same frame can still be flushed afterwards.
std::vector<Painter::Item> Painter::TakeItems() {
    Close();
    return items_;
}

void Painter::BeginFrame(Rgba bg) {
    // The item covers the whole target, so a changed background marks everything for redrawing.
    const SDL_Rect all{0, 0, fit_.targetW, fit_.targetH};
    Push(Step{Step::Begin, SDL_BLENDMODE_NONE, bg, {}, nullptr, 0, 0},
         Item{Step::Begin, MixBytes(MixWord(1, static_cast<std::uint64_t>(fit_.targetW) << 32 | static_cast<std::uint32_t>(fit_.targetH)), &bg, sizeof bg), all});
    blend_ = SDL_BLENDMODE_BLEND;
}

void Painter::Blend(Rgba c) {
    // Opaque paint needs no blending; the software renderer then writes the pixels
    // straight in instead of going through a scratch surface for every triangle.
    blend_ = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

// Expects Blend to have been called for this shape, and its vertices to be appended before any
// other step is pushed. The hash and bounds given here are placeholders until Close fills them in.
void Painter::Geometry() {
    // One item per shape, so a frame can be compared with the last shape by shape; runs
    // of them still go to the renderer in one call when they are played.
    Push(Step{Step::Geometry, blend_, {}, {}, nullptr, static_cast<std::uint32_t>(verts_.size()), 0},
         Item{Step::Geometry, 0, {0, 0, 0, 0}});
}

// The rectangle is used as given: neither the fit nor the shift is applied to it. The key goes
// into the hash in place of the pointer, so a texture whose content changes needs a new key to be
// redrawn.
void Painter::Copy(SDL_Texture* t, const SDL_FRect& dst, Rgba tint, std::uint64_t key) {
    if (!t || tint.a == 0) return;
    std::uint64_t h = MixBytes(MixWord(3, key), &dst, sizeof dst);
    h = MixBytes(h, &tint, sizeof tint);
    Push(Step{Step::Texture, SDL_BLENDMODE_BLEND, tint, dst, t, 0, 0},
         Item{Step::Texture, h, Cover(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h)});
}

void Painter::Play(const Step& s, const std::vector<SDL_Vertex>& verts) {
    switch (s.kind) {
    case Step::Begin:
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, s.c.r, s.c.g, s.c.b, 255);
        SDL_RenderFillRect(r_, nullptr);  // within the clip: the canvas, or a part of it
        break;
    case Step::Fill:
        SDL_SetRenderDrawBlendMode(r_, s.blend);
        SDL_SetRenderDrawColor(r_, s.c.r, s.c.g, s.c.b, s.c.a);
        SDL_RenderFillRectF(r_, &s.rect);
        break;
    case Step::Geometry:
        if (s.count == 0) break;
        SDL_SetRenderDrawBlendMode(r_, s.blend);
        SDL_RenderGeometry(r_, nullptr, verts.data() + s.first, static_cast<int>(s.count), nullptr, 0);
        break;
    case Step::Texture:
        SDL_SetTextureColorMod(s.texture, s.c.r, s.c.g, s.c.b);
        SDL_SetTextureAlphaMod(s.texture, s.c.a);
        SDL_RenderCopyF(r_, s.texture, nullptr, &s.rect);
        break;
    case Step::Sprite: PlaySprite(s); break;
    }
}

// Plays the steps whose items meet `area` (all when null), with neighbouring shapes of
// the same blending sent in one call.
void Painter::PlayWithin(const SDL_Rect* area) {
    PlaySteps(steps_.data(), steps_.size(), area, items_.data(), SDL_Point{0, 0});
}

namespace {
bool Contains(const SDL_FRect& outer, const SDL_Rect& r) {
    return outer.x <= static_cast<float>(r.x) && outer.y <= static_cast<float>(r.y) &&
           outer.x + outer.w >= static_cast<float>(r.x + r.w) && outer.y + outer.h >= static_cast<float>(r.y + r.h);
}
}  // namespace

void Painter::PlaySteps(const Step* steps, std::size_t n, const SDL_Rect* area, const Item* items, SDL_Point offset) {
    std::vector<SDL_Vertex>& run = scratch_;
    run.clear();
    SDL_BlendMode runBlend = SDL_BLENDMODE_NONE;
    const float dx = static_cast<float>(offset.x), dy = static_cast<float>(offset.y);
    auto send = [&] {
        if (run.empty()) return;
        Play(Step{Step::Geometry, runBlend, {}, {}, nullptr, 0, static_cast<std::uint32_t>(run.size())}, run);
        run.clear();
    };
    const SDL_Rect vp = fit_.Viewport();
    for (std::size_t i = 0; i < n; ++i) {
        const Step& s = steps[i];
        if (area && items && s.kind != Step::Begin && !Meets(items[i].bounds, *area)) continue;
        if (s.kind == Step::Geometry) {
            if (s.count == 0) continue;
            if (!run.empty() && runBlend != s.blend) send();
            runBlend = s.blend;
            const std::size_t at = run.size();
            run.insert(run.end(), verts_.begin() + s.first, verts_.begin() + s.first + s.count);
            if (dx != 0.0f || dy != 0.0f)
                for (std::size_t v = at; v < run.size(); ++v) {
                    run[v].position.x -= dx;
                    run[v].position.y -= dy;
                }
            continue;
        }
        send();
        if (s.kind == Step::Begin && i + 1 < n) {
            // A picture that covers all the canvas with opaque paint leaves nothing of the
            // clearing to show.
            const Step& next = steps[i + 1];
            if (next.kind == Step::Sprite && next.opaque && Contains(next.rect, area ? *area : vp))
                continue;
        }
        if (s.kind == Step::Sprite) {
            PlaySprite(s);
        } else if (s.kind == Step::Fill && (dx != 0.0f || dy != 0.0f)) {
            // The renderer cuts a rectangle to whole pixels by dropping the fractions of its
            // corner and its size, towards zero: moved into a picture, a corner left of the
            // picture would be cut the other way. Cut where the frame would, then move.
            const SDL_Rect r{static_cast<int>(s.rect.x) - offset.x, static_cast<int>(s.rect.y) - offset.y,
                             static_cast<int>(s.rect.w), static_cast<int>(s.rect.h)};
            SDL_SetRenderDrawBlendMode(r_, s.blend);
            SDL_SetRenderDrawColor(r_, s.c.r, s.c.g, s.c.b, s.c.a);
            SDL_RenderFillRect(r_, &r);
        } else {
            Play(s, verts_);
        }
    }
    send();
}

void Painter::BeginSprite(std::uint64_t movingKey, glm::vec2 anchor) {
    if (!sprites_) return;
    if (spriteDepth_++ > 0) return;
    Close();
    spriteFrom_ = steps_.size();
    movingKey_ = movingKey;
    anchor_ = fit_.ToPixels(anchor + shift_);
}

bool Painter::Cacheable(std::size_t from) const {
    // Opaque paint only: blended into a picture and the picture blended again, translucent
    // paint comes out a shade off what it gives drawn straight onto the screen.
    for (std::size_t i = from; i < steps_.size(); ++i) {
        const Step& s = steps_[i];
        if ((s.kind != Step::Fill && s.kind != Step::Geometry) || s.blend != SDL_BLENDMODE_NONE) return false;
    }
    return true;
}

std::uint64_t Painter::LookOnTarget(std::uint64_t look) const {
    // Where the canvas lies on the target, and the shake: the same look elsewhere is
    // another picture.
    std::uint64_t shift, offset;
    std::memcpy(&shift, &shift_, sizeof shift);
    const glm::vec2 o{fit_.offsetX, fit_.offsetY};
    std::memcpy(&offset, &o, sizeof offset);
    std::uint32_t scale;
    std::memcpy(&scale, &fit_.scale, sizeof scale);
    return MixWord(MixWord(MixWord(MixWord(MixWord(look, static_cast<std::uint64_t>(fit_.targetW) << 32 | static_cast<std::uint32_t>(fit_.targetH)), shift), offset), scale),
                   0x6A09E667F3BCC908ull);
}

bool Painter::Reuse(std::uint64_t look) {
    if (!sprites_ || look == 0 || spriteDepth_ > 0) return false;
    const SpriteCache::Look* l = sprites_->Recall(LookOnTarget(look));
    if (!l) return false;
    Close();
    Step sprite{Step::Sprite, SDL_BLENDMODE_BLEND, {}, SDL_FRect{static_cast<float>(l->at.x), static_cast<float>(l->at.y), static_cast<float>(l->at.w), static_cast<float>(l->at.h)},
                nullptr, static_cast<std::uint32_t>(inner_.size()), 0};
    sprite.key = l->key;
    sprite.use = SpriteCache::Use::Ready;
    sprite.opaque = l->opaque;
    Push(sprite, Item{Step::Sprite, MixWord(l->key, static_cast<std::uint64_t>(l->at.x) << 32 | static_cast<std::uint32_t>(l->at.y)), l->at});
    return true;
}

void Painter::EndSprite(std::uint64_t look) {
    if (!sprites_ || spriteDepth_ == 0) return;
    if (--spriteDepth_ > 0) return;
    Close();
    const std::size_t from = spriteFrom_, n = steps_.size() - from;
    if (n == 0 || !Cacheable(from)) return;  // drawn as it stands
    SDL_Rect bounds{0, 0, 0, 0};
    for (std::size_t i = from; i < steps_.size(); ++i) {
        const SDL_Rect& b = items_[i].bounds;
        if (b.w <= 0 || b.h <= 0) continue;
        bounds = bounds.w > 0 ? Union(bounds, b) : b;
    }
    const SDL_Rect vp = fit_.Viewport();
    if (movingKey_ != 0) {
        // On the move, a thing is drawn with its place at the middle of the pixel it falls
        // in, however it is drawn (as it stands, or its picture made now or before): the
        // picture is the same whatever the cache holds, and half a pixel off at most.
        const glm::vec2 snapped = glm::floor(anchor_) + glm::vec2(0.5f);
        const glm::vec2 move = snapped - anchor_;
        anchor_ = snapped;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (std::size_t i = from; i < steps_.size(); ++i) {
            Step& st = steps_[i];
            if (st.kind == Step::Fill) {
                st.rect.x += move.x;
                st.rect.y += move.y;
                x0 = std::min(x0, st.rect.x), y0 = std::min(y0, st.rect.y);
                x1 = std::max(x1, st.rect.x + st.rect.w), y1 = std::max(y1, st.rect.y + st.rect.h);
                continue;
            }
            for (std::uint32_t v = st.first; v < st.first + st.count; ++v) {
                SDL_FPoint& q = verts_[v].position;
                q.x += move.x;
                q.y += move.y;
                x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
            }
        }
        bounds = Cover(x0, y0, x1, y1);
        // The whole of it, wherever it goes next, unless it is huge.
        if (static_cast<long>(bounds.w) * bounds.h > static_cast<long>(vp.w) * vp.h) return;
        std::uint32_t scale;
        std::memcpy(&scale, &fit_.scale, sizeof scale);
        const std::uint64_t key = MixWord(MixWord(MixWord(movingKey_, 0x0A3F1C5D9E7B2468ull), static_cast<std::uint64_t>(fit_.targetW) << 32 | static_cast<std::uint32_t>(fit_.targetH)), scale);
        Step sprite{Step::Sprite, SDL_BLENDMODE_BLEND, {}, SDL_FRect{static_cast<float>(bounds.x), static_cast<float>(bounds.y), static_cast<float>(bounds.w), static_cast<float>(bounds.h)},
                    nullptr, static_cast<std::uint32_t>(inner_.size()), static_cast<std::uint32_t>(n)};
        sprite.key = key;
        sprite.use = sprites_->Want(key);
        sprite.anchor = SDL_FPoint{anchor_.x - sprite.rect.x, anchor_.y - sprite.rect.y};
        SDL_FPoint made{0.0f, 0.0f};
        SDL_Texture* t = sprite.use == SpriteCache::Use::Ready ? sprites_->Find(key, &made) : nullptr;
        if (t) {
            int w = 0, h = 0;
            SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
            sprite.rect = SDL_FRect{std::round(anchor_.x - made.x), std::round(anchor_.y - made.y), static_cast<float>(w), static_cast<float>(h)};
        }
        const SDL_Rect at{static_cast<int>(sprite.rect.x), static_cast<int>(sprite.rect.y), static_cast<int>(sprite.rect.w), static_cast<int>(sprite.rect.h)};
        inner_.insert(inner_.end(), steps_.begin() + static_cast<std::ptrdiff_t>(from), steps_.end());
        steps_.resize(from);
        items_.resize(from);
        Push(sprite, Item{Step::Sprite, MixWord(key, static_cast<std::uint64_t>(at.x) << 32 | static_cast<std::uint32_t>(at.y)), Cover(sprite.rect.x, sprite.rect.y, sprite.rect.x + sprite.rect.w, sprite.rect.y + sprite.rect.h)});
        return;
    }
    SDL_Rect at, seen;
    if (!SDL_IntersectRect(&bounds, &vp, &seen)) {
        // Wholly off the canvas (a truck waiting beyond its edge): nothing of it shows.
        steps_.resize(from);
        items_.resize(from);
        return;
    }
    // Cut to the target, not to the canvas: a shape reaching past the target's left or
    // top edge keeps the very coordinates it has on the target (whose fractions the
    // renderer drops towards zero, the other way for a negative one), so its edges fall
    // on the same pixels in the picture as in a frame.
    const SDL_Rect target{0, 0, fit_.targetW, fit_.targetH};
    SDL_IntersectRect(&bounds, &target, &at);
    // The key: the shapes as seen from the picture's corner, and the picture's size.
    const float ox = static_cast<float>(at.x), oy = static_cast<float>(at.y);
    std::uint64_t h = MixWord(0x452821E638D01377ull, static_cast<std::uint64_t>(at.w) << 32 | static_cast<std::uint32_t>(at.h));
    for (std::size_t i = from; i < steps_.size(); ++i) {
        const Step& s = steps_[i];
        h = MixWord(h, static_cast<std::uint64_t>(s.kind) | static_cast<std::uint64_t>(s.blend) << 8);
        if (s.kind == Step::Fill) {
            const SDL_FRect r{s.rect.x - ox, s.rect.y - oy, s.rect.w, s.rect.h};
            h = MixBytes(MixBytes(h, &r, sizeof r), &s.c, sizeof s.c);
            continue;
        }
        for (std::uint32_t v = s.first; v < s.first + s.count; ++v) {
            const SDL_FPoint p{verts_[v].position.x - ox, verts_[v].position.y - oy};
            std::uint64_t pos;
            std::memcpy(&pos, &p, 8);
            std::uint32_t colour;
            std::memcpy(&colour, &verts_[v].color, 4);
            h = MixWord(MixWord(h, pos), colour);
        }
    }
    const Step& first = steps_[from];
    // Covered all over where it can show: the bars beside the canvas are clipped away.
    const bool opaque = first.kind == Step::Fill && first.blend == SDL_BLENDMODE_NONE && Contains(first.rect, seen);
    Step sprite{Step::Sprite, SDL_BLENDMODE_BLEND, {}, SDL_FRect{ox, oy, static_cast<float>(at.w), static_cast<float>(at.h)},
                nullptr, static_cast<std::uint32_t>(inner_.size()), static_cast<std::uint32_t>(n)};
    sprite.key = h;
    sprite.use = sprites_->Want(h);
    sprite.opaque = opaque;
    if (look != 0) sprites_->Remember(LookOnTarget(look), SpriteCache::Look{h, at, opaque});
    inner_.insert(inner_.end(), steps_.begin() + static_cast<std::ptrdiff_t>(from), steps_.end());
    steps_.resize(from);
    items_.resize(from);
    Push(sprite, Item{Step::Sprite, MixWord(h, static_cast<std::uint64_t>(at.x) << 32 | static_cast<std::uint32_t>(at.y)), at});
}

void Painter::PlaySprite(const Step& s) {
    const Step* inner = inner_.data() + s.first;
    SDL_Texture* t = s.use == SpriteCache::Use::Ready ? sprites_->Find(s.key) : nullptr;
    const SDL_Rect dst{static_cast<int>(s.rect.x), static_cast<int>(s.rect.y), static_cast<int>(s.rect.w), static_cast<int>(s.rect.h)};
    if (!t && s.use == SpriteCache::Use::Build) {
        SDL_Texture* before = SDL_GetRenderTarget(r_);
        const bool clipped = SDL_RenderIsClipEnabled(r_) == SDL_TRUE;
        SDL_Rect clip{0, 0, 0, 0};
        SDL_RenderGetClipRect(r_, &clip);
        t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, dst.w, dst.h);
        if (t && SDL_SetRenderTarget(r_, t) == 0) {
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
            SDL_RenderClear(r_);
            // The caller's run of vertices (scratch_) was sent before this step: free to use.
            PlaySteps(inner, s.count, nullptr, nullptr, SDL_Point{dst.x, dst.y});
            sprites_->Put(s.key, t, s.anchor);
            if (surface_) KeepPixels(s.key, dst.w, dst.h, s.opaque);
            SDL_SetRenderTarget(r_, before);
            SDL_RenderSetClipRect(r_, clipped ? &clip : nullptr);
        } else if (t) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    if (!t) {
        // Seen once so far (or no picture could be made): the shapes themselves.
        PlaySteps(inner, s.count, nullptr, nullptr, SDL_Point{0, 0});
        return;
    }
    if (CopyStraight(s.key, dst)) return;
    SDL_SetTextureBlendMode(t, s.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r_, t, nullptr, &dst);
}

void Painter::KeepPixels(std::uint64_t key, int w, int h, bool opaque) {
    SDL_Surface* px = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!px) return;
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px->pixels, px->pitch) != 0) {
        SDL_FreeSurface(px);
        return;
    }
    if (opaque) {
        SDL_SetSurfaceBlendMode(px, SDL_BLENDMODE_NONE);
    } else {
        SDL_SetSurfaceBlendMode(px, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceRLE(px, 1);
    }
    sprites_->PutPixels(key, px);
}

bool Painter::CopyStraight(std::uint64_t key, const SDL_Rect& dst) {
    if (!surface_ || SDL_GetRenderTarget(r_) != nullptr) return false;
    SDL_Surface* px = sprites_->FindPixels(key);
    if (!px) return false;
    // What the renderer holds back is drawn first: it lies under the picture.
    SDL_RenderFlush(r_);
    SDL_Rect clip{0, 0, surface_->w, surface_->h};
    if (SDL_RenderIsClipEnabled(r_) == SDL_TRUE) SDL_RenderGetClipRect(r_, &clip);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(px, &mode);
    if (mode == SDL_BLENDMODE_NONE && surface_->format->format == px->format->format && !SDL_MUSTLOCK(surface_)) {
        // A solid picture, row by row: plain copies that leave the rows in the cache for
        // whatever is drawn over them next (the library's own copy bypasses it).
        SDL_Rect at;
        const SDL_Rect whole{0, 0, surface_->w, surface_->h};
        SDL_Rect inside;
        if (!SDL_IntersectRect(&clip, &whole, &inside) || !SDL_IntersectRect(&dst, &inside, &at)) return true;
        const auto* from = static_cast<const std::uint8_t*>(px->pixels) + (at.y - dst.y) * px->pitch + (at.x - dst.x) * 4;
        auto* to = static_cast<std::uint8_t*>(surface_->pixels) + at.y * surface_->pitch + at.x * 4;
        const std::size_t row = static_cast<std::size_t>(at.w) * 4;
        for (int y = 0; y < at.h; ++y, from += px->pitch, to += surface_->pitch) std::memcpy(to, from, row);
        return true;
    }
    SDL_SetClipRect(surface_, &clip);
    SDL_Rect at = dst;
    const int failed = SDL_BlitSurface(px, nullptr, surface_, &at);
    SDL_SetClipRect(surface_, nullptr);
    return failed == 0;
}

void Painter::Flush() {
    if (steps_.empty()) return;
    Close();
    const SDL_Rect vp = fit_.Viewport();
    // Without a background step, as after a Flush in mid-frame, the bars are left alone and the
    // renderer's current clip stays in force.
    if (steps_.front().kind == Step::Begin) {
        // Only the bars are cleared: every pixel is written once, which the software
        // renderer notices.
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        // Left, right, top, bottom; the last two span only the canvas width, so no bars overlap. A
        // 1000 x 1000 target has a viewport of {275, 0, 450, 1000}: two side bars 275 wide, and
        // two of no height that are skipped.
        const SDL_Rect bars[4] = {{0, 0, vp.x, fit_.targetH},
                                  {vp.x + vp.w, 0, fit_.targetW - vp.x - vp.w, fit_.targetH},
                                  {vp.x, 0, vp.w, vp.y},
                                  {vp.x, vp.y + vp.h, vp.w, fit_.targetH - vp.y - vp.h}};
        for (const SDL_Rect& b : bars)
            if (b.w > 0 && b.h > 0) SDL_RenderFillRect(r_, &b);
        // Set before the steps play, since the background step fills whatever the clip allows.
        SDL_RenderSetClipRect(r_, &vp);
    }
    PlayWithin(nullptr);
    Discard();
}

int Painter::FlushChanged(const std::vector<Item>& shown) {
    Close();
    const std::vector<Item>& now = items_;
    std::vector<SDL_Rect> dirty;
    auto mark = [&](const Item& i) {
        if (i.bounds.w > 0 && i.bounds.h > 0) dirty.push_back(i.bounds);
    };
    if (now.size() == shown.size()) {
        for (std::size_t i = 0; i < now.size(); ++i)
            if (!(now[i] == shown[i])) {
                mark(now[i]);
                mark(shown[i]);
            }
    } else {
        // Shapes came or went: what lies between the common beginning and end is new.
        std::size_t head = 0;
        while (head < now.size() && head < shown.size() && now[head] == shown[head]) ++head;
        std::size_t tail = 0;
        while (tail < now.size() - head && tail < shown.size() - head &&
               now[now.size() - 1 - tail] == shown[shown.size() - 1 - tail])
            ++tail;
        for (std::size_t i = head; i < now.size() - tail; ++i) mark(now[i]);
        for (std::size_t i = head; i < shown.size() - tail; ++i) mark(shown[i]);
    }
    // Overlapping patches become one; a scatter of many becomes their bounds.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < dirty.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < dirty.size(); ++j)
                if (Meets(dirty[i], dirty[j])) {
                    dirty[i] = Union(dirty[i], dirty[j]);
                    dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    if (dirty.size() > 64) {
        SDL_Rect all = dirty.front();
        for (const SDL_Rect& d : dirty) all = Union(all, d);
        dirty.assign(1, all);
    }
    const SDL_Rect vp = fit_.Viewport();
    int patches = 0;
    for (const SDL_Rect& d : dirty) {
        SDL_Rect clip;
        if (!SDL_IntersectRect(&d, &vp, &clip)) continue;
        SDL_RenderSetClipRect(r_, &clip);
        PlayWithin(&clip);
        ++patches;
    }
    Discard();
    return patches;
}

void Painter::Discard() {
    Close();
    steps_.clear();
    items_.clear();
    verts_.clear();
    inner_.clear();
    closed_ = true;
    spriteDepth_ = 0;
}

SDL_Vertex Painter::V(glm::vec2 canvas, Rgba c) const {
    // The shift is added before scaling, so it is in canvas units and a positive y moves the
    // picture up.
    glm::vec2 p = fit_.ToPixels(canvas + shift_);
    return SDL_Vertex{SDL_FPoint{p.x, p.y}, SDL_Color{c.r, c.g, c.b, c.a}, SDL_FPoint{0, 0}};
}

int Painter::SegmentsFor(float radius) const {
    float px = radius * fit_.scale;
    // A radius of 50 at scale 0.5 is 25 pixels and gives 20 + 8 = 28 segments; the cap of 64 is
    // reached at about 70 pixels.
    return std::clamp(static_cast<int>(px * 0.8f) + 8, 8, 64);
}

void Painter::Triangles(const std::vector<glm::vec2>& pts, Rgba c) {
    if (c.a == 0 || pts.size() < 3) return;
    Blend(c);
    Geometry();
    // Drops an incomplete last triangle: 8 points are cut to 6.
    std::size_t n = pts.size() / 3 * 3;
    for (std::size_t i = 0; i < n; ++i) verts_.push_back(V(pts[i], c));
}

void Painter::Fan(glm::vec2 centre, const std::vector<glm::vec2>& outline, Rgba c) {
    if (c.a == 0 || outline.size() < 2) return;
    Blend(c);
    Geometry();
    SDL_Vertex mid = V(centre, c);
    SDL_Vertex first = V(outline[0], c), prev = first;
    // Runs one step past the last point to join it to the first, so n points make n triangles.
    for (std::size_t i = 1; i <= outline.size(); ++i) {
        SDL_Vertex next = i < outline.size() ? V(outline[i], c) : first;
        verts_.push_back(mid);
        verts_.push_back(prev);
        verts_.push_back(next);
        prev = next;
    }
}

void Painter::Convex(const std::vector<glm::vec2>& outline, Rgba c) {
    if (c.a == 0 || outline.size() < 3) return;
    Blend(c);
    Geometry();
    // The software renderer visits every pixel of a triangle's bounding box: a fan from
    // the centre of a disc makes long thin slices whose boxes add up to several discs.
    // Cut from the top down instead, between the left and the right side, each triangle
    // is one band of rows and its box hardly larger than itself.
    std::vector<SDL_Vertex>& p = ring_;
    p.clear();
    for (glm::vec2 q : outline) p.push_back(V(q, c));
    const std::size_t n = p.size();
    std::size_t top = 0, bottom = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (p[i].position.y < p[top].position.y) top = i;
        if (p[i].position.y > p[bottom].position.y) bottom = i;
    }
    std::size_t a = top, b = top;  // one side walks forwards, the other backwards
    while (a != bottom || b != bottom) {
        const std::size_t na = (a + 1) % n, nb = (b + n - 1) % n;
        const bool stepA = b == bottom || (a != bottom && p[na].position.y <= p[nb].position.y);
        const std::size_t next = stepA ? na : nb;
        if (next == (stepA ? b : a)) break;  // the sides met
        verts_.push_back(p[a]);
        verts_.push_back(p[b]);
        verts_.push_back(p[next]);
        (stepA ? a : b) = next;
    }
}

void Painter::Polygon(const std::vector<glm::vec2>& convex, Rgba c) {
    if (convex.size() < 3 || c.a == 0) return;
    if (convex.size() <= 6) {
        // Few corners: a fan from the first corner takes two triangles fewer than one
        // from the centre, and boxes are most of what is drawn.
        Blend(c);
        Geometry();
        SDL_Vertex first = V(convex[0], c), prev = V(convex[1], c);
        for (std::size_t i = 2; i < convex.size(); ++i) {
            SDL_Vertex next = V(convex[i], c);
            verts_.push_back(first);
            verts_.push_back(prev);
            verts_.push_back(next);
            prev = next;
        }
        return;
    }
    Convex(convex, c);
}

void Painter::Rect(glm::vec2 mn, glm::vec2 mx, Rgba c) {
    if (c.a == 0) return;
    // Upright rectangles are filled directly: the software renderer fills them many
    // times faster than two triangles, and the lot, the lane and panels are large.
    glm::vec2 a = fit_.ToPixels(glm::min(mn, mx) + shift_), b = fit_.ToPixels(glm::max(mn, mx) + shift_);
    // Both edges on whole pixels: the renderer cuts a fractional origin and width apart,
    // which left a pixel column open between rectangles that meet (a seam down a popup or
    // a button made of pieces) and at the right of a shade over the whole canvas.
    const float x0 = std::round(a.x), x1 = std::round(b.x), y0 = std::round(b.y), y1 = std::round(a.y);
    SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    Blend(c);
    std::uint64_t h = MixBytes(MixWord(2, static_cast<std::uint64_t>(blend_)), &r, sizeof r);
    h = MixBytes(h, &c, sizeof c);
    Push(Step{Step::Fill, blend_, c, r, nullptr, 0, 0}, Item{Step::Fill, h, Cover(r.x, r.y, r.x + r.w, r.y + r.h)});
}

void Painter::RoundedRect(glm::vec2 mn, glm::vec2 mx, float radius, Rgba c) {
    glm::vec2 lo = glm::min(mn, mx), hi = glm::max(mn, mx);
    // More than half the shorter side would make the corner arcs cross.
    radius = std::clamp(radius, 0.0f, std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f);
    if (c.a == 0) return;
    if (radius <= 0.5f) return Rect(lo, hi, c);
    if (c.a < 255) {
        // Overlapping pieces would blend twice where they meet: one fan instead.
        return RoundedBox((lo + hi) * 0.5f, (hi - lo) * 0.5f, 0.0f, radius, c);
    }
    // Opaque: three rectangles and four quarter discs.
    Rect({lo.x + radius, lo.y}, {hi.x - radius, hi.y}, c);
    // A 100 x 60 panel with radius 20 has a middle piece of 60 x 60, two side strips of 20 x 20
    // and a disc at each corner.
    Rect({lo.x, lo.y + radius}, {lo.x + radius, hi.y - radius}, c);
    Rect({hi.x - radius, lo.y + radius}, {hi.x, hi.y - radius}, c);
    for (glm::vec2 k : {glm::vec2{lo.x + radius, lo.y + radius}, glm::vec2{hi.x - radius, lo.y + radius},
                        glm::vec2{lo.x + radius, hi.y - radius}, glm::vec2{hi.x - radius, hi.y - radius}})
        Circle(k, radius, c);
}

void Painter::RoundedBox(glm::vec2 centre, glm::vec2 half, float angle, float radius, Rgba c) {
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    if (radius <= 0.5f) return Box(centre, half, angle, c);
    std::vector<glm::vec2> pts;
    int per = std::max(2, SegmentsFor(radius) / 4);
    const glm::vec2 corners[4] = {{half.x - radius, half.y - radius},
                                  {-half.x + radius, half.y - radius},
                                  {-half.x + radius, -half.y + radius},
                                  {half.x - radius, -half.y + radius}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= per; ++i) {
            float a = (static_cast<float>(k) + static_cast<float>(i) / static_cast<float>(per)) * kTau / 4.0f;
            pts.push_back(centre + Rotate(corners[k] + glm::vec2(std::cos(a), std::sin(a)) * radius, angle));
        }
    Convex(pts, c);
}

void Painter::Circle(glm::vec2 centre, float radius, Rgba c) {
    if (radius <= 0) return;
    Convex(CirclePoints(centre, radius, SegmentsFor(radius)), c);
}

void Painter::Ring(glm::vec2 centre, float outer, float inner, Rgba c) {
    if (c.a == 0 || outer <= 0) return;
    int n = SegmentsFor(outer);
    std::vector<glm::vec2> tris;
    for (int i = 0; i < n; ++i) {
        float a0 = kTau * static_cast<float>(i) / static_cast<float>(n);
        float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(n);
        glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        glm::vec2 o0 = centre + d0 * outer, o1 = centre + d1 * outer;
        glm::vec2 i0 = centre + d0 * inner, i1 = centre + d1 * inner;
        // Two triangles for each slice between the circles. They share edges without overlapping,
        // so a translucent ring blends evenly.
        tris.insert(tris.end(), {o0, o1, i1, o0, i1, i0});
    }
    Triangles(tris, c);
}

void Painter::Line(glm::vec2 a, glm::vec2 b, float width, Rgba c) {
    glm::vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Two equal points give no direction to turn the box to, so nothing is drawn.
    if (len <= 0.0f) return;
    // From (0, 0) to (30, 40) the length is 50, the centre (15, 20) and the half length 25. The
    // ends are cut flat at a and b.
    Box((a + b) * 0.5f, {len * 0.5f, width * 0.5f}, std::atan2(d.y, d.x), c);
}

void Painter::Box(glm::vec2 centre, glm::vec2 half, float angle, Rgba c) {
    Polygon(BoxPoints(centre, half, angle), c);
}

void Painter::Outline(const std::vector<glm::vec2>& closed, float width, Rgba c) {
    for (std::size_t i = 0; i < closed.size(); ++i) {
        // The modulo joins the last point back to the first; the disc at each point fills the
        // notch between two flat line ends.
        glm::vec2 a = closed[i], b = closed[(i + 1) % closed.size()];
        Line(a, b, width, c);
        Circle(a, width * 0.5f, c);
    }
}

// The first point is not repeated at the end, since Fan closes the outline itself.
std::vector<glm::vec2> CirclePoints(glm::vec2 c, float r, int segments) {
    std::vector<glm::vec2> pts;
    pts.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
        pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
    return pts;
}

std::vector<glm::vec2> StarPoints(glm::vec2 c, float outer, float inner, int points, float rotation) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The quarter turn puts the first tip straight up when rotation is 0. Five points make ten
        // corners 36 degrees apart, alternating outer and inner; the outline is not convex, so it
        // needs Fan rather than Polygon.
        float a = rotation + std::numbers::pi_v<float> / 2.0f + kTau * static_cast<float>(i) / static_cast<float>(points * 2);
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
    return pts;
}

std::vector<glm::vec2> HeartPoints(glm::vec2 c, float size, int segments) {
    // The classic parametric heart, whose extent is about 34 x 30 units before scaling.
    std::vector<glm::vec2> pts;
    float k = size / 17.0f;
    for (int i = 0; i < segments; ++i) {
        float t = kTau * static_cast<float>(i) / static_cast<float>(segments);
        float s = std::sin(t);
        float x = 16.0f * s * s * s;
        float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        // The curve runs from -17 at the tip to about 11.9 at the lobes; adding 2.5 makes that
        // -14.5 to 14.4, so c sits midway in height.
        pts.push_back(c + glm::vec2(x, y + 2.5f) * k);
    }
    return pts;
}

std::vector<glm::vec2> BoxPoints(glm::vec2 centre, glm::vec2 half, float angle) {
    // Counter-clockwise from the upper right corner before turning; Polygon relies on the corners
    // following the outline.
    return {centre + Rotate({half.x, half.y}, angle), centre + Rotate({-half.x, half.y}, angle),
            centre + Rotate({-half.x, -half.y}, angle), centre + Rotate({half.x, -half.y}, angle)};
}

}  // namespace app
