// How the harness starts the processes a test runs (tests/harness/ChildProcesses.hpp), tried in the
// platform's program, the quickest to start.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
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

namespace {

void noteSignal(int) {}

}  // namespace

TEST(ChildProcesses, IgnoredSignalsPutBackWhatWasThereBefore) {
    // A test program under nohup ignores the hang-up from its start: a test that ignores it for a
    // while must leave it ignored, not at its default, or the next hang-up ends the program.
    struct Case {
        const char* what;
        void (*before)(int);
    };
    for (const Case& c : {Case{"at its default", SIG_DFL}, Case{"ignored", SIG_IGN}, Case{"handled", noteSignal}}) {
        SCOPED_TRACE(c.what);
        struct sigaction given {
        }, was{};
        given.sa_handler = c.before;
        ASSERT_EQ(sigaction(SIGUSR2, &given, &was), 0);
        {
            harness::IgnoredSignals ignored({SIGUSR2});
            struct sigaction now {};
            sigaction(SIGUSR2, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_IGN) << "not ignored meanwhile";
        }
        struct sigaction after {};
        sigaction(SIGUSR2, &was, &after);
        EXPECT_EQ(after.sa_handler, c.before);
    }
}

namespace {

// The message that carries the child's pid and the listener between the two processes: data holds
// the pid, space the descriptor.
using DescriptorSpace = char[CMSG_SPACE(sizeof(int))];
msghdr pidAndDescriptor(iovec& data, DescriptorSpace& space) {
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    return message;
}

// In a child just forked: the kernel holds every request for a parent-death signal until the
// listener, which goes to the test through channel with the child's pid, lets it go on. Only system
// calls. False when the kernel gives no such holds.
bool holdTheParentDeathSignalsRequest(int channel) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),  // the first's low half
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_PDEATHSIG, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    const int listener =
        static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener < 0) return false;
    pid_t self = getpid();
    iovec data{&self, sizeof self};
    alignas(cmsghdr) DescriptorSpace space = {};
    msghdr message = pidAndDescriptor(data, space);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
    const bool sent = sendmsg(channel, &message, 0) == static_cast<ssize_t>(sizeof self);
    close(listener);
    return sent;
}

// The listener and the pid that holdTheParentDeathSignalsRequest sent; none when nothing came.
std::optional<std::pair<int, pid_t>> receiveTheHold(int channel) {
    pollfd ready{channel, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(harness::PATIENCE.count() * 1000)) != 1) return std::nullopt;
    pid_t pid = 0;
    iovec data{&pid, sizeof pid};
    alignas(cmsghdr) DescriptorSpace space = {};
    msghdr message = pidAndDescriptor(data, space);
    if (recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof pid)) return std::nullopt;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS) return std::nullopt;
    int listener = -1;
    std::memcpy(&listener, CMSG_DATA(header), sizeof listener);
    return std::make_pair(listener, pid);
}

}  // namespace

TEST(ChildProcesses, AChildWhoseParentGoesWhileItAsksForTheParentDeathSignalEndsAtOnce) {
    // A child (a death test's, every child a test starts) ties its end to its test program's, then
    // looks whether that one is still its parent: a test program that went before the tie cannot
    // end the child, which must end itself. Looked at first, a test program that goes between the
    // look and the tie leaves the child running for ever. The kernel holds the child's request for
    // the parent-death signal while the test ends the child's parent, then lets it go on.
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    // The child comes back to this process once its parent is gone, to be seen ending and reaped.
    harness::AdoptOrphans adopt;
    const pid_t parent = harness::forkOnItsOwn();
    if (parent == 0) {
        const pid_t self = getpid();
        const pid_t child = fork();
        if (child == 0) {
            if (!holdTheParentDeathSignalsRequest(channel[1])) _exit(2);
            _exit(harness::startOnItsOwn(self) ? 0 : 127);
        }
        // The child's test program, until the test ends it.
        for (;;) pause();
    }
    close(channel[1]);
    ASSERT_GT(parent, 0);
    const std::optional<std::pair<int, pid_t>> hold = receiveTheHold(channel[0]);
    close(channel[0]);
    if (!hold) {
        harness::endAll({parent});
        GTEST_SKIP() << "this kernel holds no system call for a listener (seccomp's user notifications)";
    }
    const auto [listener, child] = *hold;
    pollfd asked{listener, POLLIN, 0};
    const bool requested = poll(&asked, 1, static_cast<int>(harness::PATIENCE.count() * 1000)) == 1;
    seccomp_notif request{};
    const bool received = requested && ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) == 0;
    // Its parent goes while the request waits; once reaped, the child has been adopted.
    harness::endAll({parent});
    seccomp_notif_resp answer{};
    answer.id = request.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    const bool answered = received && ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) == 0;
    close(listener);
    int status = 0;
    const bool ended = harness::endsWithin(child, harness::PATIENCE, &status);
    if (!ended) harness::endAll({child});
    ASSERT_TRUE(received) << "the child never asked for the parent-death signal";
    ASSERT_TRUE(answered);
    ASSERT_TRUE(ended) << "still running, its parent gone";
    EXPECT_EQ(harness::ProgramProcess::describe(status), "exit code 127")
        << "the child took its parent for its test program, gone as it asked for the parent-death signal";
}
