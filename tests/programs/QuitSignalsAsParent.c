// quit_signals_as_parent [--starts-others] [--own-group] COMMAND [ARGUMENT...]: runs the command
// with each quit signal (SIGINT, SIGTERM, SIGHUP) ignored that its parent ignores, which ctest and
// cmake's execute_process put back to their defaults. Every ctest entry, and every program a check
// script runs, starts through it; docs/TESTING.md ("Quit signals") says who starts what and which
// gaps stay.
//
// Its first lines hold the quit signals back before anything else: a signal that comes meanwhile
// waits, pending, and setting its disposition to SIG_IGN discards it. --starts-others, for a cmake
// script that starts programs through this launcher in turn, keeps the ignored ones blocked, so
// that none reaches those programs before their own launcher ignores it (while execute_process
// keeps the signal mask: docs/TESTING.md says which CMake does). Otherwise no quit signal is left
// blocked: the command starts as ctest starts it.
//
// ctest ends by a SIGINT or a SIGTERM sent to it alone without a word to its entries, so the command
// gets a signal of its own when the thread that started the launcher ends (the kernel ties the
// parent-death signal to that thread, not to its process): SIGTERM, or SIGKILL where the command
// ignores SIGTERM. A cmake script that starts others gets SIGKILL: on SIGTERM it would wait for the
// program it runs to end first, and that program, started through this launcher, ends with it.
//
// --own-group, for a program that takes a hang-up for an interrupt whatever it ignores (ninja),
// runs the command in a process group of its own, which no hang-up of the suite's group reaches.
// The launcher then does not exec: it stays in its starter's group, where a terminal's Ctrl-C and
// Ctrl-Z land, and stands in for the command there. It passes each quit signal it does not ignore
// on to the command's group, stops that group before it stops itself on SIGTSTP and resumes it
// once resumed, sends the group the command's signal above when its starter's thread ends, and ends
// as the command ended, by the same signal or with the same code. Should the launcher be killed, the
// command gets that signal from the kernel (ninja then ends its compilers; the rest of the group is
// left to the command).
//
// Plain C, statically linked where the toolchain can, without the sanitizers, to keep that first
// moment short. Only the three quit signals are taken, and only added: any other signal the parent
// ignores (SIGQUIT, SIGPIPE) keeps the disposition the command was started with. A parent that
// cannot be read passes nothing on.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static const int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
#define QUIT_SIGNAL_COUNT (sizeof QUIT_SIGNALS / sizeof QUIT_SIGNALS[0])

// The parent's ignored signals from its status file ("SigIgn:\t<hexadecimal>"; bit N - 1 stands for
// signal N); none when it cannot be read.
static unsigned long long ignoredByParent(void) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)getppid());
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[8192];
    size_t length = 0;
    for (;;) {
        const ssize_t got = read(fd, text + length, sizeof text - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += (size_t)got;
        if (length == sizeof text - 1) break;
    }
    close(fd);
    text[length] = '\0';
    const char* line = strstr(text, "\nSigIgn:");
    if (!line) return 0;
    return strtoull(line + strlen("\nSigIgn:"), NULL, 16);
}

// Sets the signal's disposition, keeping the one it replaces in before unless that is NULL. SIG_IGN
// also discards one that is pending.
static void setDisposition(int number, void (*handler)(int), struct sigaction* before) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, before);
}

// Asks for the signal at the end of the thread that started this process; false (saying why) when
// it cannot, or when that thread has ended already, before the request, which then never fires.
static int endsWithItsStarter(int number, pid_t starter) {
    if (prctl(PR_SET_PDEATHSIG, number) != 0) {
        fprintf(stderr, "quit_signals_as_parent: cannot be tied to the process that started it: %s\n", strerror(errno));
        return 0;
    }
    return getppid() == starter;
}

// Stops this process as SIGTSTP's default does, SIGTSTP being blocked here: not at all in a process
// group that the kernel holds orphaned, where no job control could resume it and the signal is
// discarded. Returns once resumed.
static void stopAsSigtstpDoes(void) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, NULL);
    sigprocmask(SIG_BLOCK, &stop, NULL);
}

// Ends this process as the command ended: with its exit code, or by its signal.
static int endAs(int status) {
    if (!WIFSIGNALED(status)) return WEXITSTATUS(status);
    const int number = WTERMSIG(status);
    // The command wrote the core, if one was due.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setDisposition(number, SIG_DFL, NULL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &only, NULL);
    return 128 + number;
}

// --own-group: forks the command into a process group of its own and stands in for it until it
// ends. The signals are taken in turn with sigwaitinfo, all blocked here, so that none is lost
// between two looks. taken: the quit signals ignored here, which are not passed on.
static int runInOwnGroup(char** command, const sigset_t* commandMask, const sigset_t* taken, pid_t starter,
                         int endSignal) {
    sigset_t waited;
    sigemptyset(&waited);
    for (size_t i = 0; i < QUIT_SIGNAL_COUNT; ++i)
        if (!sigismember(taken, QUIT_SIGNALS[i])) sigaddset(&waited, QUIT_SIGNALS[i]);
    sigaddset(&waited, SIGTSTP);
    sigaddset(&waited, SIGCHLD);
    // The starter's end: a signal that no one else sends here, taken whatever the parent ignores.
    sigaddset(&waited, SIGUSR1);
    sigprocmask(SIG_BLOCK, &waited, NULL);
    if (!endsWithItsStarter(SIGUSR1, starter)) return 127;
    // Started with SIGCHLD ignored, it would find no command to wait for: the kernel reaps it unseen.
    // The command starts with the disposition the launcher was given.
    struct sigaction childEnds;
    setDisposition(SIGCHLD, SIG_DFL, &childEnds);

    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "quit_signals_as_parent: cannot start %s: %s\n", command[0], strerror(errno));
        return 127;
    }
    if (child == 0) {
        // Until it leaves the launcher's group, a hang-up of that group reaches the child too, and
        // waits, blocked: ignoring the signal again discards it, which the command would otherwise
        // get as soon as it unblocks the signal, whatever it ignores (ninja does so).
        if (setpgid(0, 0) != 0) _exit(127);
        for (size_t i = 0; i < QUIT_SIGNAL_COUNT; ++i)
            if (sigismember(taken, QUIT_SIGNALS[i])) setDisposition(QUIT_SIGNALS[i], SIG_IGN, NULL);
        sigaction(SIGCHLD, &childEnds, NULL);
        // The request is the child's own: it does not pass through a fork. This launcher is one
        // thread, the one that forked.
        if (!endsWithItsStarter(endSignal, launcher)) _exit(127);
        sigprocmask(SIG_SETMASK, commandMask, NULL);
        execvp(command[0], command);
        fprintf(stderr, "quit_signals_as_parent: cannot run %s: %s\n", command[0], strerror(errno));
        _exit(127);
    }
    // The group is made here too, so that it is there for the first signal passed on, whichever of
    // the two runs first (this fails, harmlessly, once the child runs the command). One passed on
    // before the child's exec waits, blocked, and the command starts with it.
    setpgid(child, child);
    for (;;) {
        const int number = sigwaitinfo(&waited, NULL);
        if (number == SIGCHLD) {
            // Also sent when the command stops or goes on, which waitpid does not report here.
            int status;
            if (waitpid(child, &status, WNOHANG) == child) return endAs(status);
        } else if (number == SIGTSTP) {
            kill(-child, SIGTSTP);
            stopAsSigtstpDoes();
            kill(-child, SIGCONT);
        } else if (number == SIGUSR1) {
            kill(-child, endSignal);
        } else if (number > 0) {
            kill(-child, number);
        }
    }
}

int main(int argc, char** argv) {
    // Held back first, before the parent is read: one that comes meanwhile waits, pending, and is
    // discarded below if the parent ignores it, delivered at the unblock (or passed on) if not.
    sigset_t quit;
    sigemptyset(&quit);
    for (size_t i = 0; i < QUIT_SIGNAL_COUNT; ++i) sigaddset(&quit, QUIT_SIGNALS[i]);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &quit, &before);
    const pid_t starter = getppid();

    int startsOthers = 0, ownGroup = 0, first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--starts-others") == 0)
            startsOthers = 1;
        else if (strcmp(argv[first], "--own-group") == 0)
            ownGroup = 1;
        else
            break;
    }
    if (argc <= first) {
        fputs("usage: quit_signals_as_parent [--starts-others] [--own-group] COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const unsigned long long ignored = ignoredByParent();
    sigset_t taken;
    sigemptyset(&taken);
    for (size_t i = 0; i < QUIT_SIGNAL_COUNT; ++i) {
        if (!(ignored & (1ULL << (QUIT_SIGNALS[i] - 1)))) continue;
        setDisposition(QUIT_SIGNALS[i], SIG_IGN, NULL);
        sigaddset(&taken, QUIT_SIGNALS[i]);
    }
    // The mask goes back as it came but for the quit signals: for a command that starts others, the
    // ignored ones blocked; otherwise none blocked, as ctest starts a command. A parent that catches
    // one (cmake catches SIGINT) hands it down blocked from an outer launcher's --starts-others.
    sigset_t mask = before;
    for (size_t i = 0; i < QUIT_SIGNAL_COUNT; ++i) {
        if (!startsOthers)
            sigdelset(&mask, QUIT_SIGNALS[i]);
        else if (sigismember(&taken, QUIT_SIGNALS[i]))
            sigaddset(&mask, QUIT_SIGNALS[i]);
    }
    const int endSignal = sigismember(&taken, SIGTERM) ? SIGKILL : SIGTERM;
    if (ownGroup) return runInOwnGroup(argv + first, &mask, &taken, starter, endSignal);

    if (!endsWithItsStarter(startsOthers ? SIGKILL : endSignal, starter)) return 127;
    sigprocmask(SIG_SETMASK, &mask, NULL);
    execvp(argv[first], argv + first);
    fprintf(stderr, "quit_signals_as_parent: cannot run %s: %s\n", argv[first], strerror(errno));
    return 127;
}
