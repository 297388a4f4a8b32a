#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/system/ProcessGuard.hpp"
#include "platform/system/Trace.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace {

// Runs check in a child process started with the given descriptors closed, after begin(); the
// child's exit code is the number of the first failed expectation (0: all held).
int inChild(std::initializer_list<int> closed, int (*check)()) {
    const pid_t pid = harness::forkOnItsOwn();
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
    const pid_t outer = harness::forkOnItsOwn();
    if (outer == 0) {
        if (unshare(CLONE_NEWPID) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(SKIPPED);
        // Not forkOnItsOwn: from inside the namespace its parent is out of sight (getppid() is 0).
        // It asks for the parent-death signal itself, so that it goes with the outer child, and
        // every process of the namespace with it.
        const pid_t first = fork();
        if (first == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            _exit(getpid() == 1 ? check() : SKIPPED);
        }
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
        // In the caller's process group, which endChild(0) would reach: a raw fork. It ends with the
        // namespace, when its first process returns.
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

// The exit code of a child whose wait a quit signal cut short, as it should.
constexpr int WAIT_CUT_SHORT = 7;

// Returns once the thread of this process is seen waiting in the system call.
void waitUntilWaitingIn(pid_t thread, long call) {
    const auto waiting = [&] {
        const std::optional<harness::BlockedCall> now = harness::blockedCall(thread);
        return now && now->number == call;
    };
    while (!waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The main thread waits in a read that nothing will ever answer; once it is seen waiting there, a
// thread of the process is handed SIGTERM (the process as a whole, which the kernel gives to the
// main thread, or another thread of it). The read must give up and the flag be set.
[[noreturn]] void quitWhileTheMainThreadWaits(bool toAnotherThread) {
    alarmAfterPatience();
    platform::ProcessGuard::begin();
    int never[2];
    if (pipe(never) != 0) _exit(2);
    const pid_t mainThread = gettid();
    std::thread sender([&] {
        waitUntilWaitingIn(mainThread, SYS_read);
        if (toAnotherThread)
            pthread_kill(pthread_self(), SIGTERM);
        else
            kill(getpid(), SIGTERM);
    });
    char byte;
    const ssize_t got = read(never[0], &byte, 1);
    const int error = errno;
    sender.join();
    _exit(got < 0 && error == EINTR && platform::ProcessGuard::quitSignalled() ? WAIT_CUT_SHORT : 3);
}

}  // namespace

TEST(ProcessGuardDeathTest, AQuitSignalCutsShortWhatTheMainThreadWaitsIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not 0, which an end at once has too: the copy of the signal that reaches the main thread from
    // another one must not be taken for a second quit signal.
    EXPECT_EXIT(quitWhileTheMainThreadWaits(false), testing::ExitedWithCode(WAIT_CUT_SHORT), "^$")
        << "sent to the process";
    EXPECT_EXIT(quitWhileTheMainThreadWaits(true), testing::ExitedWithCode(WAIT_CUT_SHORT), "^$")
        << "sent to another thread";
}

TEST(ProcessGuardDeathTest, AQuitSignalStopsTheStartAtItsNextStep) {
    EXPECT_EXIT(
        {
            platform::ProcessGuard::begin();
            platform::ProcessGuard::leaveStartOnQuit();
            raise(SIGTERM);
            try {
                platform::ProcessGuard::leaveStartOnQuit();
            } catch (const platform::QuitDuringStart&) {
                _exit(WAIT_CUT_SHORT);
            }
            _exit(3);
        },
        testing::ExitedWithCode(WAIT_CUT_SHORT), "^$");
}

namespace {

// Writes a line with writeError in a child whose standard error is fd: 0 when it was written, 1
// when it was dropped, 2 when the descriptor's flags changed, 100 + the signal that ended it (the
// alarm: it waited for the reader).
int errorLineInChild(int fd, const std::string& line) {
    const pid_t pid = harness::forkOnItsOwn();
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

namespace {

// What a child process of the test wrote on standard error and how it ended.
struct ChildEnd {
    int code = -1;  // exit code, or 100 + the signal that ended it (the alarm: it hung)
    std::string error;
};

// Runs body in a child whose standard error is a pipe that the test reads to its end.
ChildEnd runInChild(void (*body)()) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = harness::forkOnItsOwn();
    if (pid == 0) {
        alarmAfterPatience();
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        // Only standard error holds the pipe, which a child of the body's closes.
        close(fds[1]);
        body();
        _exit(99);
    }
    close(fds[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            end.error.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    return end;
}

}  // namespace

// Run only by TestEntry.NoProcessATestStartsOutlivesItsTestProgramKilled (TestMainTest.cpp), in a
// copy of this program that it kills while runInChild's child runs on.
TEST(ProcessGuardTest, DISABLED_RunsInAChildThatRunsOn) {
    runInChild([] {
        // Its end is the kill's: no alarm cuts it short while the test waits to see it go.
        alarm(0);
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(97);
    });
}

namespace {

// Waits in pause() until a signal ends the process; 98 if the pauses ever end otherwise.
[[noreturn]] void waitForTheEnd() {
    for (int i = 0; i < 1000; ++i) pause();
    _exit(98);
}

// A process that waits to be killed, for the at-once end to take with it; its pid is written to the
// test's pipe g_childPipe.
int g_childPipe = -1;

void startAChildToEnd() {
    // The process runs in a child of the test program (runInChild).
    const pid_t testProgram = getppid();
    // A raw fork, without the parent-death signal of forkOnItsOwn, which would end it with the
    // process whether the at-once end killed it or not: the test must see one that it left behind.
    const pid_t child = fork();
    if (child == 0) {
        // Outliving the process, it must not hold the test's pipe open, nor outlive the test program
        // or wait forever.
        close(STDERR_FILENO);
        const int testEnds = static_cast<int>(syscall(SYS_pidfd_open, testProgram, 0));
        pollfd watch{testEnds, POLLIN, 0};
        if (testEnds >= 0) poll(&watch, 1, static_cast<int>(std::chrono::milliseconds(harness::PATIENCE).count()));
        _exit(0);
    }
    platform::ProcessGuard::setChildToEnd(child);
    if (write(g_childPipe, &child, sizeof child) != sizeof child) _exit(97);
}

// How long after the quit signal an end comes that only the end's limit ends; and a start that takes
// a while to notice the signal.
constexpr std::chrono::seconds LIMIT{platform::ProcessGuard::END_LIMIT_SECONDS};
constexpr std::chrono::seconds SLOW_START{2};

}  // namespace

TEST(ProcessGuardTest, AQuitSignalWhileTheProgramEndsEndsItAtOnceWithTheEndsStatus) {
    // Each case's end would hang (the child waits in pause() as an end waits on a stopped server):
    // only the at-once end from the signal handler, or its time limit, ends it.
    using std::chrono::seconds;
    struct Case {
        const char* name;
        void (*body)();
        int code;
        const char* line;
        seconds after = seconds(0);
    };
    const Case cases[] = {
        {"a second quit signal",
         [] {
             platform::ProcessGuard::begin();
             raise(SIGINT);
             if (!platform::ProcessGuard::quitSignalled()) _exit(96);
             raise(SIGINT);
             _exit(95);
         },
         0, "Ended at once: a second quit signal came while the program was ending\n"},
        // The end after the program left its run is an end going as it should: the first quit
        // signal asks for nothing more, and only the end's limit cuts it short.
        {"a first quit signal once the end began, and an end that never finishes",
         [] {
             platform::ProcessGuard::begin();
             platform::ProcessGuard::endBegins();
             raise(SIGHUP);
             if (!platform::ProcessGuard::quitSignalled()) _exit(96);
             waitForTheEnd();
         },
         0, "Ended at once: the program had not ended 5 seconds after the quit signal\n", LIMIT},
        {"a second quit signal after a fatal error, its box up",
         [] {
             platform::ProcessGuard::begin();
             platform::ProcessGuard::fatalErrorReported();
             startAChildToEnd();
             raise(SIGTERM);
             raise(SIGTERM);
             _exit(95);
         },
         255, "Ended at once: a second quit signal came while the program was ending\n"},
        {"one quit signal and an end that never finishes",
         [] {
             platform::ProcessGuard::begin();
             raise(SIGTERM);
             waitForTheEnd();
         },
         0, "Ended at once: the program had not ended 5 seconds after the quit signal\n", LIMIT},
        // A start slow to notice the quit (a loaded machine): the limit counts from the end's
        // beginning, not from the signal.
        {"one quit signal, a slow start, and an end that never finishes",
         [] {
             platform::ProcessGuard::begin();
             raise(SIGTERM);
             const timespec slowStart{SLOW_START.count(), 0};
             nanosleep(&slowStart, nullptr);
             platform::ProcessGuard::endBegins();
             waitForTheEnd();
         },
         0, "Ended at once: the program had not ended 5 seconds after the quit signal\n", LIMIT + SLOW_START},
    };
    // A child the process leaves behind, running or unreaped, comes back to the test when the process
    // ends, where it can be seen.
    harness::AdoptOrphans adopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pids[2];
        ASSERT_EQ(pipe2(pids, O_CLOEXEC), 0);
        g_childPipe = pids[1];
        const auto started = std::chrono::steady_clock::now();
        const ChildEnd end = runInChild(c.body);
        const auto took = std::chrono::steady_clock::now() - started;
        close(pids[1]);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.error, c.line);
        // Not before its time; and a limit of minutes where seconds were meant is told from a
        // loaded machine by a margin far wider than any machine's delay in running a timer's
        // signal handler.
        EXPECT_GE(took, c.after) << "ended before its time";
        EXPECT_LT(took, c.after + seconds(20)) << "ended long after its time";
        // The registered child went with the process, killed and reaped by it.
        pid_t child = 0;
        if (read(pids[0], &child, sizeof child) == sizeof child) {
            const pid_t adopted = waitpid(child, nullptr, WNOHANG);
            EXPECT_EQ(adopted, -1) << (adopted == 0 ? "the registered child outlived the process"
                                                    : "the registered child was left unreaped");
            if (adopted == 0) harness::endAll({child});
        }
        close(pids[0]);
    }
}

namespace {

// How long the end takes between its beginning and end(), which says the end begins too.
constexpr std::chrono::seconds BEFORE_END{2};

// After a quit signal, the end begins where the program leaves its run, then the loader's thread is
// stopped, then end() begins it again, BEFORE_END later. Which comes first: the end's limit (exit
// code 0) or a timer of the test's own, due 1 s after the limit counted from the first beginning
// (1). Both signals are held back, so that the first is read rather than ending the process; and of
// two pending ones the lower-numbered, the limit's, is read first, so that a process slow to look
// still sees the limit first when it came first.
[[noreturn]] void beginTheEndTwice() {
    const int limit = platform::ProcessGuard::endLimitSignal();
    // Above the guard's own real-time signals.
    const int reference = SIGRTMIN + 8;
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, limit);
    sigaddset(&held, reference);
    sigprocmask(SIG_BLOCK, &held, nullptr);
    platform::ProcessGuard::begin();
    raise(SIGTERM);
    if (!platform::ProcessGuard::quitSignalled()) _exit(2);
    platform::ProcessGuard::endBegins();
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = reference;
    timer_t timer{};
    itimerspec due{};
    due.it_value.tv_sec = platform::ProcessGuard::END_LIMIT_SECONDS + 1;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &due, nullptr) != 0) _exit(3);
    const timespec beforeEnd{BEFORE_END.count(), 0};
    nanosleep(&beforeEnd, nullptr);
    platform::ProcessGuard::endBegins();
    const int first = sigwaitinfo(&held, nullptr);
    _exit(first == limit ? 0 : first == reference ? 1 : 4);
}

}  // namespace

TEST(ProcessGuardTest, TheEndsLimitCountsFromTheEndsFirstBeginning) {
    // What runs between the two beginnings (the loader's thread stopping) is part of the end, which
    // the limit bounds as a whole: started over at end(), it would let the end run up to twice as long.
    const ChildEnd end = runInChild(beginTheEndTwice);
    EXPECT_EQ(end.code, 0) << (end.code == 1 ? "the limit started over at the end's second beginning" : "a step failed")
                           << end.error;
}

namespace {

struct QuitSignal {
    int number;
    const char* name;
};
constexpr QuitSignal QUIT_SIGNALS[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
// Which quit signals the process starts with ignored (the others at their default), and the one its
// forked child raises: read by the children of the test below.
bool g_ignoredAtStart[std::size(QUIT_SIGNALS)] = {};
int g_raisedInTheChild = 0;

// Whether the signal's disposition is the start's own again: ignored or default, not the guard's
// handler.
bool asAtTheStart(std::size_t i) {
    struct sigaction now {};
    sigaction(QUIT_SIGNALS[i].number, nullptr, &now);
    return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == (g_ignoredAtStart[i] ? SIG_IGN : SIG_DFL);
}

// Starts with g_ignoredAtStart's dispositions and checks them after begin(), then forks a child that
// puts the start's back and raises g_raisedInTheChild. Exit code: the child's, 50 + the signal that
// ended it, or the number of the first failed expectation of its own.
[[noreturn]] void startWithSomeQuitSignalsIgnored() {
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i)
        signal(QUIT_SIGNALS[i].number, g_ignoredAtStart[i] ? SIG_IGN : SIG_DFL);
    platform::ProcessGuard::begin();
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        struct sigaction now {};
        sigaction(QUIT_SIGNALS[i].number, nullptr, &now);
        if (g_ignoredAtStart[i]) {
            if (now.sa_handler != SIG_IGN) _exit(1);
            raise(QUIT_SIGNALS[i].number);
            if (platform::ProcessGuard::quitSignalled()) _exit(2);
        } else if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) {
            _exit(3);
        }
    }
    // A raw fork: the child must find the guard's handlers that restoreStartSignals replaces, which
    // forkOnItsOwn would set to their defaults first. It waits for nothing, and ends at once.
    const pid_t child = fork();
    if (child == 0) {
        platform::ProcessGuard::restoreStartSignals();
        for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i)
            if (!asAtTheStart(i)) _exit(10 + static_cast<int>(i));
        raise(g_raisedInTheChild);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) _exit(4);
    _exit(WIFSIGNALED(status) ? 50 + WTERMSIG(status) : WEXITSTATUS(status));
}

}  // namespace

TEST(ProcessGuardTest, ASignalIgnoredAtTheStartStaysIgnoredAndAForkedChildGetsTheStartsBack) {
    // Each quit signal ignored with the others at their default, and at its default with the others
    // ignored: the child gets each one back as the process started with it, so that a signal left
    // out either way is seen. Codes 10 to 12: the child's SIGINT, SIGTERM or SIGHUP was not put back.
    for (std::size_t raised = 0; raised < std::size(QUIT_SIGNALS); ++raised) {
        for (const bool ignored : {true, false}) {
            SCOPED_TRACE(std::string(QUIT_SIGNALS[raised].name) +
                         (ignored ? " ignored at the start, the others at their default"
                                  : " at its default at the start, the others ignored"));
            for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) g_ignoredAtStart[i] = (i == raised) == ignored;
            g_raisedInTheChild = QUIT_SIGNALS[raised].number;
            const ChildEnd end = runInChild(startWithSomeQuitSignalsIgnored);
            // Ignored, the child raises it and goes on; at its default, it dies of it.
            EXPECT_EQ(end.code, ignored ? 0 : 50 + QUIT_SIGNALS[raised].number) << end.error;
        }
    }
}

namespace {

// The terminal behind a pseudo-terminal pair whose other side nobody reads: writes to it stop once
// its buffer is full, and a write bigger than the room left takes a part and waits for the rest.
struct UnreadTerminal {
    int master = -1;
    int terminal = -1;
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        return terminal >= 0;
    }
    ~UnreadTerminal() {
        for (int fd : {terminal, master})
            if (fd >= 0) close(fd);
    }
};

}  // namespace

TEST(ProcessGuardTest, WithoutADescriptionOfItsOwnALineOnStandardErrorStillGivesUpInTime) {
    // No /proc, or a pipe of another user's: the line goes through the description the program
    // shares, on which a write after a poll that found room can still wait.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    fill(pipeFds[1]);
    UnreadTerminal unread;
    if (!unread.open()) GTEST_SKIP() << "this machine gives no terminals";
    struct Case {
        const char* name;
        int fd;
        std::size_t length;
    };
    for (const Case& c : {Case{"a full pipe", pipeFds[1], 64},
                          Case{"an unread terminal, a long line", unread.terminal, std::size_t{1} << 20}}) {
        SCOPED_TRACE(c.name);
        const std::string line(c.length, 'x');
        const pid_t pid = harness::forkOnItsOwn();
        if (pid == 0) {
            alarmAfterPatience();
            dup2(c.fd, STDERR_FILENO);
            platform::ProcessGuard::refuseStandardErrorReopenForTests(true);
            _exit(platform::ProcessGuard::writeError(line) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "it waited for the reader: " << harness::ProgramProcess::describe(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the line was not dropped";
    }
    for (int fd : pipeFds) close(fd);
}

TEST(ProcessGuardTest, AWriteThatWaitsIsWokenOnItsOwnThreadWhileTheMainThreadWaitsElsewhere) {
    // A line written through the shared description on a second thread, while the main thread waits
    // in a read for its result: the write waits, until the line's limit wakes the writer. The wake
    // signal is the writing thread's alone: one sent to the process, or to the main thread, cuts
    // short a wait there that has nothing to do with the line, and the write waits on. In the
    // program begin() has run, which knows the main thread: that is the path of a line written off
    // the main thread (the waker's lost-display line), and a wake that went there would leave the
    // line waiting on a paused terminal.
    // Standard error is an eventfd one short of the most it holds: it polls writable and holds any
    // write of a larger count, eight bytes, which the line is, every time. (A terminal that nobody
    // reads holds a write only when its last piece does not fit, which depends on when the kernel
    // moves its buffer on.)
    constexpr std::string_view line = "Waiting\n";
    static_assert(line.size() == sizeof(std::uint64_t));
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "after begin(), as in the program" : "without begin()");
        const int almostFull = eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(almostFull, 0);
        const std::uint64_t count = UINT64_MAX - 2;
        ASSERT_EQ(write(almostFull, &count, sizeof count), static_cast<ssize_t>(sizeof count));
        const pid_t pid = harness::forkOnItsOwn();
        if (pid == 0) {
            alarmAfterPatience();
            dup2(almostFull, STDERR_FILENO);
            if (begun) platform::ProcessGuard::begin();
            platform::ProcessGuard::refuseStandardErrorReopenForTests(true);
            int result[2];
            if (pipe(result) != 0) _exit(2);
            const pid_t mainThread = gettid();
            std::thread writer([&] {
                // The main thread is in its read before the write can wait.
                waitUntilWaitingIn(mainThread, SYS_read);
                const char written = platform::ProcessGuard::writeError(line) ? 'w' : 'd';
                if (write(result[1], &written, 1) != 1) _exit(3);
            });
            char written = 0;
            if (read(result[0], &written, 1) != 1) _exit(errno == EINTR ? 4 : 5);
            writer.join();
            _exit(written == 'd' ? 0 : 1);
        }
        close(almostFull);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the writer waited for the reader: "
                                       << harness::ProgramProcess::describe(status);
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << (code == 4   ? "the writer's wake signal cut short the main thread's read"
                               : code == 1 ? "the line was not dropped"
                                           : "a step failed");
    }
}

TEST(ProcessGuardTest, ALineOnStandardErrorGivesUpWithinItsLimitWhenTheReaderTakesALittleAtATime) {
    // A reader that takes a page every 50 ms keeps room coming, and a line of 4 MiB needs a minute
    // of it: the 200 ms limit holds for the whole line, not for each piece the reader takes.
    for (const bool ownDescription : {true, false}) {
        SCOPED_TRACE(ownDescription ? "through a description of its own" : "through the shared description");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[1], F_SETPIPE_SZ, 4096);
        const std::string line(std::size_t{4} << 20, 'x');
        std::atomic<bool> done{false};
        std::thread reader([&] {
            char page[4096];
            while (!done) {
                pollfd ready{fds[0], POLLIN, 0};
                if (poll(&ready, 1, 50) == 1 && read(fds[0], page, sizeof page) <= 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const pid_t pid = harness::forkOnItsOwn();
        if (pid == 0) {
            alarmAfterPatience();
            dup2(fds[1], STDERR_FILENO);
            platform::ProcessGuard::refuseStandardErrorReopenForTests(!ownDescription);
            _exit(platform::ProcessGuard::writeError(line) ? 0 : 1);
        }
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(pid, &status, 0);
        const auto took = std::chrono::steady_clock::now() - start;
        done = true;
        reader.join();
        for (int fd : fds) close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << harness::ProgramProcess::describe(status);
        // Far above 200 ms for a loaded machine, far below what a limit that starts over would take.
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}
