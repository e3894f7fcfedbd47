// The user-interface model: anchored rectangles on a 1080 x 2400 portrait canvas
// (reference pixels, origin bottom-left), buttons, text labels, images and sliders.
// The model holds what the player would see; the front end draws it and the driver
// presses buttons by name. An object is part of the UI when it has a RectTransform;
// the roots of the UI carry a Canvas, whose sortingOrder stacks canvases.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace eng {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
    // Edges included; a rectangle without area (a popup scaled to 0) holds no point.
    bool Contains(glm::vec2 p) const {
        return w > 0 && h > 0 && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
};

constexpr glm::vec2 kCanvasSize{1080.0f, 2400.0f};

class Canvas : public Component {
public:
    int sortingOrder = 0;
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    // Placement on the canvas, parents and the transforms' local scales included: a child
    // lives in its parent's scaled space, so its size and offset shrink with the parent.
    Rect CanvasRect() const;
    RectTransform* parentRect() const;
    // Convenience: anchor at a point of the parent and size in pixels.
    void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
    void Stretch();  // fill the parent
};

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
    // Alpha including every CanvasGroup above.
    float EffectiveAlpha() const;
};

class Image : public Graphic {
public:
    std::string sprite;      // picture name; the front end maps names to drawings
    float fillAmount = 1.0f;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 48.0f;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
};

class Button : public Component {
public:
    bool interactable = true;
    void AddListener(std::function<void()> fn) { onClick_.push_back(std::move(fn)); }
    void RemoveAllListeners() { onClick_.clear(); }
    // Runs the click handlers when the button can be pressed; returns whether it could.
    bool Click();
    bool CanPress() const;
    std::int64_t lastPressedFrame = -1000;  // for the pressed look

private:
    std::vector<std::function<void()>> onClick_;
};

class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    // Within the range as it is now, also when the range changed after the value was set.
    float value() const;
    void setValue(float v);
    float normalizedValue() const;
    std::function<void(float)> onValueChanged;

private:
    float value_ = 0.0f;
};

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UiSystem {
public:
    // UI elements drawn on the canvas, back to front (canvas order, then hierarchy order).
    std::vector<GameObject*> DrawOrder() const;
    // The 2D ray cast: raycast-target graphics under a canvas point, topmost first.
    std::vector<GameObject*> RaycastAll(glm::vec2 canvasPoint) const;
    bool IsPointerOverUI(glm::vec2 canvasPoint) const { return !RaycastAll(canvasPoint).empty(); }
    // A tap on the canvas: the topmost target's nearest Button gets the click.
    bool TapAt(glm::vec2 canvasPoint);
    // The button of an active object by name, for the driver's "press" (nullptr if none).
    Button* FindButton(const std::string& objectName) const;
};

struct EventSystem {
    // Whether the current pointer lies over a UI element.
    static bool IsPointerOverGameObject();
};

}  // namespace eng
