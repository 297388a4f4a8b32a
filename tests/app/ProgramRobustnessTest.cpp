// The built program under conditions a user or a hostile environment creates: the display going
// away under it, no display at all, standard output closed, a pipe nobody reads or one that stops
// being read, its window destroyed from outside, no thread to be had. Each test
// starts the real executable on its own Xvfb server and waits for its ready line (its first frame
// is on screen) before acting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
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
            ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
        }
        std::this_thread::sleep_for(after);
        display.stop();
        // A running program ends at once; one still starting has to finish its start first. Either
        // may be slowed many times by the sanitizers and a busy machine, so the limit only tells a
        // hang from a slow end.
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running " << harness::PATIENCE.count()
                            << " s after the display went away; it wrote:\n"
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
        // It gives up as soon as it finds no display, but under the sanitizers on a busy machine
        // even that start and end may take many seconds: the limit only has to tell a hang.
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running: a window nobody can see; it wrote:\n" << program.errorOutput();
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
        ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
        program.signal(SIGTERM);
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "did not quit";
        EXPECT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << program.errorOutput();
    }
}

TEST_F(ProgramRobustness, AStalledStandardOutputCostsLinesNotFrames) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // Standard output is a one-page pipe that is full before the program starts (a log collector
    // that stopped reading), and the program may hold a single line back: from its second line on,
    // what it traces while the pipe is full is dropped. A round traces about a line a second.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int capacity = fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    // The test fills the pipe through an open of its own, which never blocks; the program's end
    // stays a blocking one, as a pipe from a launcher is.
    const int filler = open(("/proc/self/fd/" + std::to_string(fds[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto fill = [&] {
        const std::string piece(64, '#');
        while (write(filler, piece.data(), piece.size()) > 0) {
        }
    };
    std::string written;  // what the program wrote, without the filler
    auto drain = [&] {
        char buffer[8192];
        for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < got; ++i)
                if (buffer[i] != '#') written += buffer[i];
    };
    fill();

    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    auto options = onDisplay(_exe, *display.name());
    options.set.emplace_back("TESSALINES_RENDERER", "cpu");
    options.set.emplace_back("TESSALINES_TRACE_QUEUE_BYTES", "1");
    options.output = ProgramOptions::Output::Given;
    options.outputFd = fds[1];
    ProgramProcess program(options);
    close(fds[1]);
    ASSERT_TRUE(program.started());
    // The pipe is full before the program starts: the first frames come anyway.
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();

    // Start a round (the title waits for space, then a card), then keep the pipe full for a while
    // at a time, reading between to see what came through. Once lines were lost, one line says how
    // many, and the round's lines come on after it: its frames never stopped.
    const std::string press = "DISPLAY=" + *display.name() + " timeout 10 xdotool search --sync --name '^" +
                              "Tessalines #Corvanta$' windowfocus --sync key space >/dev/null 2>&1";
    const std::regex dropped(
        R"(Trace:\d+: (\d+) lines? (was|were) dropped while standard output was not being read\n)");
    std::smatch found;
    auto roundLines = [&](std::size_t from) {
        std::size_t count = 0;
        for (std::size_t at = written.find('\n', from); at != std::string::npos; at = written.find('\n', at + 1))
            if (written.compare(at + 1, 5, "Idea:") == 0 || written.compare(at + 1, 10, "Character:") == 0) ++count;
        return count;
    };
    const auto limit = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (std::chrono::steady_clock::now() < limit) {
        if (std::regex_search(written, found, dropped) &&
            roundLines(static_cast<std::size_t>(found.position(0) + found.length(0)) - 1) > 0)
            break;
        if (roundLines(0) == 0) std::system(press.c_str());
        // The reader stalls for two seconds of play: two lines or so, one of which can wait.
        std::this_thread::sleep_for(2s);
        drain();
        // Then reads for a moment: the program's writer takes the chance to write.
        pollfd p{fds[0], POLLIN, 0};
        poll(&p, 1, 1000);
        drain();
        fill();
    }
    SCOPED_TRACE("standard output read:\n" + written);
    ASSERT_TRUE(std::regex_search(written, found, dropped)) << "no line was dropped, or none said so";
    EXPECT_GT(std::stoi(found[1]), 0);
    EXPECT_GT(roundLines(static_cast<std::size_t>(found.position(0) + found.length(0)) - 1), 0u)
        << "the round traced nothing after the lost lines";
    // The first line the round traced waited in the queue while the pipe was full: it comes first,
    // before the count of the lines dropped after it.
    EXPECT_TRUE(written.rfind("Idea:", 0) == 0 || written.rfind("Character:", 0) == 0)
        << "the first line is not the first traced";

    program.signal(SIGTERM);
    auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "did not quit";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    close(filler);
    close(fds[0]);
}

TEST_F(ProgramRobustness, AWindowDestroyedFromOutsideEndsTheProgramAsClosingItDoes) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // The window system destroys the game's window at another client's request (a window manager's
    // or a user's tool) while the game draws into it.
    {
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        ProgramProcess program(onDisplay(_exe, *display.name()));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
        const std::string destroy = "DISPLAY=" + *display.name() +
                                    " timeout 60 xdotool search --sync --name '^Tessalines #Corvanta$' windowclose"
                                    " >/dev/null 2>&1";
        ASSERT_EQ(std::system(destroy.c_str()), 0) << "xdotool could not destroy the window";
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running without its window; it wrote:\n" << program.errorOutput();
        const std::string err = program.errorOutput();
        EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
        ASSERT_TRUE(WIFEXITED(*status)) << ProgramProcess::describe(*status);
        if (WEXITSTATUS(*status) == 255) {
            // Where the window's end cannot be told from a fault: one clear line.
            EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
        }
    }
}

TEST_F(ProgramRobustness, WhenNoThreadCanStartItDrawsOnTheMainThreadAndSaysSo) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // Every thread the program asks for is refused, as when it runs out of threads or of address
    // space for their stacks (ulimit -v): the compositor's workers, standard output's writer, and
    // whatever SDL would start.
    harness::ScopedDirectory dir;
    const int output = open((dir.path() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    auto options = onDisplay(_exe, *display.name());
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.set.emplace_back("TESSALINES_RENDERER", "cpu");
    options.set.emplace_back("LD_PRELOAD", TESSALINES_NO_THREADS);
    // The sanitizer's run-time then loads second, which it would otherwise refuse.
    options.set.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    options.output = ProgramOptions::Output::Given;
    options.outputFd = output;
    ProgramProcess program(options);
    close(output);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    program.signal(SIGTERM);
    auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "did not quit";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    std::ifstream in(dir.path() / "output");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(": Working on 1 of "), std::string::npos) << text;
    EXPECT_NE(text.find(": Trace output has no thread of its own"), std::string::npos) << text;
}

}  // namespace
