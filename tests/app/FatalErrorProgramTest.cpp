// The built program stopped by a broken asset: standard error names the asset and the cause, and
// the "Error" box it then waits on, shown once the program's other threads have ended, closes on
// a quit signal and leaves no process behind, nor when the program is killed outright. However the
// box goes, the program ends with the error's status, says nothing more, shows no second box, and
// leaves nothing.
// SDL shows its own X11 box where it has a display, and otherwise shows the box through zenity. The
// program's PATH finds a stand-in for zenity first (tests/programs/ZenityStandIn.c), installed or
// not: the X11 box's tests see that no zenity follows it, and the box shown through zenity is the
// stand-in's, which the tests answer or end from outside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/OtherClient.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"
#include "tests/harness/ZenityStandIn.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;

namespace {

// The number of threads a process runs.
long threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
    return 0;
}

// The lines of text that start with "Error:".
std::vector<std::string> errorLines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Error:", 0) == 0) found.push_back(line);
    return found;
}

const std::string THE_ERROR = "Error: cannot load graphics/titre.jpg: ";

// The program's standard error holds one "Error:" line, which starts with theError, and no line of
// an end cut short: a box that goes is an end going as it should.
void expectTheErrorAlone(const ProgramProcess& program, const std::string& theError) {
    const std::vector<std::string> lines = errorLines(program.errorOutput());
    EXPECT_EQ(lines.size(), 1U) << program.errorOutput();
    EXPECT_EQ(lines.empty() ? "" : lines[0].substr(0, theError.size()), theError) << program.errorOutput();
    EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
}

// Once the program has ended, its box's process is nobody's child: the program reaped it. One it
// left, running or ended, came back to this process (AdoptOrphans) instead.
void expectReapedByTheProgram(pid_t box) {
    const pid_t seen = waitpid(box, nullptr, WNOHANG);
    EXPECT_TRUE(seen == -1 && errno == ECHILD)
        << "the program left its box's process " << box << (seen == 0 ? " running" : " unreaped");
}

// Waits for each process to end (this process adopts them, AdoptOrphans) and ends any that does not.
void expectAllEnd(const std::vector<pid_t>& processes) {
    for (pid_t process : processes) {
        const bool ended = harness::endsWithin(process, harness::PATIENCE);
        EXPECT_TRUE(ended) << "process " << process << " outlived the program";
        if (!ended) harness::endAll({process});
    }
}

// The same, for processes that must end killed (SIGKILL: the program's own kill, or the kernel's
// parent-death signal), not by finishing what they were doing. This process sees how those it
// adopted ended; one that the program reaped itself, it had killed first.
void expectAllKilled(const std::vector<pid_t>& processes) {
    for (pid_t process : processes) {
        constexpr int REAPED_BY_THE_PROGRAM = -1;  // never a wait status
        int status = REAPED_BY_THE_PROGRAM;
        const bool ended = harness::endsWithin(process, harness::PATIENCE, &status);
        EXPECT_TRUE(ended) << "process " << process << " outlived the program";
        if (!ended) harness::endAll({process});
        if (ended && status != REAPED_BY_THE_PROGRAM) {
            EXPECT_EQ(ProgramProcess::describe(status), "killed by signal 9") << "process " << process;
        }
    }
}

class FatalErrorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path built = TESSALINES_EXECUTABLE;
        if (!std::filesystem::exists(built)) GTEST_SKIP() << "the program is not built";
        if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
        // A copy of the program with its assets, the title's picture damaged: a JPEG's first marker
        // and nothing a decoder can use after it.
        _exe = _dir.path() / "tessalines";
        std::filesystem::copy_file(built, _exe);
        const auto assets = built.parent_path();
        std::filesystem::copy_file(assets / "manifest", _dir.path() / "manifest");
        for (const char* folder : {"graphics", "font", "audio"})
            std::filesystem::copy(assets / folder, _dir.path() / folder, std::filesystem::copy_options::recursive);
        _dir.write("graphics/titre.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(64, '\x5A'));
    }

    ProgramOptions optionsOn(const VirtualDisplay& display) const {
        ProgramOptions options;
        options.executable = _exe;
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
        options.set = _zenity.environment();
        options.set.insert(options.set.end(), {{"DISPLAY", *display.name()}, {"SDL_AUDIODRIVER", "dummy"}});
        return options;
    }

    // Once the box was made to go, or the program was: the program ends as expected (else it is
    // killed, once the patience ran out) and shows no second box; where it ended with the error's
    // status, it said nothing beyond theError and reaped its box's process (helpers[0]). Every
    // process of the box ends.
    void expectTheEnd(ProgramProcess& program, const std::vector<pid_t>& helpers, const std::string& expected,
                      const std::string& theError) {
        const auto status = program.waitFor(harness::PATIENCE);
        EXPECT_EQ(status ? ProgramProcess::describe(*status) : "still running once its box went", expected)
            << program.errorOutput();
        // SDL takes a box whose process did not end normally for one it could not show, and would
        // show it again through zenity, for the program to wait on.
        EXPECT_FALSE(_zenity.startedAgain()) << "a second box followed";
        if (!status) {
            program.signal(SIGKILL);
            program.waitFor(harness::PATIENCE);
        } else if (ProgramProcess::describe(*status) == "exit code 255") {
            expectTheErrorAlone(program, theError);
            expectReapedByTheProgram(helpers[0]);
        }
        expectAllEnd(helpers);
    }

    harness::ScopedDirectory _dir;
    std::filesystem::path _exe;
    harness::ZenityStandIn _zenity{TESSALINES_ZENITY_STAND_IN};
    // The box's processes, and SDL's, come back to the test when the program's end orphans them.
    harness::AdoptOrphans _adopt;
};

// Whichever quit signal comes while the box shows (a terminal closed, a session ending, an
// interrupt), the box goes, its processes end, and the program ends with the error's code. Killed
// outright, the program cannot close its box: the box's processes must not outlive it. A test for
// each signal: each starts the program and its box, which a slow, loaded machine takes long over.
struct EndingSignal {
    int number;
    const char* name;
};
void PrintTo(const EndingSignal& signal, std::ostream* out) { *out << signal.name; }

class ADamagedTitlePicture : public FatalErrorProgram, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(ADamagedTitlePicture, IsNamedWithItsCauseAndTheSignalClosesTheBox) {
    const int number = GetParam().number;
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    harness::OtherClient other(*display.name());
    ProgramProcess program(optionsOn(display));
    ASSERT_TRUE(program.started());

    // The message comes first, then the box, shown from a process of its own. Both are progress
    // the program makes; the limit only tells a start under the sanitizers from a hang.
    const unsigned long box = other.waitForWindow("Error", harness::PATIENCE);
    const std::vector<pid_t> helpers = harness::descendantsOf(program.pid());
    const long threads = threadsOf(program.pid());
    const std::string err = program.errorOutput();
    EXPECT_NE(err.find("Error: cannot load graphics/titre.jpg: "), std::string::npos) << err;
    EXPECT_EQ(err.find("Unknown image asset"), std::string::npos) << err;
    ASSERT_NE(box, 0UL) << "no box was shown; the program wrote:\n" << err;
    ASSERT_FALSE(helpers.empty());
    // The box's process is forked: a thread of the program still running then (the asset
    // loader, standard output's writer, the compositor's workers) could hold a lock that the
    // box's process then waits on forever, allocating or loading a library.
    EXPECT_EQ(threads, 1) << "the box was forked while other threads ran";

    program.signal(number);
    // The box was the end going normally: the quit ended it, not the end at once.
    expectTheEnd(program, helpers, number == SIGKILL ? "killed by signal 9" : "exit code 255", THE_ERROR);
}

INSTANTIATE_TEST_SUITE_P(FatalErrorProgram, ADamagedTitlePicture,
                         ::testing::Values(EndingSignal{SIGHUP, "SIGHUP"}, EndingSignal{SIGTERM, "SIGTERM"},
                                           EndingSignal{SIGINT, "SIGINT"}, EndingSignal{SIGKILL, "SIGKILL"}),
                         [](const testing::TestParamInfo<EndingSignal>& info) { return info.param.name; });

// What makes the box go, done while it shows: to the box's window by another client (a user's
// tool, a window manager), or to its processes: the box's own and SDL's below it. A test for each,
// as for the signals above.
struct BoxEnd {
    const char* how;  // the test's name
    void (*act)(harness::OtherClient& other, unsigned long window, pid_t box, pid_t sdl);
};
void PrintTo(const BoxEnd& end, std::ostream* out) { *out << end.how; }

const BoxEnd BOX_ENDS[] = {
    {"DismissedWithEnter",
     [](harness::OtherClient& other, unsigned long window, pid_t, pid_t) { other.pressKey(window, "Return"); }},
    {"ClosedByTheWindowManager",
     [](harness::OtherClient& other, unsigned long window, pid_t, pid_t) { other.askToClose(window); }},
    {"ItsProcessKilled", [](harness::OtherClient&, unsigned long, pid_t box, pid_t) { kill(box, SIGKILL); }},
    {"SdlsProcessKilled", [](harness::OtherClient&, unsigned long, pid_t, pid_t sdl) { kill(sdl, SIGKILL); }},
    // Its connection is broken: a second line about a lost display would be false, the program's
    // display never went.
    {"ItsClientKilled",
     [](harness::OtherClient& other, unsigned long window, pid_t, pid_t) { other.killClient(window); }},
    // SDL's box waits for its window's events, which a window destroyed never sends again.
    {"ItsWindowDestroyed",
     [](harness::OtherClient& other, unsigned long window, pid_t, pid_t) { other.destroy(window); }},
};

class HoweverItsBoxGoes : public FatalErrorProgram, public ::testing::WithParamInterface<BoxEnd> {};

TEST_P(HoweverItsBoxGoes, TheProgramEndsWithTheErrorAndSaysNothingMore) {
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    harness::OtherClient other(*display.name());
    ProgramProcess program(optionsOn(display));
    ASSERT_TRUE(program.started());
    const unsigned long box = other.waitForWindow("Error", harness::PATIENCE);
    ASSERT_NE(box, 0UL) << "no box was shown; the program wrote:\n" << program.errorOutput();
    // The box's process, and SDL's below it that shows the window.
    const std::vector<pid_t> helpers = harness::descendantsOf(program.pid());
    ASSERT_EQ(helpers.size(), 2U);

    GetParam().act(other, box, helpers[0], helpers[1]);
    expectTheEnd(program, helpers, "exit code 255", THE_ERROR);
}

INSTANTIATE_TEST_SUITE_P(FatalErrorProgram, HoweverItsBoxGoes, ::testing::ValuesIn(BOX_ENDS),
                         [](const testing::TestParamInfo<BoxEnd>& info) { return info.param.how; });

TEST_F(FatalErrorProgram, TheBoxsOwnProcessObeysQuitSignalsAsTheProgramWasStarted) {
    // Started under nohup: the box's process ignores a hang-up as the program did, and a termination
    // request sent to it ends it (not the handler the program put there), and with it the program.
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    harness::OtherClient other(*display.name());
    auto options = optionsOn(display);
    options.ignoredSignals = {SIGHUP};
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    ASSERT_NE(other.waitForWindow("Error", harness::PATIENCE), 0UL) << "no box was shown; the program wrote:\n"
                                                                    << program.errorOutput();
    const std::vector<pid_t> helpers = harness::descendantsOf(program.pid());
    ASSERT_FALSE(helpers.empty());
    const pid_t box = helpers.front();
    const std::string status = "/proc/" + std::to_string(box) + "/status";
    unsigned long caught = 0, ignored = 0;
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) == 0) caught = std::stoul(line.substr(7), nullptr, 16);
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoul(line.substr(7), nullptr, 16);
    }
    auto bit = [](int number) { return 1ul << (number - 1); };
    EXPECT_EQ(caught & (bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP)), 0ul) << "the box's process keeps the handlers";
    EXPECT_NE(ignored & bit(SIGHUP), 0ul) << "the box's process takes hang-ups";

    kill(box, SIGTERM);
    const auto ended = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(ended) << "still running after its box was ended";
    EXPECT_EQ(ProgramProcess::describe(*ended), "exit code 255") << program.errorOutput();
    expectAllEnd(helpers);
}

// What makes the box that SDL shows through zenity go: its reader's answer, or its processes ended
// (zenity's, or the box's own above it), or the program's end. act says whether it could be done.
struct ZenityEnd {
    const char* how;
    bool (*act)(ProgramProcess& program, pid_t box, pid_t zenity);
    const char* status;
};

TEST_F(FatalErrorProgram, ABoxShownThroughZenityEndsHoweverItGoes) {
    // A Wayland session without X: the program cannot open its window, and SDL, whose own box needs
    // X, shows the error through zenity. Nothing answers on the name given, so the error is the
    // window's, and the box is the stand-in's.
    const ZenityEnd ends[] = {
        {"its button pressed", [](ProgramProcess&, pid_t, pid_t zenity) { return kill(zenity, SIGUSR1) == 0; },
         "exit code 255"},
        {"its window closed", [](ProgramProcess&, pid_t, pid_t zenity) { return kill(zenity, SIGUSR2) == 0; },
         "exit code 255"},
        {"zenity killed", [](ProgramProcess&, pid_t, pid_t zenity) { return kill(zenity, SIGKILL) == 0; },
         "exit code 255"},
        {"the box's process killed", [](ProgramProcess&, pid_t box, pid_t) { return kill(box, SIGKILL) == 0; },
         "exit code 255"},
        {"a quit signal",
         [](ProgramProcess& program, pid_t, pid_t) {
             program.signal(SIGTERM);
             return true;
         },
         "exit code 255"},
        {"the program killed",
         [](ProgramProcess& program, pid_t, pid_t) {
             program.signal(SIGKILL);
             return true;
         },
         "killed by signal 9"},
    };
    for (const ZenityEnd& end : ends) {
        SCOPED_TRACE(end.how);
        ProgramOptions options;
        options.executable = _exe;
        options.unset = {"SDL_VIDEODRIVER", "DISPLAY"};
        options.set = _zenity.environment();
        options.set.insert(options.set.end(), {{"WAYLAND_DISPLAY", "tessalines-test-no-compositor"},
                                               {"XDG_RUNTIME_DIR", _dir.path().string()},
                                               {"TESSALINES_RENDERER", "cpu"},
                                               {"SDL_AUDIODRIVER", "dummy"}});
        ProgramProcess program(options);
        ASSERT_TRUE(program.started());
        const pid_t zenity = _zenity.waitForStart(harness::PATIENCE);
        ASSERT_NE(zenity, 0) << "no box was shown through zenity; the program wrote:\n" << program.errorOutput();
        // The box's process, and zenity, started by SDL from it.
        const std::vector<pid_t> helpers = harness::descendantsOf(program.pid());
        ASSERT_EQ(helpers.size(), 2U) << program.errorOutput();
        EXPECT_EQ(helpers[1], zenity);

        ASSERT_TRUE(end.act(program, helpers[0], zenity)) << "the box could not be made to go that way";
        expectTheEnd(program, helpers, end.status, "Error: cannot open a window: ");
    }
}

TEST_F(FatalErrorProgram, TwoQuitSignalsTogetherEndTheProgramAtOnceAndItsBoxWithIt) {
    // Both signals are there when the program next runs (it is stopped while they are sent), so the
    // second comes before the box's own loop can end the box: the end at once kills the box's
    // process and says why. It waits only a moment to reap it (a process in uninterruptible sleep
    // cannot be reaped, and the end must not wait with it), so on a loaded machine the program may
    // be gone first: the box's process is killed all the same, by the program or by the
    // parent-death signal, and nothing of the box is left running.
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    harness::OtherClient other(*display.name());
    ProgramProcess program(optionsOn(display));
    ASSERT_TRUE(program.started());
    ASSERT_NE(other.waitForWindow("Error", harness::PATIENCE), 0UL) << "no box was shown; the program wrote:\n"
                                                                    << program.errorOutput();
    const std::vector<pid_t> helpers = harness::descendantsOf(program.pid());
    ASSERT_FALSE(helpers.empty());
    program.signal(SIGSTOP);
    program.signal(SIGTERM);
    program.signal(SIGINT);
    program.signal(SIGCONT);
    const auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running after two quit signals";
    EXPECT_EQ(ProgramProcess::describe(*status), "exit code 255") << program.errorOutput();
    EXPECT_NE(program.errorOutput().find("Ended at once: a second quit signal came while the program was ending\n"),
              std::string::npos)
        << program.errorOutput();
    expectAllKilled(helpers);
}

}  // namespace
