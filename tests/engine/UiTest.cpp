// The user-interface model: where anchored rectangles land on the 1080 x 2400 canvas, which
// button a tap reaches, sliders and "is the pointer over the user interface".
#include "engine/Ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace ui_test {

namespace {

// Pins down the user-interface model by building small object trees and comparing what the engine
// reports with worked figures. The fixture holds one engine with a stretched root canvas; its
// helpers hang rectangles and buttons below that canvas, and a tap goes through the engine's queue
// and one step before the recorded clicks are compared. GoogleTest builds a new fixture for each
// TEST_F, so objects and clicks do not carry over between tests. The plain TESTs make their own
// engines instead.
class UiModel : public ::testing::Test {
protected:
    UiModel() {
        canvasObj = engine.CreateObject("Canvas");
        canvas = canvasObj->AddComponent<eng::Canvas>();
        canvasObj->AddComponent<eng::RectTransform>()->Stretch();
    }
    eng::RectTransform* Rect(const std::string& name, eng::GameObject* parent) {
        return engine.CreateObject(name, parent)->AddComponent<eng::RectTransform>();
    }
    // A 200 x 200 button whose centre sits at `centre` on the canvas; clicks are written down.
    eng::Button* MakeButton(const std::string& name, glm::vec2 centre, eng::GameObject* parent = nullptr) {
        // Without a parent the button hangs on the fixture's canvas; a test with a second canvas
        // must pass its object.
        eng::RectTransform* rt = Rect(name, parent ? parent : canvasObj);
        rt->Place({0, 0}, centre, {200, 200});
        rt->gameObject()->AddComponent<eng::Image>();
        auto* b = rt->gameObject()->AddComponent<eng::Button>();
        // The name is captured by copy because callers pass literals, whose temporary string is
        // gone long before the click comes.
        b->AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    std::vector<std::string> Tap(glm::vec2 p) {
        // Cleared first, so the result holds the clicks of this tap alone. The tap is only queued
        // until Step runs a frame, so the list must be read after it.
        clicks.clear();
        engine.QueueTap(p);
        engine.Step(1.0 / 60);
        return clicks;
    }

    eng::Engine engine;
    eng::GameObject* canvasObj;
    eng::Canvas* canvas;
    std::vector<std::string> clicks;
};

// Compares within a thousandth of a unit, since scaling and anchoring are float arithmetic.
void ExpectRect(const eng::Rect& got, const eng::Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.w, want.w, 1e-3f);
    EXPECT_NEAR(got.h, want.h, 1e-3f);
}

TEST_F(UiModel, AnchoredRectanglesLandWhereAnchorsPivotsAndScaleSay) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        float scale;
        eng::Rect want;
    };
    // Wanted rectangles are x, y of the lower-left corner, then width and height, with y counted
    // upwards. For the top-right case the anchor is (1080, 2400); the offset puts the pivot at
    // (1070, 2380), and as the pivot is the rectangle's own top-right corner, x is 1070 - 100 =
    // 970 and y is 2380 - 50 = 2330. With stretched anchors the size is added to the anchored
    // span: 1080 - 100 = 980 wide.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, 1, {440, 1150, 200, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {10, 20, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, 1, {970, 2330, 100, 50}},
        {"stretched with an inset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-100, -200}, 1, {50, 100, 980, 2200}},
        {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 150}, 1, {0, 2240, 1080, 150}},
        {"scaled about its centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, .5f, {490, 1175, 100, 50}},
        {"scaled about its corner", {.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 100}, 2, {540, 1200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::RectTransform* rt = Rect(c.name, canvasObj);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        // Scale acts about the pivot: 200 x 100 at one half becomes 100 x 50 around (540, 1200),
        // so its corner is (490, 1175).
        rt->gameObject()->transform.setLocalScale(glm::vec3(c.scale, c.scale, 1));
        ExpectRect(rt->CanvasRect(), c.want);
    }
}

// A child lives in its parent's rectangle, and in its parent's scale: a popup that grows
// from 0 to 1 carries its buttons with it.
TEST_F(UiModel, ChildRectanglesFollowTheParentsPlaceAndScale) {
    eng::RectTransform* panel = Rect("Panel", canvasObj);
    panel->anchorMin = panel->anchorMax = panel->pivot = {0, 0};
    panel->anchoredPosition = {100, 100};
    panel->sizeDelta = {400, 400};
    eng::RectTransform* corner = Rect("Corner", panel->gameObject());
    corner->anchorMin = corner->anchorMax = corner->pivot = {1, 1};
    corner->sizeDelta = {50, 50};
    // The panel spans 100 to 500 on both axes. The corner's anchor and pivot both sit at (500,
    // 500), so a size of 50 starts at 450.
    ExpectRect(corner->CanvasRect(), {450, 450, 50, 50});

    eng::RectTransform* popup = Rect("Popup", canvasObj);
    popup->sizeDelta = {400, 400};
    eng::RectTransform* inner = Rect("Inner", popup->gameObject());
    inner->sizeDelta = {200, 200};
    inner->anchoredPosition = {100, 0};
    popup->gameObject()->transform.setLocalScale(glm::vec3(0.5f, 0.5f, 1));
    ExpectRect(popup->CanvasRect(), {440, 1100, 200, 200});
    // The parent's scale shrinks the offset as well as the size: 100 becomes 50, the centre moves
    // to (590, 1200), and 200 becomes 100.
    ExpectRect(inner->CanvasRect(), {540, 1150, 100, 100});
    popup->gameObject()->transform.setLocalScale(glm::vec3(0, 0, 1));
    // At scale 0 size and offset both vanish, leaving an empty rectangle on the popup's pivot.
    ExpectRect(inner->CanvasRect(), {540, 1200, 0, 0});
}

TEST_F(UiModel, TheTopmostButtonUnderATapGetsTheClick) {
    MakeButton("Below", {500, 500});
    MakeButton("Above", {600, 600});  // drawn later, so on top where they overlap
    // Below covers 400 to 600 and Above 500 to 700 on both axes, so 550 lies in both, 420 in Below
    // alone and 50 in neither.
    EXPECT_EQ(Tap({550, 550}), std::vector<std::string>{"Above"});
    EXPECT_EQ(Tap({420, 420}), std::vector<std::string>{"Below"});
    EXPECT_TRUE(Tap({50, 50}).empty());

    // A canvas with a higher sorting order lies over one made later.
    eng::GameObject* overlay = engine.CreateObject("Overlay");
    overlay->AddComponent<eng::Canvas>()->sortingOrder = 5;
    overlay->AddComponent<eng::RectTransform>()->Stretch();
    eng::Button* top = MakeButton("Overlay button", {550, 550}, overlay);
    canvas->sortingOrder = 1;
    EXPECT_EQ(Tap({550, 550}), std::vector<std::string>{"Overlay button"});
    // Tap runs a single step, so the frame count read here is still that of the frame which
    // handled the press.
    EXPECT_EQ(top->lastPressedFrame, engine.time().frameCount);

    // A label inside a button passes the click to the button.
    top->gameObject()->GetComponent<eng::Image>()->raycastTarget = false;
    // With the button's own image no longer a target, the tap can reach the button only through
    // this child's text.
    eng::RectTransform* label = Rect("Label", top->gameObject());
    label->Stretch();
    label->gameObject()->AddComponent<eng::Text>()->text = "Play";
    EXPECT_EQ(Tap({550, 550}), std::vector<std::string>{"Overlay button"});
}

// A button that cannot be pressed still covers what lies below it; one that is gone does not.
TEST(UiModelButtons, ButtonsThatCannotBePressedGetNoClick) {
    struct Case {
        const char* name;
        void (*make)(eng::Button* top, eng::CanvasGroup* group);
        // An empty list means the top button swallowed the tap; "Bottom" means the tap went
        // through to the button beneath.
        std::vector<std::string> clicks;
        bool pressable;  // by the driver's "press", which is not a tap
    };
    const Case cases[] = {
        {"pressable", [](eng::Button*, eng::CanvasGroup*) {}, {"Top"}, true},
        {"not interactable", [](eng::Button* b, eng::CanvasGroup*) { b->interactable = false; }, {}, false},
        {"switched off", [](eng::Button* b, eng::CanvasGroup*) { b->setEnabled(false); }, {}, false},
        {"object hidden", [](eng::Button* b, eng::CanvasGroup*) { b->gameObject()->SetActive(false); }, {"Bottom"}, false},
        {"group not interactable", [](eng::Button*, eng::CanvasGroup* g) { g->interactable = false; }, {}, false},
        {"group lets taps through", [](eng::Button*, eng::CanvasGroup* g) { g->blocksRaycasts = false; }, {"Bottom"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine, as the changes made to the button or its group would
        // otherwise leak into the next one.
        eng::Engine local;
        eng::GameObject* root = local.CreateObject("Canvas");
        root->AddComponent<eng::Canvas>();
        root->AddComponent<eng::RectTransform>()->Stretch();
        std::vector<std::string> got;
        auto make = [&](const std::string& name, eng::GameObject* parent) {
            auto* rt = local.CreateObject(name, parent)->AddComponent<eng::RectTransform>();
            rt->Place({0, 0}, {540, 1200}, {200, 200});
            rt->gameObject()->AddComponent<eng::Image>();
            auto* b = rt->gameObject()->AddComponent<eng::Button>();
            b->AddListener([&got, name] { got.push_back(name); });
            return b;
        };
        // Made before the panel, so it lies under "Top", which has the same place and size.
        make("Bottom", root);
        auto* panel = local.CreateObject("Panel", root)->AddComponent<eng::RectTransform>();
        panel->Stretch();
        auto* group = panel->gameObject()->AddComponent<eng::CanvasGroup>();
        eng::Button* top = make("Top", panel->gameObject());
        c.make(top, group);
        local.QueueTap({540, 1200});
        local.Step(1.0 / 60);
        EXPECT_EQ(got, c.clicks);
        // Click comes after the list is compared, because a successful press calls the listener
        // and would add a second "Top". It bypasses the pointer, so a group that lets taps through
        // does not stop it.
        EXPECT_EQ(top->Click(), c.pressable);
    }
}

TEST_F(UiModel, PointerOverTheInterface) {
    eng::RectTransform* panel = Rect("Panel", canvasObj);
    panel->Place({0, 0}, {540, 1200}, {400, 400});
    // An image is enough to count as interface; no button is needed.
    auto* image = panel->gameObject()->AddComponent<eng::Image>();
    auto* group = panel->gameObject()->AddComponent<eng::CanvasGroup>();
    eng::UiSystem& ui = engine.ui();
    EXPECT_TRUE(ui.IsPointerOverUI({540, 1200}));
    EXPECT_TRUE(ui.IsPointerOverUI({340, 1000}));  // edges count
    // The panel is 400 wide around 540, so its left edge is 340 and 339 is just outside.
    EXPECT_FALSE(ui.IsPointerOverUI({339, 1000}));
    // The static query takes no point, so it depends on the pointer position set here.
    engine.SetPointer({540, 1200});
    EXPECT_TRUE(eng::EventSystem::IsPointerOverGameObject());

    group->blocksRaycasts = false;
    EXPECT_FALSE(ui.IsPointerOverUI({540, 1200}));
    // Each switch is put back before the next is tried, so every refusal has a single cause.
    group->blocksRaycasts = true;
    image->raycastTarget = false;
    EXPECT_FALSE(ui.IsPointerOverUI({540, 1200}));
    image->raycastTarget = true;
    panel->gameObject()->transform.setLocalScale(glm::vec3(0, 0, 1));  // a popup before it grows
    EXPECT_FALSE(ui.IsPointerOverUI({540, 1200}));
    panel->gameObject()->transform.setLocalScale(glm::vec3(1));
    canvasObj->SetActive(false);
    EXPECT_FALSE(ui.IsPointerOverUI({540, 1200}));
}

TEST(UiModelSlider, ValuesAreClampedToTheRangeAndRoundedForWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
    // Includes a reversed range, 10 to 0, in which 5 must survive, and a negative value that
    // rounds to the nearest whole number, -2.6 to -3.
    const Case cases[] = {
        {0, 1, false, 0.5f, 0.5f}, {0, 1, false, 2, 1},    {0, 1, false, -1, 0},     {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},    {0, 10, true, 11, 10},  {10, 0, false, 5, 5},     {-5, 5, true, -2.6f, -3},
    };
    eng::Engine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " set " + std::to_string(c.set));
        auto* s = engine.CreateObject("Slider")->AddComponent<eng::Slider>();
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        // Set after the range and the rounding flag, since those decide what is stored.
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.want);
    }

    auto* s = engine.CreateObject("Volume")->AddComponent<eng::Slider>();
    std::vector<float> heard;
    s->onValueChanged = [&](float v) { heard.push_back(v); };
    s->setValue(0.8f);
    s->setValue(0.8f);  // no change, no call
    s->setValue(5.0f);
    // The listener hears the clamped value, 1 rather than 5; this slider keeps its default range,
    // so the test also relies on a default maximum of 1.
    EXPECT_EQ(heard, (std::vector<float>{0.8f, 1.0f}));
    EXPECT_EQ(s->normalizedValue(), 1.0f);
    s->maxValue = 0.5f;  // the range shrinks under the value
    // No setValue follows the change of range, so value() itself must respect the new maximum; 0.5
    // is then the full range, hence a normalized value of 1.
    EXPECT_EQ(s->value(), 0.5f);
    EXPECT_EQ(s->normalizedValue(), 1.0f);
}

}  // namespace

}  // namespace ui_test
