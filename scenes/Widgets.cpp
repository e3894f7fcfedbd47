/*
 * Builds scene objects in code out of a few layers. Make creates a bare object in the current
 * engine and Rect gives it a place; the labels, pictures and buttons stack their components on
 * those two, and the panels and popups are put together from the same helpers on top of a
 * full-screen shade. The helpers keep no state: what they build belongs to the scene, and the
 * caller gets back the component or object it will go on to fill. Panels and popups come back
 * switched off, and so does the sound object, which the caller switches on after finishing it.
 */
#include "scenes/Widgets.h"

#include <cstdio>
#include <iterator>

#include "engine/Audio.h"
#include "scenes/GameView.h"
#include "ui/sound_controller.h"

namespace scenes {

namespace {
// Every number a rule plays, up to the settings panel's own (28).
constexpr int kSoundCount = 29;
// Must stay below kSoundCount: the loop in BuildSounds gives the music clip to the source with
// this number, so a higher value would leave the scene without a music source.
constexpr int kMusicSound = 27;
// The clips of the first numbers, by the sounds the front end knows (scenes/GameView.h).
const char* const kSoundClips[] = {cue::kClick, cue::kParked, cue::kFailed, cue::kWon, cue::kTruck, cue::kStart};

// A full-screen shade of `sprite` in `color`, tagged as a panel.
eng::GameObject* Shade(const std::string& name, eng::GameObject* parent, const std::string& sprite, eng::Color color) {
    // The tag goes on the shade itself, the root of the panel, so switching that one object on or
    // off opens or closes the panel with everything under it.
    eng::GameObject* g = Make(name, parent);
    g->tag = "Panel";
    g->AddComponent<eng::RectTransform>()->Stretch();
    auto* shade = g->AddComponent<eng::Image>();
    shade->sprite = sprite;
    shade->color = color;
    return g;
}
}  // namespace

eng::GameObject* Make(const std::string& name, eng::GameObject* parent) {
    return eng::Engine::Current().CreateObject(name, parent);
}

eng::RectTransform* Rect(eng::GameObject* g, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto* rt = g->AddComponent<eng::RectTransform>();
    rt->Place(anchor, pos, size);
    return rt;
}

eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 const std::string& text, float fontSize) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, anchor, pos, size);
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    // Labels never swallow a tap meant for what lies under them.
    t->raycastTarget = false;
    return t;
}

eng::Image* Picture(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                    const std::string& sprite) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, anchor, pos, size);
    auto* img = g->AddComponent<eng::Image>();
    img->sprite = sprite;
    img->raycastTarget = false;
    return img;
}

eng::Button* MakeButton(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, const std::string& sprite) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, anchor, pos, size);
    auto* img = g->AddComponent<eng::Image>();
    img->sprite = sprite;
    auto* b = g->AddComponent<eng::Button>();
    // The icon must stay the first child, since the lock looks for it there. Its picture is found
    // by name: a button drawn with "play" shows "play_icon" on top. It takes no taps, so they
    // reach the button behind it.
    eng::GameObject* icon = Make(name + "Icon", g);
    icon->AddComponent<eng::RectTransform>()->Stretch();
    auto* iconImg = icon->AddComponent<eng::Image>();
    iconImg->sprite = sprite + "_icon";
    iconImg->raycastTarget = false;
    return b;
}

eng::Button* TextButton(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                        const std::string& caption, std::function<void()> onClick, float fontSize) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, {0.5f, 0.5f}, pos, size);
    // No picture of its own: the face is the plain button, the caption is all it shows.
    g->AddComponent<eng::Image>();
    auto* b = g->AddComponent<eng::Button>();
    Label(name + "Text", g, {0.5f, 0.5f}, {0.0f, 0.0f}, size, caption, fontSize);
    // Without this test an empty function would be bound as a listener, and calling an empty
    // std::function throws.
    if (onClick) b->AddListener(std::move(onClick));
    return b;
}

eng::Button* CloseButton(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                         const std::string& caption, std::function<void()> onClick) {
    eng::Button* b = TextButton(name, parent, pos, size, caption, std::move(onClick));
    b->gameObject()->tag = "CloseButton";
    return b;
}

eng::GameObject* Panel(const std::string& name, eng::GameObject* parent, const std::string& title) {
    eng::GameObject* g = Shade(name, parent, "panel", eng::Color{0.0f, 0.0f, 0.0f, 0.75f});
    Label(name + "Title", g, {0.5f, 0.5f}, {0.0f, 400.0f}, {900.0f, 160.0f}, title, 96.0f);
    // Switched off last, once the title is in place. Children added later by the caller stay
    // hidden with the panel until it is shown.
    g->SetActive(false);
    return g;
}

eng::GameObject* Popup(const std::string& name, eng::GameObject* parent, const std::string& title, glm::vec2 size,
                       eng::GameObject** board) {
    eng::GameObject* g = Shade(name, parent, "shade", eng::Color{0.0f, 0.0f, 0.0f, 0.6f});
    eng::GameObject* b = Make(name + "Board", g);
    Rect(b, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    b->AddComponent<eng::Image>()->sprite = "popup";
    // Anchored to the board's top edge, with the title 90 units below it. The width follows the
    // board: a board 900 wide gets a title box of 820.
    Label(name + "Title", b, {0.5f, 1.0f}, {0.0f, -90.0f}, {size.x - 80.0f, 120.0f}, title, 76.0f);
    if (board) *board = b;
    g->SetActive(false);
    return g;
}

eng::GameObject* Notice(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, eng::Image** board) {
    eng::Image* img = Picture(name, parent, anchor, pos, size, "popup");
    // The picture already ignores taps, so the tag alone makes this a panel. Unlike Panel and
    // Popup it is left active here.
    img->gameObject()->tag = "Panel";
    if (board) *board = img;
    return img->gameObject();
}

eng::Slider* Bar(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    eng::GameObject* g = Make(name, parent);
    Rect(g, {0.5f, 0.5f}, pos, size);
    auto* s = g->AddComponent<eng::Slider>();
    s->minValue = 0.0f;
    s->maxValue = 1.0f;
    return s;
}

// Uses the engine it is given rather than the current one, and makes a root object. A higher
// sortingOrder draws the canvas over those with a lower one.
eng::GameObject* UiCanvas(eng::Engine& engine, const std::string& name, int sortingOrder) {
    eng::GameObject* canvas = engine.CreateObject(name);
    canvas->AddComponent<eng::Canvas>()->sortingOrder = sortingOrder;
    canvas->AddComponent<eng::RectTransform>()->Stretch();
    return canvas;
}

sound_controller* BuildSounds(eng::Engine& engine) {
    eng::GameObject* soundObj = engine.CreateObject("sound_controller");
    // Off before the controller is added, so the controller is not active while its list of
    // sources is still empty.
    soundObj->SetActive(false);
    auto* sounds = soundObj->AddComponent<sound_controller>();
    for (int i = 0; i < kSoundCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Sound_%02d", i);
        auto* src = Make(name, soundObj)->AddComponent<eng::AudioSource>();
        // Numbers 0 to 5 take the named clips and the rest are named after their number: 6 plays
        // "sound_6" and 28 plays "sound_28". The music number first gets such a name too, and the
        // test below replaces it.
        src->clip = i < static_cast<int>(std::size(kSoundClips)) ? kSoundClips[i] : "sound_" + std::to_string(i);
        if (i == kMusicSound) {
            src->clip = cue::kMusic;
            src->loop = true;
        }
        // Sources are added in counting order, so a sound's number is also its index in this list.
        sounds->sounds.push_back(src);
    }
    sounds->sound_no = kMusicSound;
    // Switched on by the caller once the switch images are set.
    return sounds;
}

}  // namespace scenes
