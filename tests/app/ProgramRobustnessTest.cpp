// The built program under conditions a user or a hostile environment creates: the display going
// away under it, no display at all, standard output closed, a pipe nobody reads or one that stops
// being read, a terminal paused with Ctrl-S, its window destroyed from outside, no thread to be
// had. Each test starts the real executable on its own Xvfb server and waits for its ready line
// (its first frame is on screen) before acting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system/ProcessGuard.hpp"
#include "tests/app/ManifestText.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Commands.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"
#include "tests/harness/WindowDestroyer.hpp"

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

// The space bar in the game's window, as a player goes on from the title and from a card.
void pressSpace(const std::string& display) { harness::pressKey(display, "Tessalines #Corvanta", "space"); }

// From the title through the poem into the tutorial's round.
void enterARound(const std::string& display) {
    for (int i = 0; i < 2; ++i) {
        pressSpace(display);
        std::this_thread::sleep_for(1500ms);
    }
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
        ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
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

// One test's share of the tries at taking the display away, so that each test stays a small part of
// the watchdog's limit on a slow, loaded machine: no more tries than run side by side.
struct DisplayLossTry {
    bool waitForReady;
    std::chrono::milliseconds after;
    bool probe;
};
struct DisplayLossTries {
    const char* when;  // the test's name
    std::vector<DisplayLossTry> tries;
};
void PrintTo(const DisplayLossTries& tries, std::ostream* out) { *out << tries.when; }

class LosingTheDisplay : public ProgramRobustness, public ::testing::WithParamInterface<DisplayLossTries> {};

TEST_P(LosingTheDisplay, EndsTheProgramWithAMessage) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // The display goes at various moments: while the program connects and starts, right after its
    // first frame and later from its running loop. Each must end the process, not hang it. The
    // delays pick those moments; no wait for the program rests on them.
    // Starting, the program asks OpenGL what it runs on, which the tries that take the display away
    // during the start must meet. Once running, it draws on this server through the compositor
    // whether it asked or was told, so most later tries tell it and skip the question, which costs
    // half a second of each start under the sanitizers.
    const std::vector<DisplayLossTry>& tries = GetParam().tries;
    // The tries share nothing (each has its own server and program), so a few run side by side: the
    // waits of one overlap the others' starts. More at once would only make each start slower.
    constexpr std::size_t SIDE_BY_SIDE = 4;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < SIDE_BY_SIDE; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < tries.size();) {
                // The longest waits first, so that they overlap the most.
                const DisplayLossTry& t = tries[tries.size() - 1 - k];
                loseTheDisplay(t.waitForReady, t.after, t.probe);
            }
        });
    for (auto& worker : workers) worker.join();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRobustness, LosingTheDisplay,
    ::testing::Values(
        DisplayLossTries{"DuringTheStart", {{false, 0ms, true}, {false, 100ms, true}, {false, 300ms, true}}},
        DisplayLossTries{"RightAfterTheFirstFrame",
                         {{true, 0ms, true}, {true, 10ms, false}, {true, 50ms, false}, {true, 100ms, false}}},
        DisplayLossTries{"FromItsRunningLoop",
                         {{true, 250ms, false}, {true, 500ms, true}, {true, 1000ms, false}, {true, 2000ms, false}}}),
    [](const testing::TestParamInfo<DisplayLossTries>& info) { return info.param.when; });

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
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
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
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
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
        if (roundLines(0) == 0) pressSpace(*display.name());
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
    EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
    close(filler);
    close(fds[0]);
}

TEST_F(ProgramRobustness, APausedTerminalHoldsNeitherItsStartNorItsEnd) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // Standard output and standard error are a terminal whose output is paused, as Ctrl-S pauses it,
    // from before the start to the end: nothing the program writes there is taken. It starts (the
    // renderer's line is dropped), and it ends on SIGTERM, or with 255 when its display goes (the
    // message dropped too). Either end takes well under a second on an idle machine, which a loaded
    // one can stretch many times: the limit here only tells a hang, which is what a blocking write
    // to the terminal would be.
    struct Case {
        const char* name;
        bool loseTheDisplay;
        const char* ending;
    };
    for (const Case& c : {Case{"SIGTERM", false, "exit code 0"}, Case{"the display lost", true, "exit code 255"}}) {
        SCOPED_TRACE(c.name);
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            GTEST_SKIP() << "this machine gives no terminals";
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
        auto options = onDisplay(_exe, *display.name());
        options.set.emplace_back("TESSALINES_RENDERER", "cpu");
        options.output = ProgramOptions::Output::Given;
        options.outputFd = terminal;
        options.errorFd = terminal;
        ProgramProcess program(options);
        close(terminal);
        ASSERT_TRUE(program.started());
        EXPECT_TRUE(program.waitForReady(harness::PATIENCE)) << "the start waited for the terminal";
        if (c.loseTheDisplay)
            display.stop();
        else
            program.signal(SIGTERM);
        auto status = program.waitFor(harness::PATIENCE);
        close(master);
        ASSERT_TRUE(status) << "still running: the end waited for the terminal";
        EXPECT_EQ(ProgramProcess::describe(*status), c.ending);
    }
}

// The lines of standard error other than the renderer's choice, which every windowed start writes.
std::string unexpectedErrorLines(const std::string& err) {
    std::string rest;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Drawing with ", 0) != 0) rest += line + "\n";
    return rest;
}

// One test's share of the moments at which another client destroys the game's window, each tried
// with either renderer: every try starts a program on a server of its own, and all of them in one
// test took a third of the watchdog's limit on a two-core machine, and past it on a loaded one. Four
// tries a test, which run side by side. afterCreation counts from the window's mapping; none: after
// the first frame.
struct Moment {
    std::optional<std::chrono::microseconds> afterCreation;
    bool inARound = false;
};
struct WindowDestroyedMoments {
    const char* when;  // the test's name
    std::vector<Moment> moments;
};
void PrintTo(const WindowDestroyedMoments& moments, std::ostream* out) { *out << moments.when; }

class AWindowDestroyedAtAnyMoment : public ProgramRobustness,
                                    public ::testing::WithParamInterface<WindowDestroyedMoments> {};

TEST_P(AWindowDestroyedAtAnyMoment, EndsTheProgramAsClosingItDoes) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (!harness::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // Another client of the window system destroys the game's window (a window manager's kill, a
    // user's tool): while the program still sets it up (maps it, waits for it to show), at its
    // first frame, and during a round, with either renderer. The moments count from the window's
    // mapping: SDL itself reads freed replies when the window goes while SDL_CreateWindow is still
    // making it, before the program can know of the window at all, and its OpenGL renderer reads
    // the attributes of a window that is gone without looking; the program makes that renderer
    // before the window is shown.
    struct Try {
        Moment moment;
        const char* renderer;
    };
    std::vector<Try> tries;
    for (const char* renderer : {"cpu", "gpu"})
        for (const Moment& moment : GetParam().moments) tries.push_back({moment, renderer});

    auto destroyAt = [&](const Try& t) {
        SCOPED_TRACE(std::string(t.renderer) + ", " +
                     (t.moment.afterCreation ? std::to_string(t.moment.afterCreation->count()) + " µs after mapping"
                      : t.moment.inARound    ? std::string("in a round")
                                             : std::string("after the first frame")));
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
        harness::WindowDestroyer destroyer(*display.name(), t.moment.afterCreation);
        ASSERT_TRUE(destroyer.watching());
        auto options = onDisplay(_exe, *display.name());
        options.set.emplace_back("TESSALINES_RENDERER", t.renderer);
        if (std::string_view(t.renderer) == "gpu") {
            // What Mesa's driver keeps of a context whose window vanished is reported once it is
            // unloaded, without names to tell it from ours or suppress it by: the leak check runs on
            // the compositor's tries, which share every line of the program's own ending.
            const char* asan = std::getenv("ASAN_OPTIONS");
            options.set.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
        }
        ProgramProcess program(options);
        ASSERT_TRUE(program.started());
        if (!t.moment.afterCreation) {
            ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
            if (t.moment.inARound) enterARound(*display.name());
            ASSERT_TRUE(destroyer.destroyNow());
        }
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running without its window; it wrote:\n" << program.errorOutput();
        EXPECT_TRUE(destroyer.destroyed()) << "the window was never destroyed (the program ended first)";
        EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
        EXPECT_EQ(unexpectedErrorLines(program.errorOutput()), "");
    };
    // Each try has its own server and program: a few run side by side.
    constexpr std::size_t SIDE_BY_SIDE = 4;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < SIDE_BY_SIDE; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < tries.size();) destroyAt(tries[k]);
        });
    for (auto& worker : workers) worker.join();
}

INSTANTIATE_TEST_SUITE_P(ProgramRobustness, AWindowDestroyedAtAnyMoment,
                         ::testing::Values(WindowDestroyedMoments{"0usAnd200usAfterMapping", {{0us}, {200us}}},
                                           WindowDestroyedMoments{"1msAnd2500usAfterMapping", {{1000us}, {2500us}}},
                                           WindowDestroyedMoments{"5msAnd10msAfterMapping", {{5000us}, {10000us}}},
                                           WindowDestroyedMoments{"20msAnd50msAfterMapping", {{20000us}, {50000us}}},
                                           WindowDestroyedMoments{"100msAnd250msAfterMapping",
                                                                  {{100000us}, {250000us}}},
                                           WindowDestroyedMoments{"500msAfterMappingAndAtTheFirstFrame",
                                                                  {{500000us}, {std::nullopt, false}}},
                                           WindowDestroyedMoments{"InARound", {{std::nullopt, true}}}),
                         [](const testing::TestParamInfo<WindowDestroyedMoments>& info) { return info.param.when; });

// What a process holds, from the kernel's view of it.
struct Footprint {
    long threads = 0;
    long residentKb = 0;
    long virtualKb = 0;
    // The address space in use apart from reservations of a gigabyte or more (the address
    // sanitizer's shadow memory), in kB.
    long mappedKb = 0;
    std::vector<std::string> threadNames;
    std::vector<std::string> files;
};

Footprint footprintOf(pid_t pid) {
    Footprint footprint;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) footprint.threads = std::stol(line.substr(8));
        if (line.rfind("VmRSS:", 0) == 0) footprint.residentKb = std::stol(line.substr(6));
        if (line.rfind("VmSize:", 0) == 0) footprint.virtualKb = std::stol(line.substr(7));
    }
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2) continue;
        const unsigned long kb = (to - from) / 1024;
        if (kb < (1ul << 20)) footprint.mappedKb += static_cast<long>(kb);
        const auto slash = line.find('/');
        if (slash != std::string::npos) footprint.files.push_back(line.substr(slash));
    }
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        footprint.threadNames.push_back(name);
    }
    return footprint;
}

TEST_F(ProgramRobustness, AskingOpenGlLeavesNothingBehind) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // With no GPU, the program asks OpenGL what it runs on, finds a software rasteriser and draws
    // with the compositor: at its title it must hold what it holds when told to use the compositor
    // and never asks. Both run on one server, in turn, under the same conditions.
    VirtualDisplay display("1280x720x24");
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    auto measure = [&](bool ask) -> std::optional<std::pair<Footprint, std::string>> {
        auto options = onDisplay(_exe, *display.name());
        if (!ask) options.set.emplace_back("TESSALINES_RENDERER", "cpu");
        ProgramProcess program(options);
        if (!program.started() || !program.waitForReady(harness::PATIENCE)) {
            ADD_FAILURE() << "no first frame; it wrote:\n" << program.errorOutput();
            return std::nullopt;
        }
        // The title settles: what the start made and freed is gone.
        std::this_thread::sleep_for(2s);
        Footprint footprint = footprintOf(program.pid());
        program.signal(SIGTERM);
        auto status = program.waitFor(harness::PATIENCE);
        EXPECT_TRUE(status && ProgramProcess::describe(*status) == "exit code 0") << program.errorOutput();
        EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
        return std::pair{footprint, program.errorOutput()};
    };
    auto asked = measure(true);
    auto told = measure(false);
    ASSERT_TRUE(asked && told);
    // A question that failed (no answer in time, a crashed probe) is a fault, reported with its
    // cause; only a machine whose OpenGL really is missing, or a hardware one, has nothing to show.
    std::string choice;
    std::istringstream lines(asked->second);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Drawing with ", 0) == 0) choice = line;
    ASSERT_EQ(choice.find("OpenGL unknown"), std::string::npos) << choice;
    ASSERT_NE(choice, "") << "no line about the renderer; it wrote:\n" << asked->second;
    if (choice.find("software OpenGL (") == std::string::npos)
        GTEST_SKIP() << "this machine's OpenGL is missing or not a software one: " << choice;
    const Footprint& a = asked->first;
    const Footprint& t = told->first;
    for (const std::string& name : a.threadNames)
        EXPECT_EQ(name.find("llvmpipe"), std::string::npos) << "a driver thread stayed: " << name;
    for (const std::string& file : a.files)
        for (const char* driver : {"_dri.so", "libLLVM", "libGLX_mesa", "libgallium"})
            EXPECT_EQ(file.find(driver), std::string::npos) << "the driver stayed mapped: " << file;
    auto within = [](long value, long reference) { return std::abs(value - reference) * 10 <= reference; };
    EXPECT_TRUE(within(a.threads, t.threads)) << a.threads << " threads against " << t.threads;
    EXPECT_TRUE(within(a.mappedKb, t.mappedKb)) << a.mappedKb << " kB mapped against " << t.mappedKb;
    // The sanitizer's shadow makes the whole virtual size terabytes either way.
    if (!harness::SANITIZED) {
        EXPECT_TRUE(within(a.virtualKb, t.virtualKb)) << a.virtualKb << " kB virtual against " << t.virtualKb;
    }
    EXPECT_TRUE(within(a.residentKb, t.residentKb)) << a.residentKb << " kB resident against " << t.residentKb;
}

TEST_F(ProgramRobustness, WithinALimitedAddressSpaceTheGamePlaysIntoARound) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (!harness::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // The sanitizers reserve terabytes of address space before main: no such limit lets them start.
    if (harness::SANITIZED) GTEST_SKIP() << "the sanitizers cannot run within an address-space limit";
    // With the renderer left to its default (OpenGL asked, where a driver maps hundreds of MB),
    // 400 MB of address space is enough for the title, a round and a clean end.
    VirtualDisplay display("1280x720x24");
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    auto options = onDisplay(_exe, *display.name());
    options.addressSpaceKb = 400'000;
    options.output = ProgramOptions::Output::Captured;
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    // The round traces its crowd and its ideas as they come; the space bar leads there from the
    // title, once each card has finished its fade.
    auto inARound = [&] {
        const std::string out = program.output();
        return out.find("Character:") != std::string::npos || out.find("Idea:") != std::string::npos;
    };
    const auto limit = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (!inARound() && std::chrono::steady_clock::now() < limit) {
        pressSpace(*display.name());
        if (program.waitFor(500ms)) break;
    }
    ASSERT_TRUE(inARound()) << "no round; it wrote:\n" << program.errorOutput();
    ASSERT_FALSE(program.waitFor(0ms)) << "it ended in the round; it wrote:\n" << program.errorOutput();
    program.signal(SIGTERM);
    auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
    EXPECT_EQ(unexpectedErrorLines(program.errorOutput()), "");
}

TEST_F(ProgramRobustness, AQuitSignalRightAfterTheStartEndsTheProgramCleanly) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // The signal comes as soon as the program can take it: its handler is in place (the kernel
    // says so), long before any window.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
        ProgramProcess program(onDisplay(_exe, *display.name()));
        ASSERT_TRUE(program.started());
        const std::string status = "/proc/" + std::to_string(program.pid()) + "/status";
        const unsigned long bit = 1ul << (number - 1);
        bool caught = false;
        const auto limit = std::chrono::steady_clock::now() + harness::PATIENCE;
        while (!caught && std::chrono::steady_clock::now() < limit && !program.waitFor(0ms)) {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("SigCgt:", 0) == 0) caught = (std::stoul(line.substr(7), nullptr, 16) & bit) != 0;
            if (!caught) std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(caught) << "the program never handled the signal";
        program.signal(number);
        auto ended = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(ended) << "still running after the signal; it wrote:\n" << program.errorOutput();
        EXPECT_EQ(ProgramProcess::describe(*ended), "exit code 0") << program.errorOutput();
        EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
        EXPECT_EQ(unexpectedErrorLines(program.errorOutput()), "");
    }
}

// Whether the process handles, ignores, or does neither with the signal, from the kernel's view.
struct Disposition {
    bool caught = false;
    bool ignored = false;
};
Disposition dispositionOf(pid_t pid, int number) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const unsigned long bit = 1ul << (number - 1);
    Disposition found;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) == 0) found.caught = (std::stoul(line.substr(7), nullptr, 16) & bit) != 0;
        if (line.rfind("SigIgn:", 0) == 0) found.ignored = (std::stoul(line.substr(7), nullptr, 16) & bit) != 0;
    }
    return found;
}

// The window system stops answering (its process stopped), so the end the quit signal asks for waits
// on it: a second quit signal ends the program at once, and so does the end's time limit when nobody
// sends one. Either way with the status of a quit, and a line that says so. A test each: together,
// with the limit's wait, they held one test long on a slow, loaded machine.
struct EndHangsCase {
    const char* name;  // the test's
    bool second;
    const char* line;
};
void PrintTo(const EndHangsCase& c, std::ostream* out) { *out << c.name; }

class AQuitSignalWhileTheEndHangs : public ProgramRobustness, public ::testing::WithParamInterface<EndHangsCase> {};

TEST_P(AQuitSignalWhileTheEndHangs, EndsItAtOnce) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    const EndHangsCase& c = GetParam();
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    ProgramProcess program(onDisplay(_exe, *display.name()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    ASSERT_EQ(kill(display.pid(), SIGSTOP), 0);
    const auto signalled = std::chrono::steady_clock::now();
    program.signal(SIGTERM);
    if (c.second) {
        ASSERT_FALSE(program.waitFor(1s)) << "it ended without its window system; it wrote:\n" << program.errorOutput();
        program.signal(SIGTERM);
    }
    const auto status = program.waitFor(harness::PATIENCE);
    const auto took = std::chrono::steady_clock::now() - signalled;
    kill(display.pid(), SIGCONT);
    ASSERT_TRUE(status) << "still running after the quit signal; it wrote:\n" << program.errorOutput();
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    EXPECT_NE(program.errorOutput().find(c.line), std::string::npos) << program.errorOutput();
    if (!c.second) {
        // The limit, which counts from the end's beginning once the loop has seen the quit: a
        // limit of minutes where seconds were meant is told from a loaded machine by a wide
        // margin.
        const std::chrono::seconds limit{platform::ProcessGuard::END_LIMIT_SECONDS};
        EXPECT_GE(took, limit);
        EXPECT_LT(took, limit + 30s) << "the end's limit came long after its time";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRobustness, AQuitSignalWhileTheEndHangs,
    ::testing::Values(EndHangsCase{"ASecondQuitSignal", true,
                                   "Ended at once: a second quit signal came while the program was ending\n"},
                      EndHangsCase{"OneQuitSignal", false,
                                   "Ended at once: the program had not ended 5 seconds after the quit signal\n"}),
    [](const testing::TestParamInfo<EndHangsCase>& info) { return info.param.name; });

TEST_F(ProgramRobustness, AHangUpIgnoredAtTheStartStaysIgnored) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // Started under nohup: a hang-up is not for the program, which plays on; a termination request
    // still ends it as usual.
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    auto options = onDisplay(_exe, *display.name());
    options.ignoredSignals = {SIGHUP};
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    const Disposition hangUp = dispositionOf(program.pid(), SIGHUP);
    EXPECT_TRUE(hangUp.ignored && !hangUp.caught);
    EXPECT_TRUE(dispositionOf(program.pid(), SIGTERM).caught);
    program.signal(SIGHUP);
    EXPECT_FALSE(program.waitFor(1s)) << "a hang-up ended it; it wrote:\n" << program.errorOutput();
    program.signal(SIGTERM);
    const auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
}

TEST_F(ProgramRobustness, AQuitSignalDuringTheDisplaysConnectEndsTheProgramQuietly) {
    // The display takes no more connections and the program's connect waits: the user's Ctrl-C,
    // which cuts that wait short, is a quit, not a display that failed.
    harness::StalledDisplay display;
    ASSERT_TRUE(display.name()) << "no socket for the display";
    auto options = onDisplay(_exe, *display.name());
    // Asking OpenGL first would connect from another process.
    options.set.emplace_back("TESSALINES_RENDERER", "cpu");
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(harness::StalledDisplay::waitsInConnect(program.pid(), harness::PATIENCE))
        << "it never connected; it wrote:\n"
        << program.errorOutput();
    program.signal(SIGINT);
    const auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still connecting after SIGINT";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    // Neither as a failed start nor through the end's time limit.
    const std::string err = program.errorOutput();
    EXPECT_EQ(err.find("Error: cannot open a window"), std::string::npos) << err;
    EXPECT_FALSE(program.endedAtOnce()) << err;
}

TEST_F(ProgramRobustness, AQuitSignalDuringTheOpenGlQuestionStopsTheStartThere) {
    // The OpenGL question's process waits on a display that takes no more connections. The quit
    // ends the question, and the start goes no further: a connect of its own to that display would
    // wait until the end's time limit cut the program short.
    harness::StalledDisplay display;
    ASSERT_TRUE(display.name()) << "no socket for the display";
    ProgramProcess program(onDisplay(_exe, *display.name()));
    ASSERT_TRUE(program.started());
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    bool asking = false;
    while (!asking && std::chrono::steady_clock::now() < deadline) {
        const std::vector<pid_t> children = harness::childrenOf(program.pid());
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (children.empty()) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        asking = harness::StalledDisplay::waitsInConnect(children.front(), left);
    }
    ASSERT_TRUE(asking) << "it never asked OpenGL; it wrote:\n" << program.errorOutput();
    program.signal(SIGTERM);
    const auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
    const std::string err = program.errorOutput();
    EXPECT_EQ(err.find("Error:"), std::string::npos) << err;
    EXPECT_FALSE(program.endedAtOnce()) << err;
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
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    auto options = onDisplay(_exe, *display.name());
    options.set.emplace_back("TESSALINES_RENDERER", "cpu");
    harness::preload(options, TESSALINES_NO_THREADS);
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
    EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
    std::ifstream in(dir.path() / "output");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(": Working on 1 of "), std::string::npos) << text;
    EXPECT_NE(text.find(": Trace output has no thread of its own"), std::string::npos) << text;
}

}  // namespace
