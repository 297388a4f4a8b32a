// The built program under conditions a user or a hostile environment creates: the display going
// away under it, no display at all, standard output closed or a pipe nobody reads. Each test
// starts the real executable on its own Xvfb server and waits for its ready line (its first frame
// is on screen) before acting.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ManifestText.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;
using namespace std::chrono_literals;

namespace {

// Options for a run on the given display through the X11 driver, as on a user's desktop: no video
// driver chosen in the environment (ctest sets the dummy one for the unit tests).
ProgramOptions onDisplay(const std::filesystem::path& exe, const std::string& display) {
    ProgramOptions options;
    options.executable = exe;
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.set = {{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}};
    options.signalReady = true;
    return options;
}

class ProgramRobustness : public ::testing::Test {
protected:
    void SetUp() override {
        _exe = TESSALINES_EXECUTABLE;
        if (!std::filesystem::exists(_exe)) GTEST_SKIP() << "the program is not built";
    }

    // Starts the program on a display of its own, optionally waits for its first frame, then after
    // the given delay takes the display away: the program must end with a message, not hang.
    void loseTheDisplay(bool waitForReady, std::chrono::milliseconds after, bool probe) {
        SCOPED_TRACE(std::string(waitForReady ? "after the first frame, " : "from the start, ") +
                     std::to_string(after.count()) + " ms" + (probe ? "" : ", compositor chosen"));
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        auto options = onDisplay(_exe, *display.name());
        if (!probe) options.set.emplace_back("TESSALINES_RENDERER", "cpu");
        ProgramProcess program(options);
        ASSERT_TRUE(program.started());
        if (waitForReady) {
            ASSERT_TRUE(program.waitForReady(60s)) << program.errorOutput();
        }
        std::this_thread::sleep_for(after);
        display.stop();
        // A running program must end within the 5 s a user would wait. One still starting has to
        // finish its start under the sanitizers, beside the other tries, before it can tell: there
        // the limit only tells a slow start from a hang.
        const auto limit = waitForReady ? 5s : 20s;
        auto status = program.waitFor(limit);
        ASSERT_TRUE(status) << "still running " << limit.count() << " s after the display went away; it wrote:\n"
                            << program.errorOutput();
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
        std::string err = program.errorOutput();
        EXPECT_TRUE(err.find("Error: lost the connection to the display") != std::string::npos ||
                    err.find("Error: cannot open a window: ") != std::string::npos)
            << err;
    }

    std::filesystem::path _exe;
};

TEST_F(ProgramRobustness, LosingTheDisplayEndsTheProgramWithAMessage) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // The display goes at various moments: while the program connects and starts, right after its
    // first frame and later from its running loop. Each must end the process, not hang it. The
    // delays pick those moments; no wait for the program rests on them.
    // Starting, the program asks OpenGL what it runs on, which the tries that take the display away
    // during the start must meet. Once running, it draws on this server through the compositor
    // whether it asked or was told, so most later tries tell it and skip the question, which costs
    // half a second of each start under the sanitizers.
    struct Try {
        bool waitForReady;
        std::chrono::milliseconds after;
        bool probe;
    };
    const Try tries[] = {{false, 0ms, true},  {false, 100ms, true},  {false, 300ms, true}, {true, 0ms, true},
                         {true, 10ms, false}, {true, 50ms, false},   {true, 100ms, false}, {true, 250ms, false},
                         {true, 500ms, true}, {true, 1000ms, false}, {true, 2000ms, false}};
    // The tries share nothing (each has its own server and program), so a few run side by side: the
    // waits of one overlap the others' starts. More at once would only make each start slower.
    constexpr std::size_t SIDE_BY_SIDE = 4;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < SIDE_BY_SIDE; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < std::size(tries);) {
                // The longest waits first, so that they overlap the most.
                const Try& t = tries[std::size(tries) - 1 - k];
                loseTheDisplay(t.waitForReady, t.after, t.probe);
            }
        });
    for (auto& worker : workers) worker.join();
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
        ASSERT_TRUE(status) << "still running after 5 s: a window nobody can see; it wrote:\n" << program.errorOutput();
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
        EXPECT_NE(program.errorOutput().find("Error: cannot open a window: "), std::string::npos)
            << program.errorOutput();
    }
}

TEST_F(ProgramRobustness, UnwritableStandardOutputNeitherHangsNorKills) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // A copy of the program with its assets (the title needs its picture), whose manifest ends in
    // an entry of an unknown kind: the asset library traces a warning at start.
    harness::ScopedDirectory dir;
    auto exe = dir.path() / "tessalines";
    std::filesystem::copy_file(_exe, exe);
    auto assets = _exe.parent_path();
    std::ifstream in(assets / "manifest", std::ios::binary);
    std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(manifest.back(), 'h');
    manifest.insert(manifest.size() - 1, manifesttext::record("extra", "extra.bin", "PICTURE"));
    dir.write("manifest", manifest);
    for (const char* folder : {"graphics", "font", "audio"})
        std::filesystem::copy(assets / folder, dir.path() / folder, std::filesystem::copy_options::recursive);
    // Both programs run in turn on one server: each quits and leaves the display as it found it.
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    for (auto output : {ProgramOptions::Output::Closed, ProgramOptions::Output::BrokenPipe}) {
        SCOPED_TRACE(output == ProgramOptions::Output::Closed ? "standard output closed"
                                                              : "standard output a pipe nobody reads");
        auto options = onDisplay(exe, *display.name());
        options.output = output;
        options.set.emplace_back("TESSALINES_RENDERER", "cpu");
        ProgramProcess program(options);
        ASSERT_TRUE(program.started());
        // The warning is written while the program starts, before its first frame: once that frame
        // is on screen, the write has failed without killing it. Then quit as closing the window
        // does.
        ASSERT_TRUE(program.waitForReady(60s)) << program.errorOutput();
        program.signal(SIGTERM);
        auto status = program.waitFor(5s);
        ASSERT_TRUE(status) << "did not quit within 5 s";
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << program.errorOutput();
    }
}

}  // namespace
