// A key typed on a real X display reaches Input with the engine's key code. The test runs its own
// Xvfb server, opens a real window, focuses it and types into it with xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/QVL.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "platform/system/Application.hpp"
#include "tests/harness/Commands.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

namespace {

TEST(RealWindow, TypedKeysReachInputWithEngineKeyCodes) {
    if (!harness::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // Never on a display it did not start: it takes the focus and types, and on the user's display
    // the keys would go wherever they were working.
    if (!harness::VirtualDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed: the test types into a window on a display of its own";
    harness::VirtualDisplay xvfb;
    ASSERT_TRUE(xvfb.name()) << "Xvfb did not start: " << xvfb.errorOutput();
    setenv("DISPLAY", xvfb.name()->c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The compositor, told: the question to OpenGL is a child process that a loaded machine slows
    // many times over, and this test is about keys.
    setenv("TESSALINES_RENDERER", "cpu", 1);
    // Plain X11 drawing for the window surface: a GL stand-in would only bring a software GL driver
    // (and its own leaks) into the test.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    harness::Harness::resetStatics();

    const std::string title = "tessalines-keys-" + std::to_string(getpid());
    platform::WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.title = title;
    auto app = std::make_unique<platform::Application>(config);
    QVL::stage = app->stagePtr();
    Input::enable();
    ASSERT_TRUE(Input::enabled());

    auto pump = [&] {
        app->pollWindowEvents();
        app->dispatchEvents();
        app->renderFrame();
    };
    auto sawAll = [] { return Input::pressed(Key::A) && Input::pressed(Key::TILDE) && Input::pressed(Key::SPACE); };
    // Focus the window and type; repeat until the keys arrive (the window manager-less server may
    // take a moment to map and focus the window on a loaded machine, where each try is slow too:
    // the limit only tells keys that never come).
    const harness::Command type{.words = {"xdotool", "search", "--sync", "--name", "^" + title + "$", "windowfocus",
                                          "--sync", "key", "--delay", "20", "a", "grave", "space"},
                                .set = {{"DISPLAY", *xvfb.name()}},
                                .limit = std::chrono::seconds(10)};
    auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (!sawAll() && std::chrono::steady_clock::now() < deadline) {
        pump();
        Input::update();
        harness::runCommand(type);
        for (int i = 0; i < 50 && !sawAll(); ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(Input::pressed(Key::A)) << "last key " << Input::lastKey;
    EXPECT_TRUE(Input::pressed(Key::TILDE));
    EXPECT_TRUE(Input::pressed(Key::SPACE));
    EXPECT_TRUE(Input::released(Key::A));
    EXPECT_FALSE(Input::pressed(97)) << "SDL's own code for a must not leak through";
    EXPECT_EQ(Input::keyString.substr(Input::keyString.size() >= 2 ? Input::keyString.size() - 2 : 0), "a ");

    QVL::stage.reset();
    app.reset();
    harness::Harness::resetStatics();
}

}  // namespace
