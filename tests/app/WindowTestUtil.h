// The fixture of the window tests, on SDL's offscreen video driver and its dummy audio
// driver (no display, no sound device needed): a session for the window to show, the
// window's options, and SDL's event queue, which a test fills before the window reads it.
#pragma once
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "app/headless/Driver.h"
#include "app/sdl/Window.h"
#include "engine/Engine.h"

namespace window_test {

class OffscreenWindow : public ::testing::Test {
protected:
    std::unique_ptr<driver::Session> session;
    app::WindowOptions options;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Opens the event queue, where events queued before the window opens wait for its
    // first frame, and makes the window a phone's, drawing frames as fast as they come
    // (no waiting on the clock).
    void OpenEvents() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        options.width = 540;
        options.height = 1200;
        options.paced = false;
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    eng::Engine& engine() { return session->engine(); }
};

}  // namespace window_test
#endif
