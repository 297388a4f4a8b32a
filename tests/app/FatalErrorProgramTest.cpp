// The built program stopped by a broken asset: standard error names the asset and the cause, and
// the "Error" box it then waits on, shown once the program's other threads have ended, closes on
// a quit signal and leaves no process behind, nor when the program is killed outright.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;
using namespace std::chrono_literals;

namespace {

// The processes a process started, and theirs, from the kernel's lists of each thread's children.
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) {
            found.push_back(child);
            for (pid_t grandchild : descendants(child)) found.push_back(grandchild);
        }
    }
    return found;
}

// The number of threads a process runs.
long threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
    return 0;
}

// Makes this test process the one that adopts the orphans of the processes it starts, while it
// lives, so that a process left behind is seen ending (or not) through a descriptor of its own.
class AdoptOrphans {
public:
    AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Waits at most limit for the process to end; reaps it when it became this process's child.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;  // already gone
    pollfd watch{fd, POLLIN, 0};
    const bool ended = poll(&watch, 1, static_cast<int>(limit.count())) == 1;
    close(fd);
    if (!ended) return false;
    waitpid(pid, nullptr, WNOHANG);
    return true;
}

class FatalErrorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        _exe = TESSALINES_EXECUTABLE;
        if (!std::filesystem::exists(_exe)) GTEST_SKIP() << "the program is not built";
        if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    }

    // A copy of the program with its assets, the title's picture damaged: a JPEG's first marker
    // and nothing a decoder can use after it.
    std::filesystem::path damagedCopy() {
        auto exe = _dir.path() / "tessalines";
        if (std::filesystem::exists(exe)) return exe;
        std::filesystem::copy_file(_exe, exe);
        auto assets = _exe.parent_path();
        std::filesystem::copy_file(assets / "manifest", _dir.path() / "manifest");
        for (const char* folder : {"graphics", "font", "audio"})
            std::filesystem::copy(assets / folder, _dir.path() / folder, std::filesystem::copy_options::recursive);
        _dir.write("graphics/titre.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(64, '\x5A'));
        return exe;
    }

    // Waits for the error's message and then the box, shown from a process of its own: the box's
    // processes (its own first), and the number of threads the program ran then. Both are progress
    // the program makes; the limit only tells a start under the sanitizers from a hang.
    std::vector<pid_t> waitForTheBox(ProgramProcess& program, long& threads) {
        const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
        std::vector<pid_t> helpers;
        while (std::chrono::steady_clock::now() < deadline) {
            if (program.waitFor(0ms)) break;
            if (program.errorOutput().find("Error: ") != std::string::npos) {
                helpers = descendants(program.pid());
                threads = threadsOf(program.pid());
                if (!helpers.empty()) break;
            }
            std::this_thread::sleep_for(20ms);
        }
        return helpers;
    }

    // Each of the box's processes ends (or is killed, and the test fails).
    static void expectGone(const std::vector<pid_t>& helpers) {
        for (pid_t helper : helpers) {
            const bool ended = endsWithin(helper, harness::PATIENCE);
            EXPECT_TRUE(ended) << "process " << helper << " outlived the program";
            if (!ended) {
                kill(helper, SIGKILL);
                endsWithin(helper, harness::PATIENCE);
            }
        }
    }

    static ProgramOptions onDisplay(const std::filesystem::path& exe, const std::string& display) {
        ProgramOptions options;
        options.executable = exe;
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
        options.set = {{"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}};
        return options;
    }

    std::filesystem::path _exe;
    harness::ScopedDirectory _dir;
};

TEST_F(FatalErrorProgram, ADamagedTitlePictureIsNamedWithItsCauseAndAQuitSignalClosesTheBox) {
    AdoptOrphans adopt;
    const auto exe = damagedCopy();
    // Whichever quit signal comes while the box shows (a terminal closed, a session ending, an
    // interrupt), the box goes, its processes end, and the program ends with the error's code.
    // Killed outright, the program cannot close its box: the box's processes must not outlive it.
    for (int number : {SIGHUP, SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(number));
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        ProgramProcess program(onDisplay(exe, *display.name()));
        ASSERT_TRUE(program.started());

        long threads = 0;
        const std::vector<pid_t> helpers = waitForTheBox(program, threads);
        const std::string err = program.errorOutput();
        EXPECT_NE(err.find("Error: cannot load graphics/titre.jpg: "), std::string::npos) << err;
        EXPECT_EQ(err.find("Unknown image asset"), std::string::npos) << err;
        ASSERT_FALSE(helpers.empty()) << "no box was shown; the program wrote:\n" << err;
        // The box's process is forked: a thread of the program still running then (the asset
        // loader, standard output's writer, the compositor's workers) could hold a lock that the
        // box's process then waits on forever, allocating or loading a library.
        EXPECT_EQ(threads, 1) << "the box was forked while other threads ran";

        program.signal(number);
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running after the signal";
        EXPECT_EQ(ProgramProcess::describe(*status), number == SIGKILL ? "killed by signal 9" : "exit code 255")
            << program.errorOutput();
        expectGone(helpers);
    }
}

TEST_F(FatalErrorProgram, TheBoxsOwnProcessObeysQuitSignalsAsTheProgramWasStarted) {
    AdoptOrphans adopt;
    // Started under nohup: the box's process ignores a hang-up as the program did, and a termination
    // request sent to it ends it (not the handler the program put there), and with it the program.
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    auto options = onDisplay(damagedCopy(), *display.name());
    options.ignoredSignals = {SIGHUP};
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    long threads = 0;
    const std::vector<pid_t> helpers = waitForTheBox(program, threads);
    ASSERT_FALSE(helpers.empty()) << "no box was shown; the program wrote:\n" << program.errorOutput();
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
    expectGone(helpers);
}

}  // namespace
