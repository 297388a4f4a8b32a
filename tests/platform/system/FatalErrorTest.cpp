// The "Error" box as main shows it, in a process of the test's own (the quit handlers, SDL and
// Xlib's handlers are the process's), on a private Xvfb server.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/FatalError.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/OtherClient.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

namespace {

// The exit codes of the process that shows the box: the call returned with its box gone, or left
// behind. An end cut short by the signal handler (the end's time limit) exits with 0 instead.
constexpr int BOX_GONE = 2;
constexpr int BOX_LEFT_BEHIND = 3;

// A quit signal while the box shows ends the box's processes before showFatalErrorBox returns: none
// is left for the kernel to end once the program has gone, which would hide a box left running
// for as long as the program's end takes. The process never begins the program's end
// (ProcessGuard::end), so the signal is the box's waiting loop's to act on.
TEST(FatalError, AQuitSignalEndsTheBoxBeforeItsCallReturns) {
    if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    harness::VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    harness::OtherClient other(*display.name());
    ASSERT_TRUE(other.connected());
    // The box's processes, should a fault leave them, come back to this process to be seen.
    harness::AdoptOrphans adopt;
    std::fflush(nullptr);
    const pid_t program = harness::forkOnItsOwn();
    ASSERT_GE(program, 0);
    if (program == 0) {
        setenv("DISPLAY", display.name()->c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
        platform::ProcessGuard::begin();
        platform::showFatalErrorBox("the test's error");
        // Whatever showed the box is gone and reaped by now.
        const bool noChild = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
        _exit(noChild ? BOX_GONE : BOX_LEFT_BEHIND);
    }
    const unsigned long box = other.waitForWindow("Error", harness::PATIENCE);
    const std::vector<pid_t> helpers = harness::descendantsOf(program);
    kill(program, SIGTERM);
    int status = -1;
    const bool ended = harness::endsWithin(program, harness::PATIENCE, &status);
    if (!ended) harness::endAll({program});
    EXPECT_NE(box, 0UL) << "no box was shown";
    ASSERT_TRUE(ended) << "still showing the box after the quit signal";
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(code, BOX_GONE) << (code == BOX_LEFT_BEHIND
                                      ? std::string("the box's process was left running as the call returned")
                                  : code == 0
                                      ? std::string("the call never returned: the end's time limit ended the process")
                                      : harness::ProgramProcess::describe(status));
    for (pid_t helper : helpers) {
        const bool gone = harness::endsWithin(helper, harness::PATIENCE);
        EXPECT_TRUE(gone) << "process " << helper << " of the box outlived the program";
        if (!gone) harness::endAll({helper});
    }
}

}  // namespace
