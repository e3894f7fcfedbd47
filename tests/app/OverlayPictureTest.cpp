// What lies over the lot, in pixels, at a narrow phone (390 x 844), a small one (540 x
// 1200) and the canvas's own size (1080 x 2400): shades and boards drawn whole, with no
// seam and no open column.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <SDL.h>

#include "app/headless/Driver.h"
#include "app/sdl/Painter.h"
#include "app/sdl/Palette.h"
#include "app/sdl/Screenshot.h"
#include "app/sdl/TextCache.h"
#include "engine/PrefStore.h"
#include "gameplay/MainLight.h"
#include "scenes/WorldView.h"
#include "tests/app/PictureTestUtil.h"
#include "tests/driver/DriverTestUtil.h"

namespace overlay_picture_test {

namespace {

using picture_test::Near;
using picture_test::Picture;
using picture_test::Show;

constexpr std::pair<int, int> kSizes[] = {{390, 844}, {540, 1200}, {1080, 2400}};

const char* const kFailLevel2 =
    "settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\nwait 0.3\nsettle\n"
    "tap Car_05\nsettle\n";

Picture Draw(driver::Session& s, int w, int h) {
    static auto fonts = app::FindFonts("");
    EXPECT_TRUE(fonts) << fonts.error();
    auto drawn = app::RenderToSurface(s.engine(), w, h, fonts ? &*fonts : nullptr);
    EXPECT_TRUE(drawn) << drawn.error();
    return Picture(drawn ? *drawn : nullptr);
}

// The pixel row of canvas height `y`, from canvas x `x0` to `x1`.
struct Row {
    int y, from, to;
};
Row RowOf(int w, int h, float y, float x0, float x1) {
    const app::Fit f = app::Fit::For(w, h);
    const glm::vec2 a = f.ToPixels({x0, y}), b = f.ToPixels({x1, y});
    return {static_cast<int>(a.y), static_cast<int>(std::ceil(a.x)), static_cast<int>(std::floor(b.x)) - 1};
}

// Every pixel of `row` shows `c`; otherwise the first that does not, and where.
std::string RowShows(SDL_Surface* pic, Row row, app::Rgba c) {
    for (int x = row.from; x <= row.to; ++x) {
        app::Pixel p = app::PixelAt(pic, x, row.y);
        if (!Near(p, c, 4)) return "x " + std::to_string(x) + " of " + std::to_string(row.from) + ".." +
                                   std::to_string(row.to) + " shows " + Show(p);
    }
    return "";
}

// The loading overlay covers the whole canvas in its one colour, to its last column.
TEST(OverlayPicture, TheLoadingOverlayCoversTheCanvasToItsLastColumn) {
    auto s = drivertest::OpenLevel(2);
    drivertest::PlayScript(*s, std::string(kFailLevel2) + "tap RetryBtn\nwait 0.5\n", "retry");
    ASSERT_TRUE(s->engine().Find("FakeLoading"));
    const app::Rgba shade = {20, 31, 51, 255};  // (0.08, 0.12, 0.2)
    for (auto [w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Picture pic = Draw(*s, w, h);
        ASSERT_TRUE(pic);
        // Low on the canvas, where the overlay shows nothing but itself.
        for (float y : {300.0f, 900.0f}) EXPECT_EQ(RowShows(pic.get(), RowOf(w, h, y, 0.0f, 1080.0f), shade), "");
        // The last column of the canvas is the overlay's, not the lot's.
        const SDL_Rect v = app::Fit::For(w, h).Viewport();
        EXPECT_TRUE(Near(app::PixelAt(pic.get(), v.x + v.w - 1, v.y + v.h / 3), shade, 4))
            << Show(app::PixelAt(pic.get(), v.x + v.w - 1, v.y + v.h / 3));
    }
}

// A blue popup is one board: its face is one colour from frame to frame, with no line
// down it where the pieces it is drawn from meet. The settings board is empty below its
// last button.
TEST(OverlayPicture, APopupsBoardHasNoSeam) {
    auto s = drivertest::OpenLevel(2);
    drivertest::PlayScript(*s, "settle 3\ntap SettingsBtn\nwait 0.3\n", "settings");
    ASSERT_TRUE(s->engine().Find("SettingPanel"));
    const app::Rgba face = {60, 104, 170, 255};
    // The board: 920 x 1640 in the middle of the canvas; its face 10 in from its frame.
    const float left = 540.0f - 460.0f + 14.0f, right = 540.0f + 460.0f - 14.0f;
    for (auto [w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Picture pic = Draw(*s, w, h);
        ASSERT_TRUE(pic);
        for (float y : {520.0f, 600.0f}) EXPECT_EQ(RowShows(pic.get(), RowOf(w, h, y, left, right), face), "") << "at " << y;
    }
}

// The helicopter's pick: the lot and the queue go dark from edge to edge and only the
// cars it may lift keep their colour, on a lot as wide as the screen and on a narrow one.
TEST(OverlayPicture, TheHelicoptersPickDimsEverythingButTheCarsItMayLift) {
    struct Lot {
        const char* what;
        std::string file;
    };
    const Lot lots[] = {{"a narrow lot", drivertest::ClassicLevelFile(2)}, {"a wide lot", drivertest::ShippedLevelFile(40)}};
    for (const Lot& lot : lots) {
        SCOPED_TRACE(lot.what);
        auto s = drivertest::OpenAtIndex(16, lot.file);
        drivertest::PlayScript(*s, "settle 5\ntap HelicopterBtn\nwait 0.5\n", "pick");
        eng::Engine& e = s->engine();
        const scenes::WorldView world = scenes::CaptureWorld(e);
        ASSERT_TRUE(world.pickLight);
        int lit = 0, dark = 0;
        for (auto [w, h] : kSizes) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            Picture pic = Draw(*s, w, h);
            ASSERT_TRUE(pic);
            const app::Fit fit = app::Fit::For(w, h);
            for (const scenes::CarView& c : world.cars) {
                const glm::vec2 px = fit.ToPixels(e.camera().WorldToScreen({c.pos.x, 0.0f, c.pos.y}));
                const int x = static_cast<int>(std::floor(px.x)), y = static_cast<int>(std::floor(px.y));
                if (x < 0 || y < 0 || x >= w || y >= h || !fit.InsideCanvas({x + 0.5f, y + 0.5f})) continue;
                const app::Pixel p = app::PixelAt(pic.get(), x, y);
                const app::Rgba body = app::BodyColor(c.color);
                const app::Rgba dimmed = app::Mix(body, app::Rgba{6, 10, 24, 255}, 150.0f / 255.0f);
                // The glow round a car that may be lifted reaches over its neighbours.
                bool underGlow = false;
                for (const scenes::CarView& o : world.cars)
                    underGlow = underGlow || (o.highlighted && &o != &c &&
                                              glm::distance(o.pos, c.pos) < 1.6f * std::max(o.half.x, o.half.y));
                if (c.highlighted) {
                    ++lit;
                    EXPECT_FALSE(Near(p, dimmed, 10)) << "a car that may be lifted is dark: " << Show(p);
                } else if (!underGlow) {
                    ++dark;
                    EXPECT_TRUE(Near(p, dimmed, 10)) << "a car that may not be lifted is lit at (" << c.pos.x << ", "
                                                     << c.pos.y << "): " << Show(p);
                }
            }
            // Darker than in play out to both edges of the screen, at the height of the
            // queue and at the lowest car's.
            ASSERT_FALSE(world.spots.empty());
            float lowest = 1e9f;
            for (const scenes::CarView& c : world.cars) lowest = std::min(lowest, c.pos.y);
            MainLight* light = e.FindObjectOfType<MainLight>();
            light->type = LightType::Directional;
            Picture lit = Draw(*s, w, h);
            light->type = LightType::Area;
            const SDL_Rect v = fit.Viewport();
            for (float z : {world.spots.front().pos.y, lowest - 1.2f}) {
                const int y = static_cast<int>(fit.ToPixels(e.camera().WorldToScreen({0.0f, 0.0f, z})).y);
                for (int x : {v.x + 1, v.x + v.w / 2, v.x + v.w - 2}) {
                    const app::Pixel p = app::PixelAt(pic.get(), x, y), q = app::PixelAt(lit.get(), x, y);
                    EXPECT_LT(p.r + p.g + p.b, (q.r + q.g + q.b) * 3 / 4)
                        << "not dimmed at (" << x << ", " << y << "): " << Show(p) << ", in play " << Show(q);
                }
            }
        }
        EXPECT_GT(lit, 0);
        EXPECT_GT(dark, 0);
    }
}

// Ads beside play: a banner at the top pushes the top bar below it, so nothing the
// player needs is under the banner; the ad test panel is drawn over a medium rectangle,
// so its buttons stay in sight and in reach.
TEST(OverlayPicture, BannersLeaveTheTopBarAndTheTestPanelInSight) {
    auto s = drivertest::OpenLevel(2);
    drivertest::PlayScript(*s, "settle 3\nkey a\npress RequestMrec\nwait 3\nkey a\nwait 0.2\n", "banner");
    eng::Engine& e = s->engine();
    eng::GameObject* ad = e.Find("AdBanner");
    ASSERT_TRUE(ad) << "the banner is up";
    auto rectOf = [&](const char* name) { return e.Find(name)->GetComponent<eng::RectTransform>()->CanvasRect(); };
    const eng::Rect banner = rectOf("AdBanner");
    for (const char* needed : {"CoinCounter", "HeartLeftBanner", "SettingsBtn", "TileBtn", "HelicopterBtn"}) {
        const eng::Rect r = rectOf(needed);
        EXPECT_TRUE(r.y + r.h <= banner.y + 0.5f || r.y >= banner.y + banner.h - 0.5f) << needed << " is under the banner";
    }
    for (auto [w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Picture pic = Draw(*s, w, h);
        ASSERT_TRUE(pic);
        // The settings button's face shows, below the banner.
        const eng::Rect b = rectOf("SettingsBtn");
        const glm::vec2 px = app::Fit::For(w, h).ToPixels({b.x + b.w * 0.5f, b.y + b.h * 0.2f});
        const glm::vec2 strip = app::Fit::For(w, h).ToPixels({banner.x + 8.0f, banner.y + banner.h * 0.5f});
        const app::Pixel face = app::PixelAt(pic.get(), static_cast<int>(px.x), static_cast<int>(px.y));
        const app::Pixel adColour = app::PixelAt(pic.get(), static_cast<int>(strip.x), static_cast<int>(strip.y));
        EXPECT_FALSE(Near(face, {static_cast<std::uint8_t>(adColour.r), static_cast<std::uint8_t>(adColour.g),
                                 static_cast<std::uint8_t>(adColour.b), 255}, 8))
            << "the settings button shows the banner's colour " << Show(face);
    }

    // The medium rectangle under the open test panel: its close button looks as it did
    // before the ad came.
    drivertest::PlayScript(*s, "key a\nwait 0.1\n", "panel");
    ASSERT_TRUE(e.Find("Sample"));
    const eng::Rect close = rectOf("SampleClose");
    auto closePixels = [&] {
        std::vector<app::Pixel> out;
        for (auto [w, h] : kSizes) {
            Picture pic = Draw(*s, w, h);
            const glm::vec2 a = app::Fit::For(w, h).ToPixels({close.x + 20.0f, close.y + close.h * 0.5f});
            out.push_back(pic ? app::PixelAt(pic.get(), static_cast<int>(a.x), static_cast<int>(a.y)) : app::Pixel{});
        }
        return out;
    };
    const std::vector<app::Pixel> before = closePixels();
    drivertest::PlayScript(*s, "press ShowMrec\nwait 3\n", "mrec");
    ASSERT_TRUE(e.Find("AdMrec"));
    const eng::Rect mrec = rectOf("AdMrec");
    ASSERT_TRUE(mrec.Contains({close.x + 20.0f, close.y + close.h * 0.5f})) << "the two overlap";
    std::vector<eng::GameObject*> order = e.ui().DrawOrder();
    const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), e.Find(name)) - order.begin(); };
    EXPECT_LT(at("AdMrec"), at("SampleClose")) << "the panel is drawn over the ad";
    const std::vector<app::Pixel> after = closePixels();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const app::Pixel q = before[i];
        EXPECT_TRUE(Near(after[i], {static_cast<std::uint8_t>(q.r), static_cast<std::uint8_t>(q.g), static_cast<std::uint8_t>(q.b), 255}, 4))
            << kSizes[i].first << "x" << kSizes[i].second << ": the close button shows " << Show(after[i]) << ", before the ad "
            << Show(q);
    }
    // And a tap there closes the panel, not clicks the ad.
    drivertest::PlayScript(*s, "press SampleClose\n", "close");
    EXPECT_FALSE(e.Find("Sample"));
}

}  // namespace

}  // namespace overlay_picture_test
