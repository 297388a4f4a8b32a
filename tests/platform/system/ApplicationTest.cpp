// The application's window on a real X display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/render/RenderBackend.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/WindowFlags.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

namespace {

// Whether the window had its renderer when it was shown: none until it is shown.
enum class Shown { NotYet, WithoutRenderer, WithRenderer };
Shown g_shown = Shown::NotYet;

int watchTheShowing(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN && g_shown == Shown::NotYet) {
        SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
        g_shown = window && SDL_GetRenderer(window) ? Shown::WithRenderer : Shown::WithoutRenderer;
    }
    return 1;
}

// Runs in a process of its own: Mesa's driver stays loaded once used and keeps memory that the leak
// check cannot tell from ours, and the process ends without either. The exit code tells what was
// seen: 0 the renderer came first, 1 the window was shown without it, 2 never shown, 3 no renderer.
[[noreturn]] void openAWindowForSdlsRendererAndEnd(harness::VirtualDisplay& display) {
    // A hang ends the process by the alarm, which the test tells from an exit.
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    setenv("DISPLAY", display.name()->c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    setenv("TESSALINES_RENDERER", "gpu", 1);
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    // SDL tells its event watchers of the window's showing from within SDL_ShowWindow.
    SDL_AddEventWatch(watchTheShowing, nullptr);
    int result = 0;
    {
        platform::WindowConfig config;
        config.width = 320;
        config.height = 240;
        config.flags = platform::WindowFlags::HARDWARE;
        config.title = "order";
        platform::Application application(config);
        const bool rendered = std::string(application.backend().name()) == "sdl";
        if (!rendered)
            result = 3;
        else
            result = g_shown == Shown::WithRenderer ? 0 : g_shown == Shown::WithoutRenderer ? 1 : 2;
    }
    display.stop();
    const char* seen[] = {"the renderer came first", "the window was shown before its renderer was made",
                          "the window was never shown", "no renderer was made"};
    std::fprintf(stderr, "%s\n", seen[result]);
    std::fflush(stderr);
    _exit(result);
}

TEST(ApplicationDeathTest, SdlsRendererIsMadeBeforeTheWindowShows) {
    // The OpenGL renderer crashes when made for a window destroyed meanwhile, which once the window
    // is on screen anyone can do: it must exist before the window is shown.
    if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    harness::VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    setenv("DISPLAY", display.name()->c_str(), 1);
    const auto gl = platform::probeOpenGlRenderer("x11", harness::PATIENCE, [] { return false; });
    if (gl.kind == platform::OpenGlAnswer::Kind::NoOpenGl) GTEST_SKIP() << "no OpenGL on Xvfb: " << gl.detail;
    ASSERT_EQ(gl.kind, platform::OpenGlAnswer::Kind::Renderer) << gl.detail;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openAWindowForSdlsRendererAndEnd(display), testing::ExitedWithCode(0), "");
}

}  // namespace
