#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/system/ProcessGuard.hpp"
#include "platform/system/Trace.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace {

// Runs check in a child process started with the given descriptors closed, after begin(); the
// child's exit code is the number of the first failed expectation (0: all held).
int inChild(std::initializer_list<int> closed, int (*check)()) {
    pid_t pid = fork();
    if (pid == 0) {
        for (int fd : closed) close(fd);
        platform::ProcessGuard::begin();
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ProcessGuardTest, ClosedStandardDescriptorsAreTakenBeforeAnythingElseOpens) {
    auto check = [] {
        for (int fd : {0, 1, 2})
            if (fcntl(fd, F_GETFD) == -1) return 1;
        // What opens next (a file, a display connection) gets a descriptor of its own.
        int next = open("/dev/null", O_RDONLY);
        if (next <= 2) return 2;
        // Writing to standard output goes nowhere instead of into that file.
        if (write(STDOUT_FILENO, "x", 1) != 1) return 3;
        return 0;
    };
    for (auto closed :
         {std::initializer_list<int>{1}, std::initializer_list<int>{0, 1, 2}, std::initializer_list<int>{0, 2}}) {
        EXPECT_EQ(inChild(closed, check), 0) << "closed first: " << *closed.begin() << " of " << closed.size();
    }
}

TEST(ProcessGuardTest, ATraceLineToAReaderThatLeftIsDropped) {
    auto check = [] {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        platform::setTraceFunction(nullptr);
        // Without the guard the first line ends the process with SIGPIPE.
        TRACE("nobody reads this");
        TRACE("nor this");
        return platform::ProcessGuard::writeAll(STDOUT_FILENO, "x") ? 2 : 0;
    };
    EXPECT_EQ(inChild({}, check), 0);
}

// Runs check as the first process of a PID namespace of its own, where "every process" means the
// namespace's and a signal to its first process from inside is ignored: a fault that signals every
// process of the user (root's: every process of the machine) ends only the namespace. The exit code
// is the number of the first failed expectation (0: all held); SKIPPED when no namespace can be made.
constexpr int SKIPPED = 77;
int inPidNamespace(int (*check)()) {
    const pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWPID) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(SKIPPED);
        const pid_t first = fork();
        if (first == 0) _exit(getpid() == 1 ? check() : SKIPPED);
        int status = 0;
        if (first < 0 || waitpid(first, &status, 0) != first) _exit(SKIPPED);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    int status = 0;
    waitpid(outer, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ProcessGuardTest, EndingAChildRefusesAPidThatNamesNoSingleProcess) {
    // A caller that has no child yet holds -1 or 0, which kill and waitpid read as every process of
    // the user and the caller's process group.
    const int result = inPidNamespace([] {
        setpgid(0, 0);
        const pid_t bystander = fork();
        if (bystander == 0)
            for (;;) pause();
        if (bystander < 0) return 1;
        for (pid_t refused : {-1, 0}) {
            if (platform::ProcessGuard::endChild(refused)) return 2;
            // Neither signalled nor reaped.
            if (waitpid(bystander, nullptr, WNOHANG) != 0) return 3;
        }
        // A real child is ended and reaped, with the status of its end.
        const auto status = platform::ProcessGuard::endChild(bystander);
        if (!status || !WIFSIGNALED(*status) || WTERMSIG(*status) != SIGKILL) return 4;
        return waitpid(bystander, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 5;
    });
    if (result == SKIPPED) GTEST_SKIP() << "this machine gives no PID namespace to try it in safely";
    EXPECT_EQ(result, 0);
}

// A process that hangs ends by this alarm, which the tests tell from an exit.
void alarmAfterPatience() {
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
}

// Fills a pipe or a socket until a write would wait, through the caller's own descriptor (made
// non-blocking for that while).
void fill(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string piece(512, '#');
    while (write(fd, piece.data(), piece.size()) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
}

// The main thread waits in a read that nothing will ever answer; once it is seen waiting there, a
// thread of the process is handed SIGTERM (the process as a whole, which the kernel gives to the
// main thread, or another thread of it). The read must give up and the flag be set.
[[noreturn]] void quitWhileTheMainThreadWaits(bool toAnotherThread) {
    alarmAfterPatience();
    platform::ProcessGuard::begin();
    int never[2];
    if (pipe(never) != 0) _exit(2);
    const std::string syscallFile = "/proc/self/task/" + std::to_string(gettid()) + "/syscall";
    std::thread sender([&] {
        // The file names the system call a blocked thread waits in.
        for (;;) {
            std::ifstream in(syscallFile);
            long number = -1;
            if (in >> number && number == SYS_read) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (toAnotherThread)
            pthread_kill(pthread_self(), SIGTERM);
        else
            kill(getpid(), SIGTERM);
    });
    char byte;
    const ssize_t got = read(never[0], &byte, 1);
    const int error = errno;
    sender.join();
    _exit(got < 0 && error == EINTR && platform::ProcessGuard::quitSignalled() ? 0 : 3);
}

}  // namespace

TEST(ProcessGuardDeathTest, AQuitSignalCutsShortWhatTheMainThreadWaitsIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileTheMainThreadWaits(false), testing::ExitedWithCode(0), "") << "sent to the process";
    EXPECT_EXIT(quitWhileTheMainThreadWaits(true), testing::ExitedWithCode(0), "") << "sent to another thread";
}

namespace {

// Writes a line with writeError in a child whose standard error is fd: 0 when it was written, 1
// when it was dropped, 2 when the descriptor's flags changed, 100 + the signal that ended it (the
// alarm: it waited for the reader).
int errorLineInChild(int fd, const std::string& line) {
    pid_t pid = fork();
    if (pid == 0) {
        alarmAfterPatience();
        dup2(fd, STDERR_FILENO);
        const int flags = fcntl(STDERR_FILENO, F_GETFL);
        const bool written = platform::ProcessGuard::writeError(line);
        _exit(fcntl(STDERR_FILENO, F_GETFL) != flags ? 2 : written ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

TEST(ProcessGuardTest, ALineOnStandardErrorIsDroppedWhenTheReaderTakesNothing) {
    const std::string line = "Error: nobody reads this\n";
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    fill(pipeFds[1]);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    fill(sockets[1]);
    // A terminal paused as Ctrl-S pauses it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "this machine gives no terminals";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    struct Case {
        const char* name;
        int fd;
    };
    for (const Case& c :
         {Case{"a full pipe", pipeFds[1]}, Case{"a full socket", sockets[1]}, Case{"a paused terminal", terminal}})
        EXPECT_EQ(errorLineInChild(c.fd, line), 1) << c.name;
    for (int fd : {pipeFds[0], pipeFds[1], sockets[0], sockets[1], terminal, master}) close(fd);

    // A reader with room takes the whole line.
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_EQ(errorLineInChild(pipeFds[1], line), 0);
    close(pipeFds[1]);
    std::string read(line.size() + 1, '\0');
    read.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(pipeFds[0], read.data(), read.size()))));
    close(pipeFds[0]);
    EXPECT_EQ(read, line);
}
