#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
