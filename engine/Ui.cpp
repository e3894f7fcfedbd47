/*
 * Works out where anchored rectangles land on the canvas and answers what is drawn, what lies
 * under a point and which button a tap presses. Nothing is cached: each query walks the live
 * hierarchy, so a moved anchor or changed scale shows in the next call. A tap collects the draw
 * order, tests it from the top down, then climbs from the front hit to a button, whose click runs
 * its listeners.
 */
#include "engine/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace eng {

// Ancestors without a RectTransform are skipped, so their local scale plays no part in placement;
// null means the canvas is the parent.
RectTransform* RectTransform::parentRect() const {
    for (GameObject* p = gameObject()->parentObject(); p; p = p->parentObject())
        if (auto* r = p->GetComponent<RectTransform>()) return r;
    return nullptr;
}

namespace {
// Where a rectangle's pivot lands on the canvas, the scale it is drawn at there, and its
// own size before scaling.
struct Placement {
    glm::vec2 pivotOnCanvas;
    glm::vec2 scale;
    glm::vec2 size;
};

// Recurses up to the canvas, then resolves each level in its parent's unscaled space. With default
// anchors and pivots, a parent at (540, 1200) scaled by 0.5 puts a child offset by (10, 0) at
// (545, 1200).
Placement PlaceOnCanvas(const RectTransform& r) {
    // The parent's rectangle in its own unscaled space, with its pivot at the origin; the
    // canvas itself is a parent with its pivot at the bottom-left corner.
    glm::vec2 parentSize = kCanvasSize, parentPivot{0, 0}, parentOrigin{0, 0}, parentScale{1, 1};
    if (const RectTransform* p = r.parentRect()) {
        Placement pp = PlaceOnCanvas(*p);
        parentSize = pp.size;
        parentPivot = p->pivot;
        parentOrigin = pp.pivotOnCanvas;
        parentScale = pp.scale;
    }
    glm::vec2 low = -parentSize * parentPivot;
    glm::vec2 aMin = low + parentSize * r.anchorMin;
    glm::vec2 aMax = low + parentSize * r.anchorMax;
    glm::vec2 pivotLocal = aMin + (aMax - aMin) * r.pivot + r.anchoredPosition;
    glm::vec3 s = r.gameObject()->transform.localScale();
    // Size stays unscaled because children resolve their anchors against it; the accumulated scale
    // travels separately, so it is applied once.
    return Placement{parentOrigin + parentScale * pivotLocal, parentScale * glm::vec2(s.x, s.y),
                     (aMax - aMin) + r.sizeDelta};
}
}  // namespace

Rect RectTransform::CanvasRect() const {
    Placement p = PlaceOnCanvas(*this);
    glm::vec2 scaled = p.size * p.scale;
    // Scaling is about the pivot: 100 wide at scale 0.5 with a centred pivot at x = 545 spans 520
    // to 570.
    return Rect{p.pivotOnCanvas.x - scaled.x * pivot.x, p.pivotOnCanvas.y - scaled.y * pivot.y, scaled.x, scaled.y};
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    // sizeDelta is added to the span between the anchors, so zero here means exactly the parent's
    // size, whatever the pivot.
    sizeDelta = {0, 0};
}

float Graphic::EffectiveAlpha() const {
    float a = color.a;
    // Starts at the graphic's own object, and groups multiply: two at 0.5 leave a quarter of the
    // colour's alpha.
    for (const GameObject* g = gameObject(); g; g = g->parentObject())
        if (auto* cg = g->GetComponent<CanvasGroup>()) a *= cg->alpha;
    return a;
}

bool Button::CanPress() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const GameObject* g = gameObject(); g; g = g->parentObject())
        if (auto* cg = g->GetComponent<CanvasGroup>(); cg && !cg->interactable) return false;
    return true;
}

bool Button::Click() {
    if (!CanPress()) return false;
    lastPressedFrame = Engine::Current().time().frameCount;
    auto handlers = onClick_;  // a handler may change the listeners
    for (auto& h : handlers) h();
    return true;
}

namespace {
float ClampToSlider(float v, float minValue, float maxValue, bool wholeNumbers) {
    // The bounds may be given in reverse; std::clamp needs them ordered.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}
}  // namespace

// Clamped on reading without touching value_: a stored 5 reads as 3 while the maximum is 3, and as
// 5 again once it is raised.
float Slider::value() const { return ClampToSlider(value_, minValue, maxValue, wholeNumbers); }

void Slider::setValue(float v) {
    v = ClampToSlider(v, minValue, maxValue, wholeNumbers);
    if (v == value_) return;
    // Stored before the callback, so a handler that reads value() sees the new one, and one that
    // sets the same value again ends at the check above.
    value_ = v;
    if (onValueChanged) onValueChanged(v);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return (value() - minValue) / (maxValue - minValue);
}

namespace {
// Parents come before their children and later siblings after earlier ones, which is back to
// front. An inactive object cuts off its whole subtree; one without a RectTransform is left out,
// but its children are still visited.
void CollectUi(GameObject* g, std::vector<GameObject*>& out) {
    if (!g->activeSelf()) return;
    if (g->GetComponent<RectTransform>()) out.push_back(g);
    for (Transform* c : g->transform.children()) CollectUi(c->gameObject(), out);
}
bool BlocksRaycasts(const GameObject* g) {
    for (const GameObject* p = g; p; p = p->parentObject())
        if (auto* cg = p->GetComponent<CanvasGroup>(); cg && !cg->blocksRaycasts) return false;
    return true;
}
}  // namespace

std::vector<GameObject*> UiSystem::DrawOrder() const {
    Engine& e = Engine::Current();
    std::vector<Canvas*> canvases;
    for (Canvas* c : e.FindObjectsOfType<Canvas>())
        if (!c->gameObject()->GetComponentInParent<Canvas>() || c->gameObject()->GetComponentInParent<Canvas>() == c)
            canvases.push_back(c);
    // Only root-most canvases start a walk; nested ones are drawn with their parent.
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases) {
        bool nested = false;
        for (GameObject* p = c->gameObject()->parentObject(); p; p = p->parentObject())
            if (p->GetComponent<Canvas>()) nested = true;
        if (!nested) roots.push_back(c);
    }
    // Stable, so canvases with equal sortingOrder keep the order they were found in.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<GameObject*> out;
    for (Canvas* c : roots) CollectUi(c->gameObject(), out);
    return out;
}

std::vector<GameObject*> UiSystem::RaycastAll(glm::vec2 p) const {
    std::vector<GameObject*> order = DrawOrder();
    std::vector<GameObject*> hits;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        auto* gr = g->GetComponent<Graphic>();
        if (!gr || !gr->raycastTarget || !gr->isActiveAndEnabled() || !BlocksRaycasts(g)) continue;
        auto* rt = g->GetComponent<RectTransform>();
        // rt needs no null check, since DrawOrder lists only objects that have a RectTransform.
        if (rt->CanvasRect().Contains(p)) hits.push_back(g);
    }
    return hits;
}

bool UiSystem::TapAt(glm::vec2 p) {
    auto hits = RaycastAll(p);
    if (hits.empty()) return false;
    // Only the topmost hit counts, so a plain image over a button swallows the tap. The climb lets
    // a label press the button around it; a disabled Button is passed over, while an enabled one
    // that cannot be pressed ends the search with false.
    for (GameObject* g = hits.front(); g; g = g->parentObject())
        if (auto* b = g->GetComponent<Button>(); b && b->enabled()) return b->Click();
    return false;
}

Button* UiSystem::FindButton(const std::string& objectName) const {
    // The first match wins when names repeat. The button may still refuse its click, as neither
    // enabled nor interactable is checked here.
    for (Button* b : Engine::Current().FindObjectsOfType<Button>(true))
        if (b->gameObject()->name == objectName && b->gameObject()->activeInHierarchy()) return b;
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject() {
    Engine& e = Engine::Current();
    return e.ui().IsPointerOverUI(e.pointer());
}

}  // namespace eng
