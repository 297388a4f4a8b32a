// The application's window on a real X display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/RenderBackend.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/WindowFlags.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

namespace {

// A death test's child runs its test again from the start. It takes the server its parent started,
// named here, rather than start one of its own: a server of the child's would outlive a child that
// crashed, holding the death test's pipe open, and the parent would wait for its end for ever.
constexpr const char* GIVEN_DISPLAY = "TESSALINES_TEST_APPLICATION_DISPLAY";

bool displayCanBeHad() { return std::getenv(GIVEN_DISPLAY) || harness::VirtualDisplay::available(); }

// In the parent, a new server (screen is its "WIDTHxHEIGHTxDEPTH"), named in the environment for the
// child; in the child, that one. Empty when the server did not start.
std::string displayForDeathTest(std::unique_ptr<harness::VirtualDisplay>& server, const std::string& screen) {
    if (const char* given = std::getenv(GIVEN_DISPLAY)) return given;
    server = std::make_unique<harness::VirtualDisplay>(screen);
    if (!server->name()) return "";
    setenv(GIVEN_DISPLAY, server->name()->c_str(), 1);
    return *server->name();
}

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
[[noreturn]] void openAWindowForSdlsRendererAndEnd(const std::string& display) {
    // A hang ends the process by the alarm, which the test tells from an exit.
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    setenv("DISPLAY", display.c_str(), 1);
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
    const char* seen[] = {"the renderer came first", "the window was shown before its renderer was made",
                          "the window was never shown", "no renderer was made"};
    std::fprintf(stderr, "%s\n", seen[result]);
    std::fflush(stderr);
    _exit(result);
}

TEST(ApplicationDeathTest, SdlsRendererIsMadeBeforeTheWindowShows) {
    // The OpenGL renderer crashes when made for a window destroyed meanwhile, which once the window
    // is on screen anyone can do: it must exist before the window is shown.
    if (!displayCanBeHad()) GTEST_SKIP() << "Xvfb is not installed";
    std::unique_ptr<harness::VirtualDisplay> server;
    const std::string display = displayForDeathTest(server, "640x480x24");
    ASSERT_NE(display, "") << "Xvfb did not start: " << server->errorOutput();
    setenv("DISPLAY", display.c_str(), 1);
    const auto gl = platform::probeOpenGlRenderer("x11", harness::PATIENCE, [] { return false; });
    if (gl.kind == platform::OpenGlAnswer::Kind::NoOpenGl) GTEST_SKIP() << "no OpenGL on Xvfb: " << gl.detail;
    ASSERT_EQ(gl.kind, platform::OpenGlAnswer::Kind::Renderer) << gl.detail;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openAWindowForSdlsRendererAndEnd(display), testing::ExitedWithCode(0), "");
}

// On a window that exists, SDL's renderer is asked for and cannot be made (none of SDL's renderers
// draws into an 8-bit window with a palette): the compositor draws in its place, and the start says
// so. (Its frame is drawn; showing it on such a window fails, which it traces.) The exit code tells what was seen: 0
// the compositor drew the stage, 1 another back end, 2 the wrong pixels.
[[noreturn]] void drawWhereSdlsRendererCannotBeMade(const std::string& display) {
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("TESSALINES_RENDERER", "gpu", 1);
    int result = 0;
    {
        platform::WindowConfig config;
        config.width = 32;
        config.height = 24;
        config.color = 0x3366CC;
        config.title = "fallback";
        platform::Application application(config);
        application.renderFrame();
        const std::string backend = application.backend().name();
        const std::uint32_t pixel = application.pixelAt(16, 12);
        std::fprintf(stderr, "drawn by \"%s\", pixel %08x\n", backend.c_str(), static_cast<unsigned>(pixel));
        result = backend != "cpu" ? 1 : (pixel & 0xFFFFFFu) != 0x3366CCu ? 2 : 0;
    }
    std::fflush(stderr);
    _exit(result);
}

TEST(ApplicationDeathTest, TheCompositorDrawsWhereSdlsRendererCannotBeMade) {
    if (!displayCanBeHad()) GTEST_SKIP() << "Xvfb is not installed";
    std::unique_ptr<harness::VirtualDisplay> server;
    const std::string display = displayForDeathTest(server, "320x240x8");
    ASSERT_NE(display, "") << "Xvfb did not start: " << server->errorOutput();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWhereSdlsRendererCannotBeMade(display), testing::ExitedWithCode(0),
                "Drawing with the CPU compositor: TESSALINES_RENDERER=gpu");
}

}  // namespace
