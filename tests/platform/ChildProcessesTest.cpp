// How the harness starts the processes a test runs (tests/harness/ChildProcesses.hpp), tried in the
// platform's program, the quickest to start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace {

// What the process that started children reports of them.
struct Started {
    int children = 0;
    int hungUp = 0;  // ended by SIGHUP
};

// Run in a process forked in a group of its own, which ignores SIGHUP (blocked too where asked) as
// a test program under nohup does, while a second process of that group sends SIGHUP to it as fast
// as it can: starts children as harness::startOnItsOwn starts them (a death test's child, with no
// parent to make its group for it), each of which ends at once. Only system calls: it is a fork of
// a test program with threads. Writes what it saw to report.
[[noreturn]] void startChildrenUnderHangUps(bool blocked, int count, int report) {
    ::signal(SIGHUP, SIG_IGN);
    if (blocked) {
        sigset_t hangUp;
        sigemptyset(&hangUp);
        sigaddset(&hangUp, SIGHUP);
        sigprocmask(SIG_BLOCK, &hangUp, nullptr);
    }
    const pid_t group = getpid();
    const pid_t sender = fork();
    if (sender < 0) _exit(2);
    if (sender == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != group) _exit(0);
        for (;;) kill(-group, SIGHUP);
    }
    Started started;
    for (; started.children < count; ++started.children) {
        const pid_t child = fork();
        if (child < 0) break;
        if (child == 0) _exit(harness::startOnItsOwn(group) ? 0 : 127);
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) ++started.hungUp;
    }
    kill(sender, SIGKILL);
    waitpid(sender, nullptr, 0);
    const bool written = write(report, &started, sizeof started) == static_cast<ssize_t>(sizeof started);
    _exit(written ? 0 : 3);
}

}  // namespace

TEST(ChildProcesses, AChildStartedOnItsOwnOutlivesAHangUpOfTheGroupItLeaves) {
    // Under nohup a hang-up of the suite's process group leaves the test programs running; a child
    // one starts is in that group until it makes its own, and must not be at its defaults before:
    // a hang-up then ends it, a server or a program a test waits for ("Xvfb did not start"). Each
    // child races a stream of hang-ups; with SIGHUP blocked in the starting thread as well, one that
    // came meanwhile waits, pending, for the child to unblock it.
    constexpr int CHILDREN = 40;
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "SIGHUP ignored and blocked" : "SIGHUP ignored");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t starter = harness::forkOnItsOwn();
        if (starter == 0) {
            close(report[0]);
            startChildrenUnderHangUps(blocked, CHILDREN, report[1]);
        }
        close(report[1]);
        ASSERT_GT(starter, 0);
        int status = 0;
        const bool ended = harness::endsWithin(starter, harness::PATIENCE, &status);
        if (!ended) harness::endAll({starter});
        Started started;
        const bool read = ::read(report[0], &started, sizeof started) == static_cast<ssize_t>(sizeof started);
        close(report[0]);
        ASSERT_TRUE(ended) << "still starting children";
        ASSERT_EQ(harness::ProgramProcess::describe(status), "exit code 0");
        ASSERT_TRUE(read);
        EXPECT_EQ(started.children, CHILDREN);
        EXPECT_EQ(started.hungUp, 0) << "children ended by the hang-up of the group they were leaving, of "
                                     << started.children;
    }
}

TEST(ChildProcesses, AChildIsInAGroupOfItsOwnOnceItsForkReturns) {
    // A test may signal the group of a child it has just started (to end it, and whatever it
    // started): the group must be there at once, whichever of the two runs first after the fork.
    constexpr int CHILDREN = 20;
    int elsewhere = 0;
    for (int i = 0; i < CHILDREN; ++i) {
        const pid_t child = harness::forkOnItsOwn();
        if (child == 0) _exit(0);
        ASSERT_GT(child, 0);
        if (getpgid(child) != child) ++elsewhere;
        harness::endAll({child});
    }
    EXPECT_EQ(elsewhere, 0) << "children still in their test program's group when their fork returned, of " << CHILDREN;
}
