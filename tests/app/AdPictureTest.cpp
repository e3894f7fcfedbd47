// What a player sees of the ad layer and the first scene: the consent popup on a fresh
// install, and an open interstitial over the level.
#include <gtest/gtest.h>

#include "app/headless/Driver.h"
#include "app/sdl/Screenshot.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "sdk/AdNetwork.h"
#include "tests/app/PictureTestUtil.h"

namespace ad_picture_test {

namespace {

using picture_test::Near;
using picture_test::Picture;
using picture_test::Show;

constexpr int kW = 540, kH = 1200;  // half the canvas: a canvas point is two pixels

app::Pixel AtCanvas(SDL_Surface* s, float x, float y) {
    return app::PixelAt(s, static_cast<int>(x / 2.0f), kH - 1 - static_cast<int>(y / 2.0f));
}

Picture Draw(eng::Engine& e) {
    auto drawn = app::RenderToSurface(e, kW, kH, nullptr);
    EXPECT_TRUE(drawn) << drawn.error();
    return Picture(drawn ? *drawn : nullptr);
}

TEST(AdPicture, AFreshInstallShowsTheConsentPopupOverTheFirstScene) {
    driver::DriverOptions o;
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    session->Run(0.5);
    Picture pic = Draw(session->engine());
    ASSERT_TRUE(pic);
    // The popup's card is white, inside its edge; the shade around it darkens the scene.
    app::Pixel card = AtCanvas(pic.get(), 110.0f, 1880.0f);
    EXPECT_TRUE(Near(card, app::Rgba{255, 255, 255, 255}, 6)) << Show(card);
    app::Pixel shade = AtCanvas(pic.get(), 20.0f, 20.0f);
    EXPECT_LT(shade.r + shade.g + shade.b, 3 * 90) << Show(shade);
}

TEST(AdPicture, AnOpenInterstitialCoversTheLevelAndItsCloseButtonComesWhenAllowed) {
    driver::DriverOptions o;
    o.level = 3;
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    session->Run(3.0);
    eng::Engine& e = session->engine();
    Picture before = Draw(e);
    ASSERT_TRUE(before);
    ASSERT_EQ(session->Press("ShowInter").rfind("object", 0), 0u) << "the panel's buttons need the panel";
    session->Key('a');
    ASSERT_EQ(session->Press("ShowInter"), "");
    session->Run(0.2);
    ASSERT_NE(sdk::AdNetwork::OpenAd(), nullptr);
    Picture during = Draw(e);
    ASSERT_TRUE(during);
    // A corner away from the ad's card and texts: the overlay's dark blue, whatever was there.
    app::Pixel corner = AtCanvas(during.get(), 30.0f, 30.0f);
    EXPECT_TRUE(Near(corner, app::Rgba{15, 18, 31, 255}, 12)) << Show(corner);
    app::Pixel card = AtCanvas(during.get(), 540.0f, 700.0f), lot = AtCanvas(before.get(), 540.0f, 700.0f);
    EXPECT_FALSE(Near(card, app::Rgba{static_cast<std::uint8_t>(lot.r), static_cast<std::uint8_t>(lot.g),
                                      static_cast<std::uint8_t>(lot.b), 255}, 6))
        << "the card hides the lot: " << Show(card) << " over " << Show(lot);
    // The close button's place at the top right: empty until the ad may be closed.
    app::Pixel closedPlace = AtCanvas(during.get(), 980.0f, 2290.0f);
    session->Run(5.5);
    Picture closable = Draw(e);
    ASSERT_TRUE(closable);
    app::Pixel closePlace = AtCanvas(closable.get(), 980.0f, 2290.0f);
    EXPECT_FALSE(Near(closePlace, app::Rgba{static_cast<std::uint8_t>(closedPlace.r), static_cast<std::uint8_t>(closedPlace.g),
                                            static_cast<std::uint8_t>(closedPlace.b), 255}, 20))
        << Show(closedPlace) << " then " << Show(closePlace);
}

}  // namespace

}  // namespace ad_picture_test
