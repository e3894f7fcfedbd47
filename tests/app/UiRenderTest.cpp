// The user interface drawn from the model: labels in DejaVu land inside their box and
// are rendered once, buttons look pressed for a few frames and greyed while they cannot
// be pressed, a CanvasGroup's alpha fades what is under it, sliders fill to their value.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/sdl/Painter.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "app/sdl/UiRenderer.h"
#include "engine/Engine.h"
#include "engine/Ui.h"

namespace ui_render_test {

namespace {

// Draws user interface elements into an in-memory surface and checks the resulting pixels, so no
// window or display is involved. Each test gets a fresh engine with a stretched canvas, adds
// elements through Element, changes their state, calls Draw, and then reads the surface with Lit
// or CanvasPixel. The surface keeps the last picture until the next Draw, so a change to a
// component shows only after drawing again. The text cache lives for the whole test and is handed
// to each short-lived UiRenderer, which lets the tests count renderings across draws.
class UiPicture : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::GameObject* canvas = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<app::TextCache> text;

    void SetUp() override {
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<eng::RectTransform>()->Stretch();
        // Exactly half of the 1080 x 2400 canvas in both directions, so the fit has scale 0.5 and
        // no bars. The divisions by 2 in Lit and CanvasPixel depend on this size.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 1200, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_TRUE(renderer);
        ASSERT_EQ(TTF_Init(), 0);
        auto fonts = app::FindFonts("");
        // A fatal assertion here makes GoogleTest skip the test body, so a running test can count
        // on a text cache being there.
        ASSERT_TRUE(fonts) << fonts.error();
        text = std::make_unique<app::TextCache>(renderer, *fonts);
    }
    void TearDown() override {
        // The order matters: the cache goes while the renderer and SDL_ttf it was built on are
        // still up, and the surface goes last because the software renderer draws into it.
        text.reset();
        TTF_Quit();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Without a parent the element hangs directly under the canvas; a given parent is what puts it
    // under a CanvasGroup, for instance.
    eng::GameObject* Element(const std::string& name, glm::vec2 pos, glm::vec2 size, eng::GameObject* parent = nullptr) {
        eng::GameObject* g = engine.CreateObject(name, parent ? parent : canvas);
        auto* rt = g->AddComponent<eng::RectTransform>();
        rt->Place({0, 0}, pos, size);
        rt->pivot = {0, 0};  // `pos` is the bottom-left corner
        return g;
    }
    void Draw() {
        app::Painter p(renderer, app::Fit::For(540, 1200));
        p.BeginFrame({0, 0, 0, 255});
        app::UiRenderer(p, text.get()).Draw(engine);
        // Makes SDL carry out any drawing it has queued, so the surface is complete before pixels
        // are read from it.
        SDL_RenderPresent(renderer);
    }
    // Pixels brighter than `level` inside a canvas rectangle (the picture is half size).
    int Lit(eng::Rect r, int level = 128) {
        int n = 0;
        // Canvas Y grows upwards and surface rows grow downwards, so the rectangle's top edge
        // gives the first row. A box at y 1000 with height 200 covers rows 600 to 699; the end row
        // and end column are excluded, so adjoining boxes count no pixel twice.
        for (int y = static_cast<int>((2400 - r.y - r.h) / 2); y < static_cast<int>((2400 - r.y) / 2); ++y)
            for (int x = static_cast<int>(r.x / 2); x < static_cast<int>((r.x + r.w) / 2); ++x) {
                app::Pixel p = app::PixelAt(surface, x, y);
                if (p.r + p.g + p.b > 3 * level) ++n;
            }
        return n;
    }
    // The same flip for a single point: canvas {400, 400} is read at surface pixel (200, 1000).
    app::Pixel CanvasPixel(glm::vec2 c) { return app::PixelAt(surface, static_cast<int>(c.x / 2), static_cast<int>((2400 - c.y) / 2)); }
};

TEST_F(UiPicture, ALabelIsDrawnInsideItsBoxAtEachAlignmentAndRenderedOnce) {
    eng::GameObject* g = Element("Label", {100, 1000}, {880, 200});
    auto* t = g->AddComponent<eng::Text>();
    t->text = "Level 12";
    t->fontSize = 80;
    for (eng::TextAlign a : {eng::TextAlign::Left, eng::TextAlign::Center, eng::TextAlign::Right}) {
        t->alignment = a;
        Draw();
        // Integer division gives 293, so the strips start at canvas x 100, 393 and 686 and meet at
        // surface columns 196 and 343 without gap or overlap. That is what lets their sum be
        // compared with the whole picture.
        int third = 880 / 3;
        int left = Lit({100, 1000, static_cast<float>(third), 200});
        int mid = Lit({100.0f + third, 1000, static_cast<float>(third), 200});
        int right = Lit({100.0f + 2 * third, 1000, static_cast<float>(third), 200});
        int all = Lit({0, 0, 1080, 2400});
        EXPECT_GT(left + mid + right, 200);
        EXPECT_EQ(left + mid + right, all) << "nothing outside the box";
        if (a == eng::TextAlign::Left) {
            EXPECT_GT(left, right);
        } else if (a == eng::TextAlign::Right) {
            EXPECT_GT(right, left);
        } else {
            EXPECT_GT(mid, std::max(left, right));
        }
    }
    // Taken after the loop, so renderings made while the alignment was changing are not judged,
    // only those from here on.
    std::size_t renders = text->renders();
    Draw();
    Draw();
    EXPECT_EQ(text->renders(), renders) << "an unchanged label is not rendered again";
    t->text = "Level 13";
    Draw();
    EXPECT_EQ(text->renders(), renders + 1);
}

TEST_F(UiPicture, TheTextCacheKeepsRecentLabelsAndDropsTheOldestWhenFull) {
    for (int i = 0; i < 1000; ++i) text->Get("Coins " + std::to_string(i), 40, false, 0);
    EXPECT_LE(text->size(), 400u) << "a counter that changes every frame must not grow the cache without end";
    // Both later counts are measured from here: one more for the dropped "Coins 0", then two more
    // for its size 41 and bold variants, which makes three.
    std::size_t renders = text->renders();
    EXPECT_TRUE(text->Get("Coins 999", 40, false, 0).texture);
    EXPECT_EQ(text->renders(), renders) << "the newest is still kept";
    EXPECT_TRUE(text->Get("Coins 0", 40, false, 0).texture);
    EXPECT_EQ(text->renders(), renders + 1) << "the oldest was dropped and is rendered anew";
    // Size and weight are part of what is kept.
    text->Get("Coins 0", 41, false, 0);
    text->Get("Coins 0", 40, true, 0);
    EXPECT_EQ(text->renders(), renders + 3);
    EXPECT_FALSE(text->Get("", 40, false, 0).texture);
}

TEST_F(UiPicture, AButtonLooksPressedForAFewFramesAndGreyWhenItCannotBePressed) {
    eng::GameObject* g = Element("PlayBtn", {340, 1100}, {400, 200});
    g->AddComponent<eng::Image>()->sprite = "button";
    auto* b = g->AddComponent<eng::Button>();
    glm::vec2 centre{540, 1200};
    Draw();
    app::Pixel normal = CanvasPixel(centre);
    engine.Step(1.0 / 60);
    ASSERT_TRUE(b->Click());
    Draw();
    app::Pixel pressed = CanvasPixel(centre);
    EXPECT_LT(pressed.r + pressed.g + pressed.b, normal.r + normal.g + normal.b) << "pressed is darker";
    // The pressed look is measured in engine frames, not in draws, so stepping alone must end it.
    for (int i = 0; i < app::UiRenderer::kPressedFrames; ++i) engine.Step(1.0 / 60);
    Draw();
    app::Pixel released = CanvasPixel(centre);
    EXPECT_EQ(released.r + released.g + released.b, normal.r + normal.g + normal.b) << "back to normal";
    b->interactable = false;
    Draw();
    app::Pixel grey = CanvasPixel(centre);
    // The gap between the strongest and weakest channel measures colourfulness: a pure grey gives
    // 0, while (200, 150, 50) would give 150.
    int spreadNormal = std::max({normal.r, normal.g, normal.b}) - std::min({normal.r, normal.g, normal.b});
    int spreadGrey = std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b});
    EXPECT_LT(spreadGrey, spreadNormal / 2) << "a button that cannot be pressed loses its colour";
}

TEST_F(UiPicture, ACanvasGroupFadesEverythingUnderItAndInactiveElementsAreNotDrawn) {
    eng::GameObject* panel = Element("Panel", {0, 0}, {1080, 2400});
    auto* group = panel->AddComponent<eng::CanvasGroup>();
    eng::GameObject* box = Element("Box", {200, 200}, {400, 400}, panel);
    box->AddComponent<eng::Image>()->color = {1, 1, 1, 1};
    Draw();
    // The point is the middle of the box, which spans 200 to 600 both ways.
    EXPECT_EQ(CanvasPixel({400, 400}).r, 255);
    group->alpha = 0.5f;
    Draw();
    // White at half alpha over the black background is about 127.5; the tolerance allows for
    // rounding. The alpha sits on the panel and the image on its child, so this shows that the
    // fade is passed down.
    EXPECT_NEAR(CanvasPixel({400, 400}).r, 128, 2);
    panel->SetActive(false);
    Draw();
    EXPECT_EQ(CanvasPixel({400, 400}).r, 0);
}

TEST_F(UiPicture, ASliderFillsToItsValue) {
    eng::GameObject* g = Element("Volume", {140, 1100}, {800, 100});
    auto* s = g->AddComponent<eng::Slider>();
    s->setValue(0.25f);
    Draw();
    // Loose channel limits tell the gold fill from the unfilled part without fixing an exact
    // shade.
    auto gold = [&](float x) {
        app::Pixel p = CanvasPixel({x, 1150});
        return p.r > 200 && p.g > 150 && p.b < 100;
    };
    // The slider spans x 140 to 940, so a quarter of it ends near 340: 200 lies in the fill and
    // 700, at 70 percent, beyond it.
    EXPECT_TRUE(gold(200));
    EXPECT_FALSE(gold(700));
    s->setValue(1.0f);
    Draw();
    EXPECT_TRUE(gold(700));
}

}  // namespace

}  // namespace ui_render_test
#endif
