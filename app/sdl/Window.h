// The game in a window: portrait, resizable, high-DPI aware, about 60 frames a second
// with vsync. Each frame feeds the taps, pointer and keys of the frame to the engine,
// steps it by a fixed delta, follows the audio model and draws.
#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

namespace eng {
class Engine;
}  // namespace eng

namespace app {

struct Fit;

struct WindowOptions {
    int width = 0, height = 0;       // window size in screen points; 0: fit the screen
    double dt = 1.0 / 60.0;          // game seconds per frame, whatever the display does
    std::string fontDir;             // empty: the default DejaVu folder
    long maxFrames = 0;              // stop after this many frames; 0: run until closed
    // Called before each pass reads its events (a test's fingers queue theirs here);
    // returning false closes the window. Empty: none.
    std::function<bool(eng::Engine&)> beforeEvents;
    bool paced = true;               // hold each frame to dt of real time (vsync or a wait)
    std::string notice;              // shown over the top of the game for a while; empty: none
};

// How long the window shows a notice, in seconds of real time.
constexpr double kNoticeSeconds = 8.0;

// Why the window cannot open, or empty when it may: no DISPLAY nor WAYLAND_DISPLAY and
// no SDL_VIDEODRIVER chosen by hand.
std::string NoDisplayReason();

// Runs until the window closes or the game quits. Returns the process exit code.
int RunWindow(eng::Engine& e, const WindowOptions& o);

// A pointer position in drawable pixels as a canvas point; false outside the canvas.
bool PixelsToCanvas(const Fit& fit, glm::vec2 px, glm::vec2* canvas);

// Whether an address may be handed to the system browser: http(s) only, no blanks or quotes.
bool SafeToOpen(const std::string& url);

}  // namespace app
