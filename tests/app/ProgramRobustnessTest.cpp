// The built program under conditions a user or a hostile environment creates: the display going
// away under it, no display at all, standard output closed or a pipe nobody reads. Each test
// starts the real executable on its own Xvfb server and waits for its window before acting.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;
using namespace std::chrono_literals;

namespace {

const char* const windowTitle = "Tessalines #Corvanta";

bool haveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// Waits until the program's window is mapped on the display: the program has opened its
// connection and reached its loop's start. False when it did not show up in time.
bool windowShown(const std::string& display) {
    std::string command = "DISPLAY=" + display + " timeout 30 xdotool search --sync --onlyvisible --name '^" +
                          windowTitle + "$' >/dev/null 2>&1";
    // A search can fail at once when a window it is looking at goes away under it (the program's
    // short-lived renderer probe does), so search again until the deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::system(command.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Options for a run on the given display through the X11 driver, as on a user's desktop: no video
// driver chosen in the environment (ctest sets the dummy one for the unit tests).
ProgramOptions onDisplay(const std::filesystem::path& exe, const std::string& display) {
    ProgramOptions options;
    options.executable = exe;
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.set = {{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}};
    return options;
}

class ProgramRobustness : public ::testing::Test {
protected:
    void SetUp() override {
        _exe = TESSALINES_EXECUTABLE;
        if (!std::filesystem::exists(_exe)) GTEST_SKIP() << "the program is not built";
    }
    // Skips the test when there is no way to run an X server and find the window.
    bool canRunDisplay() const { return VirtualDisplay::available() && haveXdotool(); }

    std::filesystem::path _exe;
};

TEST_F(ProgramRobustness, LosingTheDisplayEndsTheProgramWithAMessage) {
    if (!canRunDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // The display goes at various moments: while the program connects, right as its window shows
    // and later from its running loop. Each must end the process, not hang it.
    struct Try {
        bool waitForWindow;
        std::chrono::milliseconds after;
    };
    const Try tries[] = {{false, 0ms},  {false, 100ms}, {true, 0ms},   {true, 10ms},   {true, 50ms},
                         {true, 100ms}, {true, 250ms},  {true, 500ms}, {true, 1000ms}, {true, 2000ms}};
    for (const Try& t : tries) {
        SCOPED_TRACE(std::string(t.waitForWindow ? "after the window, " : "from the start, ") +
                     std::to_string(t.after.count()) + " ms");
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        ProgramProcess program(onDisplay(_exe, *display.name()));
        ASSERT_TRUE(program.started());
        if (t.waitForWindow) {
            ASSERT_TRUE(windowShown(*display.name())) << program.errorOutput();
        }
        std::this_thread::sleep_for(t.after);
        display.stop();
        auto status = program.waitFor(5s);
        ASSERT_TRUE(status) << "still running 5 s after the display went away";
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
        std::string err = program.errorOutput();
        EXPECT_TRUE(err.find("Error: lost the connection to the display") != std::string::npos ||
                    err.find("Error: cannot open a window: ") != std::string::npos)
            << err;
    }
}

TEST_F(ProgramRobustness, WithoutADisplayItSaysSoAndEnds) {
    struct Case {
        const char* name;
        std::optional<std::string> display;
    };
    // A display number with no server behind it.
    std::string unused = ":" + std::to_string(900 + getpid() % 90);
    for (const Case& c : {Case{"no DISPLAY", std::nullopt}, Case{"DISPLAY names no server", unused}}) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        options.executable = _exe;
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"};
        options.set = {{"SDL_AUDIODRIVER", "dummy"}};
        if (c.display) options.set.emplace_back("DISPLAY", *c.display);
        ProgramProcess program(options);
        auto status = program.waitFor(5s);
        ASSERT_TRUE(status) << "still running after 5 s: a window nobody can see";
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
        EXPECT_NE(program.errorOutput().find("Error: cannot open a window: "), std::string::npos)
            << program.errorOutput();
    }
}

TEST_F(ProgramRobustness, UnwritableStandardOutputNeitherHangsNorKills) {
    if (!canRunDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // A copy of the program with its assets (the title needs its picture); it writes the line that
    // names its renderer at start.
    harness::ScopedDirectory dir;
    auto exe = dir.path() / "tessalines";
    std::filesystem::copy_file(_exe, exe);
    auto assets = _exe.parent_path();
    std::filesystem::copy_file(assets / "manifest", dir.path() / "manifest");
    for (const char* folder : {"graphics", "font", "audio"})
        std::filesystem::copy(assets / folder, dir.path() / folder, std::filesystem::copy_options::recursive);
    for (auto output : {ProgramOptions::Output::Closed, ProgramOptions::Output::BrokenPipe}) {
        SCOPED_TRACE(output == ProgramOptions::Output::Closed ? "standard output closed"
                                                              : "standard output a pipe nobody reads");
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        auto options = onDisplay(exe, *display.name());
        options.output = output;
        ProgramProcess program(options);
        ASSERT_TRUE(windowShown(*display.name())) << program.errorOutput();
        // Let it run a few frames past the warning, then quit as closing the window does.
        EXPECT_FALSE(program.waitFor(500ms)) << "ended on its own";
        program.signal(SIGTERM);
        auto status = program.waitFor(5s);
        ASSERT_TRUE(status) << "did not quit within 5 s";
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << program.errorOutput();
    }
}

}  // namespace
