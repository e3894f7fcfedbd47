// The paint of the lot: one body colour and one symbol per car colour, so that the
// nine colours can be told apart by shape as well as by hue.
#pragma once
#include "app/sdl/Painter.h"
#include "level/CarColor.h"

namespace app {

enum class Symbol { Circle, Square, Triangle, Diamond, Star, Cross, Ring, Bar, Heart };

constexpr int kColorCount = kCarColorCount;

// Body paint by CarColor value (Red, Blue, Green, White, Orange, Yellow, Purple, DarkBlue, Pink).
constexpr Rgba BodyColor(int carColor) {
    constexpr Rgba table[kColorCount] = {
        {222, 44, 44, 255},   {38, 116, 236, 255}, {42, 170, 72, 255},
        {242, 242, 238, 255}, {246, 140, 28, 255}, {250, 214, 38, 255},
        {146, 62, 196, 255},  {26, 40, 122, 255},  {246, 126, 190, 255},
    };
    return (carColor >= 0 && carColor < kColorCount) ? table[carColor] : Rgba{128, 128, 132, 255};
}

constexpr Symbol SymbolOf(int carColor) {
    constexpr Symbol table[kColorCount] = {Symbol::Circle, Symbol::Square, Symbol::Triangle,
                                           Symbol::Diamond, Symbol::Star, Symbol::Cross,
                                           Symbol::Ring, Symbol::Bar, Symbol::Heart};
    return (carColor >= 0 && carColor < kColorCount) ? table[carColor] : Symbol::Circle;
}

// Symbols are dark on the light paints and white on the rest.
constexpr Rgba SymbolInk(int carColor) {
    return (carColor == 3 || carColor == 5 || carColor == 8 || carColor == 4) ? Rgba{34, 34, 40, 255}
                                                                                : Rgba{255, 255, 255, 255};
}

constexpr Rgba kMysteryBody{128, 128, 134, 255};
constexpr Rgba kGold{240, 190, 40, 255};
constexpr Rgba kGround{52, 96, 60, 255};
constexpr Rgba kAsphalt{58, 62, 70, 255};
constexpr Rgba kLaneAsphalt{44, 46, 52, 255};
constexpr Rgba kPaint{226, 226, 216, 255};
constexpr Rgba kSpotFree{76, 82, 92, 255};
constexpr Rgba kSpotBooked{150, 112, 40, 255};

}  // namespace app
