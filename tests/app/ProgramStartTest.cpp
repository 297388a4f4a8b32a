// The built program as a user starts it: what it writes on standard output, and how it lays itself
// out on a screen larger than its window when no window manager carries out its full-screen
// request. Each test starts the real executable on its own Xvfb server and waits for its ready line
// (its first frame is on screen) before looking.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "tests/harness/Commands.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"
#include "tests/harness/WindowCapture.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;
using namespace std::chrono_literals;

namespace {

const std::string windowTitle = "Tessalines #Corvanta";

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        _exe = TESSALINES_EXECUTABLE;
        if (!std::filesystem::exists(_exe)) GTEST_SKIP() << "the program is not built";
        if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    }

    // A run on the display through the X11 driver, as on a user's desktop, drawn by the compositor
    // (which it picks on this server anyway) without first asking OpenGL.
    ProgramOptions onDisplay(const std::string& display) const {
        ProgramOptions options;
        options.executable = _exe;
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
        options.set = {{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}, {"TESSALINES_RENDERER", "cpu"}};
        options.signalReady = true;
        return options;
    }

    std::filesystem::path _exe;
};

TEST_F(ProgramStart, StandardOutputCarriesOnlyTraceLines) {
    if (!harness::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    auto options = onDisplay(*display.name());
    options.output = ProgramOptions::Output::Captured;
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    // The space bar leads from the title through the poem into the tutorial, whose characters
    // trace what they hold: press it until the game has traced something.
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (program.output().empty() && std::chrono::steady_clock::now() < deadline) {
        harness::pressKey(*display.name(), windowTitle, "space");
        // Between presses the cards finish their fades; the program must not end meanwhile.
        ASSERT_FALSE(program.waitFor(500ms)) << "the program ended: " << program.errorOutput();
    }
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitFor(harness::PATIENCE)) << "did not quit";

    const std::string out = program.output();
    ASSERT_FALSE(out.empty()) << "the game traced nothing in two minutes of key presses";
    // A trace line: the source unit, the line number and the message, "%s:%d: %s".
    const std::regex trace("[A-Za-z_][A-Za-z0-9_]*:[0-9]+: .*");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, trace)) << line;
        EXPECT_EQ(line.find("Drawing with"), std::string::npos) << "the renderer's choice is not a trace: " << line;
    }
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(program.errorOutput().find("Drawing with the CPU compositor: "), std::string::npos)
        << program.errorOutput();
}

// The columns of the title card (its cream paper) in a picture: the first and last column where
// the paper fills a twelfth of the height or more; none when there are none.
std::optional<std::pair<int, int>> cardColumns(const harness::Picture& picture) {
    auto near = [](std::uint32_t v, std::uint32_t want) { return v + 8 >= want && v <= want + 8; };
    std::optional<std::pair<int, int>> found;
    for (int x = 0; x < picture.width; ++x) {
        int paper = 0;
        for (int y = 0; y < picture.height; ++y) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            paper += near((p >> 16) & 0xFF, 0xFF) && near((p >> 8) & 0xFF, 0xF8) && near(p & 0xFF, 0xED);
        }
        if (paper * 12 < picture.height) continue;
        if (!found) found.emplace(x, x);
        found->second = x;
    }
    return found;
}

TEST_F(ProgramStart, LaysItselfOutForItsWindowOnALargerScreenWithoutAWindowManager) {
    // Nobody carries out the full-screen request here: the window keeps the size it asked for, and
    // the game must be laid out for that size, not for the screen's.
    VirtualDisplay display("1920x1080x24");
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    ProgramProcess program(onDisplay(*display.name()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    // The first frames may show the empty scene the engine starts with; the title is one still
    // picture, which stays once it is there.
    std::optional<harness::Picture> shot;
    std::optional<std::pair<int, int>> card;
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (!card && std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(program.waitFor(100ms)) << "the program ended: " << program.errorOutput();
        shot = harness::captureWindow(*display.name(), windowTitle);
        if (shot) card = cardColumns(*shot);
    }
    ASSERT_TRUE(shot) << "no window titled \"" << windowTitle << "\" could be read";
    // Only a failure keeps the window's picture, for the person who looks into it.
    const auto look = [&] { return "; " + harness::keepForALook(*shot, "larger-screen"); };
    ASSERT_TRUE(card) << "the title never showed" << look();
    EXPECT_EQ(shot->width, 1280) << look();
    EXPECT_EQ(shot->height, 720) << look();
    // The card is centred in the title picture: laid out for a wider screen, it runs off the
    // window's right side.
    const int left = card->first, right = card->second;
    const auto spans = [&] {
        return "the title card spans columns " + std::to_string(left) + " to " + std::to_string(right) + look();
    };
    EXPECT_GT(left, 0) << spans();
    EXPECT_LT(right, shot->width - 1) << spans();
    EXPECT_NEAR((left + right) / 2.0, shot->width / 2.0, 20) << spans();
    program.signal(SIGTERM);
    EXPECT_TRUE(program.waitFor(harness::PATIENCE)) << "did not quit";
}

}  // namespace
