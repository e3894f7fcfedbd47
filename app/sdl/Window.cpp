#include "app/sdl/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/sdl/FramePacer.h"
#include "app/sdl/FrameRenderer.h"
#include "app/sdl/Painter.h"
#include "app/sdl/Sound.h"
#include "engine/ChangeWatch.h"
#include "engine/Engine.h"
#include "engine/Ui.h"

namespace app {

eng::LocalSeconds SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return eng::DefaultClockStart();
    eng::LocalDateTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         // a leap second reads as the second before it
                         local.tm_sec > 59 ? 59 : local.tm_sec};
    return eng::IsValid(t) ? eng::ToLocalSeconds(t) : eng::DefaultClockStart();
}

std::string NoDisplayReason() {
    auto set = [](const char* v) {
        const char* s = std::getenv(v);
        return s && *s;
    };
    if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return {};
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

bool PixelsToCanvas(const Fit& fit, glm::vec2 px, glm::vec2* canvas) {
    if (!fit.InsideCanvas(px)) return false;
    *canvas = fit.ToCanvas(px);
    return true;
}

bool SafeToOpen(const std::string& url) {
    // Only web pages: an address from a file must never start a program or open a local file.
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    return (starts("https://") || starts("http://")) && url.find_first_of(" \t\r\n\"'`") == std::string::npos;
}

namespace {

// A line along the top of the window, over everything, for what the player must know
// before playing (a save that is not kept).
void DrawNotice(SDL_Renderer* r, TextCache* text, const std::string& line, int dw, int dh) {
    if (!text || line.empty()) return;
    int px = std::max(12, dh / 50);
    const TextCache::Entry& t = text->Get(line, px, true, 0);
    if (!t.texture) return;
    int w = std::min(t.w, dw - px);
    int h = t.w > 0 ? t.h * w / t.w : t.h;
    SDL_Rect box{dw / 2 - w / 2 - px / 2, px / 2, w + px, h + px / 2};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 120, 20, 20, 220);
    SDL_RenderFillRect(r, &box);
    SDL_Rect dst{dw / 2 - w / 2, px * 3 / 4, w, h};
    SDL_RenderCopy(r, t.texture, nullptr, &dst);
}

// Sleeps for `ms`, or less when input arrives. Only a video driver that can wait on the
// system's event queue wakes for input; SDL's fallback for the others looks at the queue
// every millisecond, a thousand wakes a second at rest, so those just sleep.
void WaitForInput(int ms) {
    static const bool waits = [] {
        const char* d = SDL_GetCurrentVideoDriver();
        const std::string name = d ? d : "";
        return name == "x11" || name == "wayland" || name == "windows" || name == "cocoa";
    }();
    if (waits)
        SDL_WaitEventTimeout(nullptr, ms);
    else
        SDL_Delay(static_cast<Uint32>(ms));
}

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~SdlWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

}  // namespace

// Everything the window keeps from one frame to the next. The loop body is one call,
// Frame(), so that a host which owns the loop itself (a browser page, which hands out
// frames from its own clock) drives the very same frame the desktop loop runs.
struct WindowLoop {
    eng::Engine& e;
    WindowOptions o;
    SdlWindow w;
    FramePacer pacer;
    std::unique_ptr<MixerOut> mixer;
    std::unique_ptr<SoundBridge> sound;
    std::unique_ptr<FrameRenderer> frame;
    eng::ChangeWatch changes;  // what the engine saw change since the last pass drew
    bool fontsStarted = false;
    bool software = false;  // the renderer draws into the window's surface
    Uint64 freq = 1, origin = 0;
    bool running = true;
    int exitCode = 0;
    long frames = 0;
    int quietPasses = 0;  // in a row, with steps taken and nothing drawn nor put in
    static constexpr int kPassesToRest = 30;
    // The picture on the screen must be drawn again whatever the game did: the first
    // frame, a window uncovered or resized, the notice coming or going.
    bool redraw = true;
    bool noticeShown = false;
    std::size_t urlsOpened = 0;
    WindowStats stats;
    SDL_Rect clear{0, 0, 0, 0};  // the edges kept clear: left, top, right, bottom (SetSafeArea)

    WindowLoop(eng::Engine& engine, const WindowOptions& options) : e(engine), o(options), pacer(options.dt, options.paced) {}
    ~WindowLoop() { Close(); }

    double seconds() const { return static_cast<double>(SDL_GetPerformanceCounter() - origin) / static_cast<double>(freq); }
    // 0 when the window is open, else the exit code (the message is printed).
    int Open();
    // One pass: input, the steps that are due, sound, drawing and, on the desktop, the
    // sleep until the next step. False once the window is to close.
    bool Frame();
    void Close();
};

int WindowLoop::Open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "truckload: cannot open the game window: %s. Use --headless --level N to play by script, or --screenshot FILE.png --level N to draw a level without a display.\n", SDL_GetError());
        return 1;
    }
    eng::Result<FontFiles> found = FindFonts(o.fontDir);
    if (!found) {
        std::fprintf(stderr, "truckload: %s\n", found.error().c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "truckload: cannot start the font library: %s\n", TTF_GetError());
        return 1;
    }
    fontsStarted = true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // A touch is taken once, as a touch: no mouse click made up from it as well.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    int width = o.width, height = o.height;
    if (width <= 0 || height <= 0) {
        // Half the canvas, or less on a short screen, keeping the portrait shape.
        height = 1200;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) height = std::min(height, usable.h * 9 / 10);
        width = height * 9 / 20;
    }
    w.window = SDL_CreateWindow("Truckload", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window) {
        std::fprintf(stderr, "truckload: cannot open the game window: %s. Use --headless or --screenshot FILE.png.\n", SDL_GetError());
        return 1;
    }
    // A GPU's renderer where the platform has one (a page draws through the browser's
    // WebGL canvas): shapes are pictures drawn once and copied, which a GPU does for next
    // to nothing, and a phone's screen has many pixels to fill. Where none opens (no GPU,
    // no GL driver), SDL's software renderer draws the same pictures into the window's
    // surface. SDL_RENDER_DRIVER=software asks for that one outright.
    // Nor may SDL put a GL context under the software renderer's window surface behind
    // our back: a GL driver stack costs far more memory than the whole game.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | (o.paced ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        std::fprintf(stderr, "truckload: no renderer for the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w.renderer, &info);
    // A page is handed its frames by the browser at the display's rate: it never sleeps.
    pacer.setVsync(o.hostPaced || (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);

    mixer = MixerOut::Open();
    sound = mixer ? std::make_unique<SoundBridge>(*mixer) : nullptr;
    frame = std::make_unique<FrameRenderer>(w.renderer, std::make_unique<TextCache>(w.renderer, *found));
    // A software renderer draws into the window's own surface, which keeps the last frame:
    // only what changed is drawn again. A GPU's back buffer is not kept across a present.
    software = std::string(info.name ? info.name : "") == "software";
    frame->setKeepsPixels(software);

    freq = SDL_GetPerformanceFrequency();
    origin = SDL_GetPerformanceCounter();
    urlsOpened = e.openedUrls.size();
    return 0;
}

bool WindowLoop::Frame() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(w.renderer, &dw, &dh);
    SDL_GetWindowSize(w.window, &ww, &wh);
    Fit fit = Fit::Within(dw, dh, clear);
    if (frame) frame->setClearEdges(clear);
    // The window's surface is made anew when the window changes size: asked for each pass.
    if (frame && software) frame->setSurface(SDL_GetWindowSurface(w.window));
    stats.drawableW = dw;
    stats.drawableH = dh;
    // Mouse and window events come in screen points; drawing is in drawable pixels.
    glm::vec2 toPixels(ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f,
                       wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f);
    if (o.beforeEvents && !o.beforeEvents(e)) return false;
    // A tap at `at`, counted in `taken`: the game gets it, and the car under it lights at once.
    auto tap = [&](glm::vec2 at, long& taken) {
        e.SetPointer(at);
        e.QueueTap(at);
        frame->NotePress(at, e.time().unscaledTime);
        ++taken;
    };
    SDL_Event ev;
    bool input = false;
    while (SDL_PollEvent(&ev)) {
        input = true;
        glm::vec2 canvas;
        switch (ev.type) {
        case SDL_QUIT: running = false; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID &&
                PixelsToCanvas(fit, glm::vec2(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)) * toPixels, &canvas))
                e.SetPointer(canvas);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive again as mouse clicks; they are taken below, once.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (PixelsToCanvas(fit, glm::vec2(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)) * toPixels, &canvas))
                tap(canvas, stats.clicks);
            break;
        case SDL_FINGERDOWN:
            if (PixelsToCanvas(fit, glm::vec2(ev.tfinger.x * static_cast<float>(dw), ev.tfinger.y * static_cast<float>(dh)), &canvas))
                tap(canvas, stats.touches);
            break;
        case SDL_KEYDOWN:
            if (ev.key.repeat) break;
            switch (ev.key.keysym.sym) {
            case SDLK_m: e.QueueKey('m'); break;
            case SDLK_b: e.QueueKey('b'); break;
            case SDLK_u: e.QueueKey('u'); break;
            case SDLK_a: e.QueueKey('a'); break;  // the ad test panel
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                // The game's back: it closes the popup on top, or asks whether to quit.
                e.QueueKey(eng::KeyEscape);
                break;
            default: break;
            }
            break;
        default: break;
        }
    }
    if (!running) return false;
    const int steps = pacer.StepsDue(seconds());
    for (int i = 0; i < steps && running; ++i) {
        e.Step(pacer.dt());
        if (e.quitRequested) running = false;
        if (o.maxFrames > 0 && ++frames >= o.maxFrames) running = false;
    }
    bool changed = false;
    if (steps > 0) {
        frame->TakeHaptics(e.time().unscaledTime);
        if (sound) sound->Update(e);
        changed = changes.Changed(e);
        pacer.setNextTimer(e.SecondsToNextTimer());
    }
    // Addresses the game asked to open (privacy policy, store page) go to the browser.
    for (; urlsOpened < e.openedUrls.size(); ++urlsOpened) {
        const std::string& url = e.openedUrls[urlsOpened];
        if (!SafeToOpen(url))
            std::fprintf(stderr, "truckload: not opening \"%s\": only web addresses are opened\n", url.c_str());
        else if (SDL_OpenURL(url.c_str()) != 0)
            std::fprintf(stderr, "truckload: cannot open %s in the browser: %s\n", url.c_str(), SDL_GetError());
    }
    const bool notice = !o.notice.empty() && e.time().unscaledTime < kNoticeSeconds;
    if (notice != noticeShown) redraw = true;
    // Nothing on the screen can change without a step of the game; steps in which the
    // engine saw nothing change draw nothing, and the screen keeps what it shows.
    bool presented = false;
    if (steps > 0 || redraw) {
        if (frame->RenderIfChanged(e, dw, dh, redraw, changed || redraw)) {
            if (notice) DrawNotice(w.renderer, frame->text(), o.notice, dw, dh);
            const double before = seconds();
            SDL_RenderPresent(w.renderer);
            pacer.NotePresent(seconds() - before);
            presented = true;
            ++stats.framesDrawn;
        }
        redraw = false;
        noticeShown = notice;
    }
    // Half a second of passes with nothing new to show and nothing from the player: the
    // loop rests (FramePacer::setResting) until something is drawn or comes in again.
    if (input || presented)
        quietPasses = 0;
    else if (steps > 0)
        ++quietPasses;
    pacer.setResting(quietPasses >= kPassesToRest);
    // A page returns to the browser, which calls again at the next display frame.
    if (o.hostPaced) return running;
    // Rounded up: waking a little early would find no step due and spin until one is.
    const double wait = pacer.SleepFor(seconds(), presented);
    if (wait > 0.0) WaitForInput(static_cast<int>(std::ceil(wait * 1000.0)));
    return running;
}

void WindowLoop::Close() {
    if (sound) sound->HaltAll();
    sound.reset();
    mixer.reset();
    frame.reset();  // its text textures and fonts go before the renderer and the font library
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    w.renderer = nullptr;
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
    if (fontsStarted) TTF_Quit();
    fontsStarted = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

WindowLoop* OpenWindowLoop(eng::Engine& e, const WindowOptions& o, int* exitCode) {
    auto loop = std::make_unique<WindowLoop>(e, o);
    *exitCode = loop->Open();
    if (*exitCode != 0) return nullptr;
    return loop.release();
}

bool WindowFrame(WindowLoop& loop) { return loop.Frame(); }

const WindowStats& StatsOf(const WindowLoop& loop) { return loop.stats; }

glm::vec2 CanvasToDrawable(const WindowLoop& loop, glm::vec2 canvas) {
    return Fit::Within(loop.stats.drawableW, loop.stats.drawableH, loop.clear).ToPixels(canvas);
}

void SetSafeArea(WindowLoop& loop, int left, int top, int right, int bottom) {
    const SDL_Rect now{left, top, right, bottom};
    if (now.x == loop.clear.x && now.y == loop.clear.y && now.w == loop.clear.w && now.h == loop.clear.h) return;
    loop.clear = now;
    loop.redraw = true;
}

int CloseWindowLoop(WindowLoop* loop) {
    int code = loop ? loop->exitCode : 0;
    delete loop;
    return code;
}

int RunWindow(eng::Engine& e, const WindowOptions& o) {
    int code = 0;
    WindowLoop* loop = OpenWindowLoop(e, o, &code);
    if (!loop) return code;
    while (WindowFrame(*loop)) {
    }
    return CloseWindowLoop(loop);
}

}  // namespace app
