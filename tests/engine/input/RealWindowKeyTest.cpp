// A key typed on a real X display reaches Input with the engine's key code. The test runs its own
// Xvfb server (or the display in $DISPLAY when Xvfb is missing), opens a real window, focuses it
// and types into it with xdotool.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/QVL.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "platform/Application.hpp"
#include "tests/harness/Harness.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

namespace {

bool haveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// An Xvfb server on a display number it picks itself; stopped when this object goes.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, STDOUT_FILENO);
                dup2(devnull, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (_pid < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 200) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::optional<std::string>& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::optional<std::string> _name;
};

TEST(RealWindow, TypedKeysReachInputWithEngineKeyCodes) {
    if (!haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    std::unique_ptr<VirtualDisplay> xvfb;
    if (haveProgram("Xvfb")) {
        xvfb = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(xvfb->name()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb->name()->c_str(), 1);
    } else if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "neither Xvfb nor a display";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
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
    // take a moment to map and focus the window on a loaded machine).
    const std::string type = "timeout 10 xdotool search --sync --name '^" + title +
                             "$' windowfocus --sync key --delay 20 a grave space >/dev/null 2>&1";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sawAll() && std::chrono::steady_clock::now() < deadline) {
        pump();
        Input::update();
        std::system(type.c_str());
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
