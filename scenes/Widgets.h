// The pieces every scene's user interface is made of: labels, buttons with a picture or a
// caption, full-screen panels with a title, sliders, and the numbered sounds. Panels carry
// the tag "Panel" (the driver's snapshot lists the open ones); a button that closes what
// it sits on carries the tag "CloseButton", which the back key presses.
#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/Engine.h"
#include "engine/Ui.h"

class sound_controller;

namespace scenes {

eng::GameObject* Make(const std::string& name, eng::GameObject* parent = nullptr);
eng::RectTransform* Rect(eng::GameObject* g, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size);
eng::Text* Label(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 const std::string& text, float fontSize);
eng::Image* Picture(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                    const std::string& sprite);
// A button whose picture is its first child (the lock fades that child).
eng::Button* MakeButton(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, const std::string& sprite);
// A button with a caption; `onClick` is bound when given.
eng::Button* TextButton(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                        const std::string& caption, std::function<void()> onClick = {}, float fontSize = 60.0f);
// The same, tagged as the close button of what it sits on.
eng::Button* CloseButton(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                         const std::string& caption, std::function<void()> onClick);
// A full-screen shade with a title, inactive until shown.
eng::GameObject* Panel(const std::string& name, eng::GameObject* parent, const std::string& title);
// A popup: a shade with a framed board of `size` in the middle, a title on the board.
// Children go on the returned board's object; the popup itself is the board's parent.
eng::GameObject* Popup(const std::string& name, eng::GameObject* parent, const std::string& title, glm::vec2 size,
                       eng::GameObject** board);
// A notice: a board that lets taps through to what lies under it, tagged as a panel. Its
// text goes on the returned object; the caller hides it until shown. `board` gets the
// board's picture when asked for.
eng::GameObject* Notice(const std::string& name, eng::GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, eng::Image** board = nullptr);
eng::Slider* Bar(const std::string& name, eng::GameObject* parent, glm::vec2 pos, glm::vec2 size);
eng::GameObject* UiCanvas(eng::Engine& engine, const std::string& name, int sortingOrder = 0);

// The numbered sounds of a scene, with the music source.
sound_controller* BuildSounds(eng::Engine& engine);

}  // namespace scenes
