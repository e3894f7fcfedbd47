// Draws the user-interface model as it stands: every element of UiSystem::DrawOrder,
// back to front. Images are flat panels or, by picture name, small drawings; buttons
// look pressed for a few frames after a press and greyed while they cannot be pressed;
// labels come from the text cache; sliders show their track, fill and knob.
#pragma once
#include <cstdint>
#include <string>

#include "app/sdl/Painter.h"
#include "app/sdl/TextCache.h"

namespace eng {
class Engine;
class GameObject;
struct Rect;
}  // namespace eng

namespace app {

class UiRenderer {
public:
    UiRenderer(Painter& p, TextCache* text) : p_(p), text_(text) {}
    void Draw(eng::Engine& e);

    // A named picture drawn into a canvas rectangle, tinted. Unknown names draw a panel.
    void Sprite(const std::string& name, const eng::Rect& r, Rgba tint, float fill);
    // Text inside a canvas rectangle.
    void Label(const std::string& text, const eng::Rect& r, float fontSize, int align, bool bold, Rgba c);

    static constexpr int kPressedFrames = 8;

private:
    void Element(eng::GameObject* g, std::int64_t frame);
    void Shapes(const std::string& name, const eng::Rect& r, Rgba tint, float fill);
    Painter& p_;
    TextCache* text_;
    bool greyed_ = false;  // the element being drawn cannot be pressed
    float turn_ = 0.0f;  // the element's turn about Z, radians (spinners)
};

}  // namespace app
