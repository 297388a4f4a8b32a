#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/system/ProcessGuard.hpp"
#include "platform/system/Trace.hpp"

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

}  // namespace
