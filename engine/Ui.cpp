#include "engine/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace eng {

RectTransform* RectTransform::parentRect() const {
    for (GameObject* p = gameObject()->parentObject(); p; p = p->parentObject())
        if (auto* r = p->GetComponent<RectTransform>()) return r;
    return nullptr;
}

Rect RectTransform::CanvasRect() const {
    Rect parent = {0, 0, kCanvasSize.x, kCanvasSize.y};
    if (RectTransform* p = parentRect()) parent = p->CanvasRect();
    glm::vec2 aMin(parent.x + parent.w * anchorMin.x, parent.y + parent.h * anchorMin.y);
    glm::vec2 aMax(parent.x + parent.w * anchorMax.x, parent.y + parent.h * anchorMax.y);
    glm::vec2 size = (aMax - aMin) + sizeDelta;
    glm::vec2 anchorRef = aMin + (aMax - aMin) * pivot;
    glm::vec2 pivotPos = anchorRef + anchoredPosition;
    glm::vec3 s = gameObject()->transform.localScale;
    glm::vec2 scaled(size.x * s.x, size.y * s.y);
    return Rect{pivotPos.x - scaled.x * pivot.x, pivotPos.y - scaled.y * pivot.y, scaled.x, scaled.y};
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
    sizeDelta = {0, 0};
}

float Graphic::EffectiveAlpha() const {
    float a = color.a;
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

void Slider::setValue(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    if (onValueChanged) onValueChanged(v);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return (value_ - minValue) / (maxValue - minValue);
}

namespace {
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
        if (rt->CanvasRect().Contains(p)) hits.push_back(g);
    }
    return hits;
}

bool UiSystem::TapAt(glm::vec2 p) {
    auto hits = RaycastAll(p);
    if (hits.empty()) return false;
    for (GameObject* g = hits.front(); g; g = g->parentObject())
        if (auto* b = g->GetComponent<Button>(); b && b->enabled()) return b->Click();
    return false;
}

Button* UiSystem::FindButton(const std::string& objectName) const {
    for (Button* b : Engine::Current().FindObjectsOfType<Button>(true))
        if (b->gameObject()->name == objectName && b->gameObject()->activeInHierarchy()) return b;
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject() {
    Engine& e = Engine::Current();
    return e.ui().IsPointerOverUI(e.pointer());
}

}  // namespace eng
