/*
 * Paints the user interface from plain shapes and text, element by element in draw order, so later
 * ones lie on top. Draw calls Element, which works out the pressed and greyed looks, leaves
 * greyed_ and turn_ for the calls below it, and passes pictures to Sprite and words to Label.
 * Sprite reuses a kept picture when the painter has one, and otherwise has Shapes draw it from its
 * name. Canvas y grows upwards, so r.y is the bottom edge of a rectangle.
 */
#include "app/sdl/UiRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

#include "app/sdl/Palette.h"
#include "engine/Engine.h"
#include "engine/Ui.h"

namespace app {

namespace {

// The alpha comes from the argument and c.a is not read. Adding 0.5 rounds to the nearest step:
// 0.5 gives 127.5 + 0.5 = 128.
Rgba ToRgba(const eng::Color& c, float alpha) {
    auto u = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {u(c.r), u(c.g), u(c.b), u(alpha)};
}

Rgba Tint(Rgba base, Rgba tint) {
    // A factor of 255 leaves the other value as it was, and 200 by 128 gives 25727 / 255 = 100.
    auto m = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
    return {m(base.r, tint.r), m(base.g, tint.g), m(base.b, tint.b), m(base.a, tint.a)};
}

std::string Lower(std::string s) {
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

bool Has(const std::string& low, const char* w) { return low.find(w) != std::string::npos; }

}  // namespace

void UiRenderer::Draw(eng::Engine& e) {
    std::int64_t frame = e.time().frameCount;
    glm::vec2 keep = p_.shift();
    // The interface is drawn with no shift, and the painter gets its old one back at the end for
    // whatever is drawn next.
    p_.setShift({0, 0});
    for (eng::GameObject* g : e.ui().DrawOrder())
        if (g->activeInHierarchy()) Element(g, frame);
    p_.setShift(keep);
}

void UiRenderer::Element(eng::GameObject* g, std::int64_t frame) {
    auto* rt = g->GetComponent<eng::RectTransform>();
    if (!rt) return;
    eng::Rect r = rt->CanvasRect();
    auto* own = g->GetComponent<eng::Button>();
    auto* button = own;
    // An icon on a button looks the way its button does.
    if (!button)
        if (eng::GameObject* p = g->parentObject(); p && !g->GetComponent<eng::Text>()) button = p->GetComponent<eng::Button>();
    // The press shows for kPressedFrames frames, counting the one it happened in; a press stamped
    // later than the current frame does not show. KeyOf has to be given the same number, or its
    // sum would not change at the moment the look does.
    bool pressed = button && frame - button->lastPressedFrame >= 0 && frame - button->lastPressedFrame < kPressedFrames;
    bool disabled = button && !button->CanPress();
    if (pressed) {
        // Pressed: the face sinks a little and shrinks towards its centre.
        r.x += r.w * 0.03f;
        // Moving in by 3% and keeping 94% of the size holds the centre; the extra 4 units lower
        // it. A face 100 high at y 0 becomes 94 high at y -1, so its centre drops from 50 to 46.
        r.y += r.h * 0.03f - 4.0f;
        r.w *= 0.94f;
        r.h *= 0.94f;
    }
    auto look = [&](Rgba c) {
        // The black carries the colour's own alpha, so that darkening brings in no other
        // transparency.
        if (pressed) c = Mix(c, Rgba{0, 0, 0, c.a}, 0.22f);
        return c;
    };
    // Both members are read further down, in Sprite and Shapes, so they have to be set before the
    // first picture of the element is drawn.
    greyed_ = disabled;
    turn_ = glm::radians(g->transform.localEulerAngles().z);

    auto* img = g->GetComponent<eng::Image>();
    if (own) {
        // A button's own picture is its face; the icon on it is a child's picture, or,
        // without one, its own picture drawn smaller on the face.
        Rgba tint = look(img && img->enabled() ? ToRgba(img->color, img->EffectiveAlpha()) : Rgba{255, 255, 255, 255});
        // The face goes by a fixed name and is drawn whole; the image's own sprite name and fill
        // are kept for the icon. A button whose image is missing or disabled still gets a face,
        // tinted white.
        Sprite("button", r, tint, 1.0f);
        // A child counts by having an Image and being active itself, even if that Image is
        // disabled.
        bool childIcon = false;
        for (eng::Transform* c : g->transform.children())
            if (c->gameObject()->activeSelf() && c->gameObject()->GetComponent<eng::Image>()) childIcon = true;
        if (img && img->enabled() && !childIcon && !img->sprite.empty()) {
            // A margin of 15% on either side leaves the middle 70%: on a face of 200 x 100 the
            // icon's box is 140 x 70.
            eng::Rect inner{r.x + r.w * 0.15f, r.y + r.h * 0.15f, r.w * 0.7f, r.h * 0.7f};
            Sprite(img->sprite, inner, tint, img->fillAmount);
        }
    } else if (img && img->enabled()) {
        // The tint does not pass through look, so an icon on a pressed button moves and shrinks
        // with it but is not darkened.
        Rgba tint = ToRgba(img->color, img->EffectiveAlpha());
        Sprite(img->sprite, r, tint, img->fillAmount);
    }

    if (auto* s = g->GetComponent<eng::Slider>(); s && s->enabled()) {
        float t = std::clamp(s->normalizedValue(), 0.0f, 1.0f);
        // The bar is 30% of the height but at least 6 units thick. At height 60 it is 18 thick,
        // and the knob's radius is the larger of 18 and 27.
        float cy = r.y + r.h * 0.5f, th = std::max(6.0f, r.h * 0.3f);
        p_.RoundedRect({r.x, cy - th / 2}, {r.x + r.w, cy + th / 2}, th / 2, Rgba{40, 40, 48, 200});
        p_.RoundedRect({r.x, cy - th / 2}, {r.x + r.w * t, cy + th / 2}, th / 2, Rgba{250, 200, 50, 255});
        // The knob is centred on the end of the filled part, so at 0 and 1 half of it reaches past
        // the rectangle.
        p_.Circle({r.x + r.w * t, cy}, std::max(th, r.h * 0.45f), Rgba{255, 255, 255, 255});
    }

    if (auto* t = g->GetComponent<eng::Text>(); t && t->enabled() && !t->text.empty()) {
        int align = t->alignment == eng::TextAlign::Left ? -1 : t->alignment == eng::TextAlign::Right ? 1 : 0;
        Rgba c = look(ToRgba(t->color, t->EffectiveAlpha()));
        // Greyed text goes 60% of the way to a grey that has three quarters of its alpha.
        if (disabled) c = Mix(c, Rgba{150, 150, 150, static_cast<std::uint8_t>(c.a * 3 / 4)}, 0.6f);
        Label(t->text, r, t->fontSize, align, t->bold, c);
    }
    // Reset so that the grey look does not leak into drawing done outside this element.
    greyed_ = false;
}

// Draws nothing without a text cache, which is how a picture made with no fonts goes without
// labels. The size is given in canvas units and turned into whole pixels before the cache is
// asked.
void UiRenderer::Label(const std::string& text, const eng::Rect& r, float fontSize, int align, bool bold, Rgba c) {
    if (!text_ || c.a == 0) return;
    const Fit& fit = p_.fit();
    int px = std::max(1, static_cast<int>(std::lround(fontSize * fit.scale)));
    // A box narrower than one pixel gives 0, which the cache takes as wrapping at line breaks
    // only.
    int wrap = std::max(0, static_cast<int>(r.w * fit.scale));
    const TextCache::Entry* e = &text_->Get(text, px, bold, wrap);
    if (!e->texture) return;
    // A label that would still spill out of a short box shrinks to fit it.
    float boxH = r.h * fit.scale;
    // Up to a quarter too tall is let be. With a box of 40 pixels, a text 48 high stays, while one
    // 80 high at size 32 is made again at 32 * 40 / 80 = 16. The size does not go below 8, so a
    // long text may still spill out.
    if (e->h > boxH * 1.25f && boxH > 4 && px > 8) {
        px = std::max(8, static_cast<int>(px * boxH / static_cast<float>(e->h)));
        e = &text_->Get(text, px, bold, wrap);
        if (!e->texture) return;
    }
    // The top edge in canvas units is r.y + r.h; pixels count downwards from there.
    glm::vec2 tl = fit.ToPixels({r.x, r.y + r.h});
    float boxW = r.w * fit.scale;
    // A centred text wider than its box gets a negative offset and spills out evenly on both
    // sides.
    float x = align < 0 ? tl.x : align > 0 ? tl.x + boxW - static_cast<float>(e->w) : tl.x + (boxW - static_cast<float>(e->w)) * 0.5f;
    float y = tl.y + (boxH - static_cast<float>(e->h)) * 0.5f;
    SDL_FRect dst{x, y, static_cast<float>(e->w), static_cast<float>(e->h)};
    // The key uses the final px and wrap, the same arguments that gave the texture; the size
    // before shrinking would name another picture.
    p_.Copy(e->texture, dst, c, TextCache::KeyOf(text, px, bold, wrap));
}

void UiRenderer::Sprite(const std::string& name, const eng::Rect& r, Rgba tint, float fill) {
    if (tint.a == 0 || r.w <= 0 || r.h <= 0) return;
    // Each picture of a panel, a button or an icon is drawn once and copied after, found
    // again by what it shows.
    std::uint64_t look = std::hash<std::string>{}(name) | 1;
    // Whatever Shapes reads has to be in this list, greyed_ and turn_ included; a value left out
    // would bring back a picture made for another state. The place is in it too, so an element
    // that moves is drawn anew.
    for (float f : {r.x, r.y, r.w, r.h, fill, turn_, greyed_ ? 1.0f : 0.0f, static_cast<float>(tint.r), static_cast<float>(tint.g),
                    static_cast<float>(tint.b), static_cast<float>(tint.a)}) {
        std::uint32_t bits;
        // The exact bits go in, so the smallest change in a value counts as another look.
        std::memcpy(&bits, &f, sizeof bits);
        look = (look ^ bits) * 0x100000001B3ull;
        // Multiplying carries changes upwards only; this brings the high bits back down to the low
        // ones.
        look ^= look >> 31;
    }
    // Setting the lowest bit keeps the look from being 0.
    look |= 1;
    // When this succeeds the picture is already dealt with and its shapes need not be worked out.
    if (p_.Reuse(look)) return;
    p_.BeginSprite();
    Shapes(name, r, tint, fill);
    p_.EndSprite(look);
}

// The first word found in the name decides, so the order of the tests is part of the rule: a name
// with both "badge" and "button" gives a badge. A new word has to stand before the more general
// ones it may appear with. The spinner and the needle alone read turn_; the other shapes stand
// upright.
void UiRenderer::Shapes(const std::string& name, const eng::Rect& r, Rgba tint, float fill) {
    std::string n = Lower(name);
    // A greyed element keeps its light and dark but loses its colour.
    auto T = [this](Rgba base, Rgba t) {
        Rgba c = Tint(base, t);
        if (greyed_) {
            // Weighs red, green and blue 3 : 6 : 1, so (90, 200, 80) becomes (270 + 1200 + 80) /
            // 10 = 155 in all three.
            auto l = static_cast<std::uint8_t>((c.r * 3 + c.g * 6 + c.b) / 10);
            c = {l, l, l, static_cast<std::uint8_t>(c.a * 3 / 4)};
        }
        return c;
    };
    // The fill shortens mx alone: 200 wide at 0.25 ends 50 from the left edge. What is drawn from
    // mn to mx shrinks with it, while icons are drawn about c and stay whole.
    glm::vec2 mn{r.x, r.y}, mx{r.x + r.w * std::clamp(fill, 0.0f, 1.0f), r.y + r.h};
    glm::vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // Half the shorter side, so an icon keeps its proportions in the middle of a long rectangle.
    float s = std::min(r.w, r.h) * 0.5f;
    if (n.empty()) {
        p_.Rect(mn, mx, T({255, 255, 255, 255}, tint));
    } else if (Has(n, "badge")) {
        // A count on a button: a deep red disc in a white ring, for white digits.
        p_.Circle(c, s, T(Rgba{255, 255, 255, 255}, tint));
        // Covers all but the outer 16% of the white disc, which is left as the ring.
        p_.Circle(c, s * 0.84f, T(Rgba{200, 36, 48, 255}, tint));
    } else if (Has(n, "coin")) {
        p_.Circle(c, s, T(Rgba{196, 140, 20, 255}, tint));
        p_.Circle(c, s * 0.8f, T(kGold, tint));
        p_.Rect(c - glm::vec2(s * 0.12f, s * 0.45f), c + glm::vec2(s * 0.12f, s * 0.45f), T(Rgba{196, 140, 20, 255}, tint));
    } else if (Has(n, "heart") || Has(n, "life") || Has(n, "lives")) {
        p_.Fan(c, HeartPoints(c, s * 0.95f, 32), T(Rgba{232, 60, 80, 255}, tint));
    } else if (Has(n, "settings") || Has(n, "gear")) {
        Rgba metal = T(Rgba{236, 236, 244, 255}, tint);
        // Each bar runs through the centre and shows at both ends, so eight bars a sixteenth of a
        // turn apart cover the half turn and make sixteen teeth.
        for (int i = 0; i < 8; ++i)
            p_.Box(c, {s * 0.82f, s * 0.14f}, static_cast<float>(i) * 0.3927f, metal);
        p_.Circle(c, s * 0.62f, metal);
        // The hole is a dark disc painted on top, so what lies behind the gear does not show
        // through.
        p_.Circle(c, s * 0.26f, T(Rgba{60, 70, 90, 255}, tint));
    } else if (Has(n, "sound") || Has(n, "music")) {
        Rgba ink = T(Rgba{250, 250, 250, 255}, tint);
        p_.Rect(c + glm::vec2(-s * 0.7f, -s * 0.22f), c + glm::vec2(-s * 0.35f, s * 0.22f), ink);
        // The cone starts at -0.4, inside the box that ends at -0.35, so no gap shows between
        // them.
        p_.Polygon({c + glm::vec2(-s * 0.4f, -s * 0.22f), c + glm::vec2(0.0f, -s * 0.6f), c + glm::vec2(0.0f, s * 0.6f),
                    c + glm::vec2(-s * 0.4f, s * 0.22f)}, ink);
        // "off" in the name puts a red cross where the three sound bars would be.
        if (Has(n, "off")) {
            p_.Line(c + glm::vec2(s * 0.2f, -s * 0.3f), c + glm::vec2(s * 0.75f, s * 0.3f), s * 0.12f, T(Rgba{230, 60, 60, 255}, tint));
            p_.Line(c + glm::vec2(s * 0.2f, s * 0.3f), c + glm::vec2(s * 0.75f, -s * 0.3f), s * 0.12f, T(Rgba{230, 60, 60, 255}, tint));
        } else {
            p_.Line(c + glm::vec2(s * 0.22f, -s * 0.22f), c + glm::vec2(s * 0.22f, s * 0.22f), s * 0.1f, ink);
            p_.Line(c + glm::vec2(s * 0.46f, -s * 0.4f), c + glm::vec2(s * 0.46f, s * 0.4f), s * 0.1f, ink);
            p_.Line(c + glm::vec2(s * 0.7f, -s * 0.58f), c + glm::vec2(s * 0.7f, s * 0.58f), s * 0.1f, ink);
        }
    } else if (Has(n, "vibrat")) {
        Rgba ink = T(Rgba{250, 250, 250, 255}, tint);
        p_.RoundedRect(c - glm::vec2(s * 0.3f, s * 0.55f), c + glm::vec2(s * 0.3f, s * 0.55f), s * 0.1f, ink);
        p_.Rect(c - glm::vec2(s * 0.2f, s * 0.4f), c + glm::vec2(s * 0.2f, s * 0.4f), T(Rgba{60, 104, 170, 255}, tint));
        // The same ink serves the waves and the slash, so both are red when the name says "off".
        Rgba waves = Has(n, "off") ? T(Rgba{230, 60, 60, 255}, tint) : ink;
        for (float side : {-1.0f, 1.0f}) {
            p_.Line(c + glm::vec2(side * s * 0.48f, -s * 0.3f), c + glm::vec2(side * s * 0.48f, s * 0.3f), s * 0.08f, waves);
            p_.Line(c + glm::vec2(side * s * 0.68f, -s * 0.18f), c + glm::vec2(side * s * 0.68f, s * 0.18f), s * 0.08f, waves);
        }
        if (Has(n, "off")) p_.Line(c + glm::vec2(-s * 0.7f, -s * 0.7f), c + glm::vec2(s * 0.7f, s * 0.7f), s * 0.12f, waves);
    } else if (Has(n, "spinner")) {
        // A ring with a bright head that goes round as its object turns about Z.
        p_.Ring(c, s, s * 0.72f, T(Rgba{255, 255, 255, 90}, tint));
        // No turn puts the head at the top, (0, 1); a quarter turn puts it at the left, (-1, 0).
        glm::vec2 head{-std::sin(turn_), std::cos(turn_)};
        // 0.86 is midway between the ring's edges at 0.72 and 1, so the head rides on the band.
        p_.Circle(c + head * (s * 0.86f), s * 0.16f, T(Rgba{250, 200, 50, 255}, tint));
    } else if (Has(n, "star") && Has(n, "silver")) {
        // Tested before the plain star, which would match the same name and paint it gold.
        p_.Fan(c, StarPoints(c, s, s * 0.45f, 5), T(Rgba{150, 156, 170, 255}, tint));
    } else if (Has(n, "truck")) {
        p_.RoundedRect(c + glm::vec2(-s, -s * 0.45f), c + glm::vec2(s * 0.35f, s * 0.45f), s * 0.08f, T(Rgba{230, 70, 60, 255}, tint));
        p_.RoundedRect(c + glm::vec2(s * 0.42f, -s * 0.45f), c + glm::vec2(s, s * 0.3f), s * 0.12f, T(Rgba{250, 200, 50, 255}, tint));
        p_.Circle(c + glm::vec2(-s * 0.6f, -s * 0.5f), s * 0.18f, T(Rgba{40, 40, 50, 255}, tint));
        p_.Circle(c + glm::vec2(s * 0.65f, -s * 0.5f), s * 0.18f, T(Rgba{40, 40, 50, 255}, tint));
        if (Has(n, "vip")) {
            // The crown of a VIP truck, on its roof.
            const glm::vec2 b = c + glm::vec2(-s * 0.32f, s * 0.5f);
            const float w = s * 0.46f, h = s * 0.4f;
            const Rgba gold = T(kGold, tint);
            p_.Rect(b + glm::vec2(-w, 0.0f), b + glm::vec2(w, h * 0.45f), gold);
            // The three points start at 0.4 h, just under the band's top at 0.45 h, so band and
            // points join.
            for (float x : {-w, 0.0f, w})
                p_.Polygon({b + glm::vec2(x - w * 0.4f, h * 0.4f), b + glm::vec2(x + w * 0.4f, h * 0.4f), b + glm::vec2(x, h)}, gold);
        }
    } else if (Has(n, "star")) {
        p_.Fan(c, StarPoints(c, s, s * 0.45f, 5), T(kGold, tint));
    } else if (Has(n, "lock")) {
        p_.Ring(c + glm::vec2(0, s * 0.3f), s * 0.5f, s * 0.32f, T(Rgba{200, 200, 210, 255}, tint));
        // Drawn after the ring, so the body hides its lower part and leaves the arch as a shackle.
        p_.RoundedRect(c - glm::vec2(s * 0.7f, s * 0.8f), c + glm::vec2(s * 0.7f, s * 0.25f), s * 0.12f, T(Rgba{230, 180, 40, 255}, tint));
    } else if (Has(n, "heli") || Has(n, "chopper")) {
        Rgba body = T(Rgba{60, 150, 230, 255}, tint);
        p_.RoundedRect(c - glm::vec2(s * 0.55f, s * 0.35f), c + glm::vec2(s * 0.35f, s * 0.3f), s * 0.3f, body);
        p_.Rect(c + glm::vec2(s * 0.3f, -s * 0.08f), c + glm::vec2(s * 0.95f, s * 0.06f), body);
        p_.Line(c + glm::vec2(-s * 0.9f, s * 0.5f), c + glm::vec2(s * 0.7f, s * 0.5f), s * 0.1f, T(Rgba{40, 40, 50, 255}, tint));
        p_.Line(c + glm::vec2(-s * 0.1f, s * 0.3f), c + glm::vec2(-s * 0.1f, s * 0.5f), s * 0.1f, T(Rgba{40, 40, 50, 255}, tint));
    } else if (Has(n, "spot") || Has(n, "extra") || Has(n, "tile") || Has(n, "slot")) {
        // Tiles 0.52 s wide stand 0.62 s apart, which leaves gaps of 0.1 s and keeps the row
        // within 0.88 s of the centre.
        for (int i = -1; i <= 1; ++i) {
            glm::vec2 b = c + glm::vec2(static_cast<float>(i) * s * 0.62f, 0);
            p_.Rect(b - glm::vec2(s * 0.26f, s * 0.6f), b + glm::vec2(s * 0.26f, s * 0.6f), T(Rgba{250, 250, 250, 255}, tint));
            p_.Rect(b - glm::vec2(s * 0.18f, s * 0.52f), b + glm::vec2(s * 0.18f, s * 0.52f), T(Rgba{80, 160, 90, 255}, tint));
        }
    } else if (Has(n, "needle")) {
        // A needle turns about its hinge at the bottom middle of its rectangle.
        const glm::vec2 hinge{c.x, r.y};
        // Unit vectors along and across the needle: with no turn up is (0, 1) and side is (1, 0),
        // and both turn together.
        const glm::vec2 up{-std::sin(turn_), std::cos(turn_)}, side{up.y, -up.x};
        const float len = r.h, w = r.w * 0.5f;
        p_.Polygon({hinge + up * len, hinge - side * w, hinge - up * (w * 0.6f), hinge + side * w}, T(Rgba{120, 20, 20, 255}, tint));
        // The bright needle is 6 units smaller at the tip and on either side, so the dark one
        // shows as its outline.
        p_.Polygon({hinge + up * (len - 6.0f), hinge - side * (w - 6.0f), hinge + side * (w - 6.0f)}, T(Rgba{230, 50, 50, 255}, tint));
    } else if (Has(n, "arrow")) {
        p_.Polygon({c + glm::vec2(0, s), c + glm::vec2(-s * 0.15f, -s), c + glm::vec2(s * 0.15f, -s)}, T(Rgba{230, 50, 50, 255}, tint));
    } else if (Has(n, "video")) {
        // A rewarded video: a play mark on a small screen.
        p_.RoundedRect(c - glm::vec2(s * 0.9f, s * 0.65f), c + glm::vec2(s * 0.9f, s * 0.65f), s * 0.2f, T(Rgba{230, 60, 70, 255}, tint));
        p_.Polygon({c + glm::vec2(-s * 0.28f, -s * 0.38f), c + glm::vec2(s * 0.42f, 0.0f), c + glm::vec2(-s * 0.28f, s * 0.38f)},
                   T(Rgba{255, 255, 255, 255}, tint));
    } else if (Has(n, "mystery")) {
        // A grey car under a question mark's dot and hook.
        p_.RoundedRect(c - glm::vec2(s * 0.5f, s * 0.85f), c + glm::vec2(s * 0.5f, s * 0.85f), s * 0.3f, T(Rgba{140, 144, 156, 255}, tint));
        p_.Ring(c + glm::vec2(0.0f, s * 0.22f), s * 0.3f, s * 0.17f, T(Rgba{255, 255, 255, 255}, tint));
        p_.Rect(c + glm::vec2(-s * 0.06f, -s * 0.25f), c + glm::vec2(s * 0.06f, s * 0.0f), T(Rgba{255, 255, 255, 255}, tint));
        p_.Circle(c + glm::vec2(0.0f, -s * 0.45f), s * 0.08f, T(Rgba{255, 255, 255, 255}, tint));
    } else if (Has(n, "booth")) {
        // A booth: a small house with its door.
        Rgba wall = T(Rgba{200, 120, 60, 255}, tint);
        p_.Rect(c - glm::vec2(s * 0.7f, s * 0.8f), c + glm::vec2(s * 0.7f, s * 0.2f), wall);
        // The roof reaches 0.9 s to each side and the wall 0.7 s, which gives it eaves.
        p_.Polygon({c + glm::vec2(-s * 0.9f, s * 0.2f), c + glm::vec2(0.0f, s * 0.9f), c + glm::vec2(s * 0.9f, s * 0.2f)},
                   T(Rgba{150, 60, 40, 255}, tint));
        p_.Rect(c - glm::vec2(s * 0.25f, s * 0.8f), c + glm::vec2(s * 0.25f, -s * 0.1f), T(Rgba{60, 40, 30, 255}, tint));
    } else if (Has(n, "hand") || Has(n, "finger")) {
        p_.Circle(c, s * 0.55f, T(Rgba{255, 214, 170, 255}, tint));
        p_.RoundedRect(c + glm::vec2(-s * 0.14f, 0), c + glm::vec2(s * 0.14f, s), s * 0.14f, T(Rgba{255, 214, 170, 255}, tint));
    } else if (Has(n, "close") || n == "x") {
        p_.Circle(c, s, T(Rgba{220, 60, 60, 255}, tint));
        // The two bars are turned 45 degrees either way, 0.785 radians, to make the cross.
        p_.Box(c, {s * 0.6f, s * 0.12f}, 0.785f, T(Rgba{255, 255, 255, 255}, tint));
        p_.Box(c, {s * 0.6f, s * 0.12f}, -0.785f, T(Rgba{255, 255, 255, 255}, tint));
    } else if (Has(n, "round") || Has(n, "circle") || Has(n, "dot")) {
        p_.Circle(c, s, T({255, 255, 255, 255}, tint));
    } else if (Has(n, "button") || Has(n, "btn")) {
        // Rounded by 30% of the height up to 40 units: 100 high gives 30, and 200 high gives 40.
        float rad = std::min(r.h * 0.3f, 40.0f);
        // The lower edge, 6 units down, takes just the alpha of the tint, so it stays dark green
        // whatever the button's colour and fades along with it. It has to be drawn before the face
        // that covers most of it.
        p_.RoundedRect(mn + glm::vec2(0, -6), mx + glm::vec2(0, -6), rad, T(Rgba{20, 60, 20, 255}, Rgba{255, 255, 255, tint.a}));
        p_.RoundedRect(mn, mx, rad, T(Rgba{90, 200, 80, 255}, tint));
    } else if ((Has(n, "panel") || Has(n, "bg") || Has(n, "shade")) && r.w >= 1079 && r.h >= 2399) {
        // A panel over the whole canvas is the shade behind a popup: flat, no frame.
        p_.Rect(mn, mx, T({255, 255, 255, 255}, tint));
    } else if (Has(n, "panel") || Has(n, "popup") || Has(n, "frame") || Has(n, "board") || Has(n, "bg")) {
        float rad = std::min(std::min(r.w, r.h) * 0.08f, 48.0f);
        p_.RoundedRect(mn, mx, rad, T(Rgba{34, 60, 110, 255}, tint));
        // Set in by 10 units, which leaves the darker panel as a frame. A 400 x 300 panel has
        // corners of 24 outside and 19.2 inside.
        p_.RoundedRect(mn + glm::vec2(10), mx - glm::vec2(10), rad * 0.8f, T(Rgba{60, 104, 170, 255}, tint));
    } else {
        // A picture with no drawing of its own: a rounded panel in its colour.
        p_.RoundedRect(mn, mx, std::min(std::min(r.w, r.h) * 0.12f, 30.0f), T({255, 255, 255, 255}, tint));
    }
}

}  // namespace app
