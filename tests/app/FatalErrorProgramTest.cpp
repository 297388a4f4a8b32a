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
    std::filesystem::path _exe;
};

TEST_F(FatalErrorProgram, ADamagedTitlePictureIsNamedWithItsCauseAndAQuitSignalClosesTheBox) {
    AdoptOrphans adopt;
    // A copy of the program with its assets, the title's picture damaged: a JPEG's first marker
    // and nothing a decoder can use after it.
    harness::ScopedDirectory dir;
    auto exe = dir.path() / "tessalines";
    std::filesystem::copy_file(_exe, exe);
    auto assets = _exe.parent_path();
    std::filesystem::copy_file(assets / "manifest", dir.path() / "manifest");
    for (const char* folder : {"graphics", "font", "audio"})
        std::filesystem::copy(assets / folder, dir.path() / folder, std::filesystem::copy_options::recursive);
    dir.write("graphics/titre.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(64, '\x5A'));

    // Whichever quit signal comes while the box shows (a terminal closed, a session ending, an
    // interrupt), the box goes, its processes end, and the program ends with the error's code.
    // Killed outright, the program cannot close its box: the box's processes must not outlive it.
    for (int number : {SIGHUP, SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(number));
        VirtualDisplay display;
        ASSERT_TRUE(display.name()) << "Xvfb did not start";
        ProgramOptions options;
        options.executable = exe;
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
        options.set = {{"DISPLAY", *display.name()}, {"SDL_AUDIODRIVER", "dummy"}};
        ProgramProcess program(options);
        ASSERT_TRUE(program.started());

        // The message comes first, then the box, shown from a process of its own. Both are progress
        // the program makes; the limit only tells a start under the sanitizers from a hang.
        const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
        std::vector<pid_t> helpers;
        long threads = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (program.waitFor(0ms)) break;
            if (program.errorOutput().find("Error: ") != std::string::npos) {
                helpers = descendants(program.pid());
                threads = threadsOf(program.pid());
                if (!helpers.empty()) break;
            }
            std::this_thread::sleep_for(20ms);
        }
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
        for (pid_t helper : helpers) {
            const bool ended = endsWithin(helper, harness::PATIENCE);
            EXPECT_TRUE(ended) << "process " << helper << " outlived the program";
            if (!ended) {
                kill(helper, SIGKILL);
                endsWithin(helper, harness::PATIENCE);
            }
        }
    }
}

}  // namespace
