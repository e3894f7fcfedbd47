// The game in a window: portrait, resizable, high-DPI aware, about 60 frames a second
// with vsync. Each frame feeds the taps, pointer and keys of the frame to the engine,
// steps it by a fixed delta, follows the audio model and draws.
#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/LocalClock.h"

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
    bool hostPaced = false;          // the host hands out frames at the display's rate (a page)
};

// What the window has seen and done so far, for a host that reports on it.
struct WindowStats {
    long framesDrawn = 0;
    long touches = 0;  // taps taken from fingers
    long clicks = 0;   // taps taken from the mouse
    int drawableW = 0, drawableH = 0;
};

// How long the window shows a notice, in seconds of real time.
constexpr double kNoticeSeconds = 8.0;

// The system's local date and time: the clock the window hands the game (a page's is
// the browser's).
eng::LocalSeconds SystemLocalTime();

// Why the window cannot open, or empty when it may: no DISPLAY nor WAYLAND_DISPLAY and
// no SDL_VIDEODRIVER chosen by hand.
std::string NoDisplayReason();

// Runs until the window closes or the game quits. Returns the process exit code.
int RunWindow(eng::Engine& e, const WindowOptions& o);

// The same loop for a host that owns the loop itself (a browser page): open the window,
// call WindowFrame once per frame the host gives until it returns false, then close.
// Open returns null with *exitCode set (and the reason printed) when the window cannot
// open. The engine must outlive the loop.
struct WindowLoop;
WindowLoop* OpenWindowLoop(eng::Engine& e, const WindowOptions& o, int* exitCode);
bool WindowFrame(WindowLoop& loop);
const WindowStats& StatsOf(const WindowLoop& loop);
// A canvas point (1080 x 2400, origin bottom-left) in the window's drawable pixels, as
// the last frame drew it.
glm::vec2 CanvasToDrawable(const WindowLoop& loop, glm::vec2 canvas);
// The drawable pixels at the window's left, top, right and bottom edges that the canvas
// keeps clear of (a page's safe areas); all zero at first.
void SetSafeArea(WindowLoop& loop, int left, int top, int right, int bottom);
int CloseWindowLoop(WindowLoop* loop);  // returns the exit code; deletes the loop

// A pointer position in drawable pixels as a canvas point; false outside the canvas.
bool PixelsToCanvas(const Fit& fit, glm::vec2 px, glm::vec2* canvas);

// Whether an address may be handed to the system browser: http(s) only, no blanks or quotes.
bool SafeToOpen(const std::string& url);

}  // namespace app
