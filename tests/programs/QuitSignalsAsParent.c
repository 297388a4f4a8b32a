// quit_signals_as_parent [--starts-others] [--own-group] COMMAND [ARGUMENT...]: execs the command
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
// blocked: the command starts as ctest starts it. --own-group, for a program that takes a hang-up
// for an interrupt whatever it ignores (ninja), runs the command in a process group of its own,
// which no hang-up of the suite's group reaches, and ends it with SIGTERM when the process that
// started it ends. Plain C, statically linked where the toolchain can, without the sanitizers, to
// keep that first moment short.
//
// Only the three quit signals are taken, and only added: any other signal the parent ignores
// (SIGQUIT, SIGPIPE) keeps the disposition the command was started with. A parent that cannot be
// read passes nothing on.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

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

int main(int argc, char** argv) {
    // Held back first, before the parent is read: one that comes meanwhile waits, pending, and is
    // discarded below if the parent ignores it, delivered at the unblock if not.
    const int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t quit;
    sigemptyset(&quit);
    for (size_t i = 0; i < sizeof quitSignals / sizeof quitSignals[0]; ++i) sigaddset(&quit, quitSignals[i]);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &quit, &before);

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
    if (ownGroup) {
        // The parent-death signal first, then a look at the parent: one that ended before the
        // request was made sends none.
        const pid_t parent = getppid();
        if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            fprintf(stderr, "quit_signals_as_parent: cannot make a process group of its own: %s\n", strerror(errno));
            return 127;
        }
        if (getppid() != parent) return 127;
    }
    const unsigned long long ignored = ignoredByParent();
    sigset_t taken;
    sigemptyset(&taken);
    for (size_t i = 0; i < sizeof quitSignals / sizeof quitSignals[0]; ++i) {
        if (!(ignored & (1ULL << (quitSignals[i] - 1)))) continue;
        struct sigaction ignore;
        memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(quitSignals[i], &ignore, NULL);
        sigaddset(&taken, quitSignals[i]);
    }
    // The mask goes back as it came but for the quit signals: for a command that starts others, the
    // ignored ones blocked; otherwise none blocked, as ctest starts a command. A parent that catches
    // one (cmake catches SIGINT) hands it down blocked from an outer launcher's --starts-others.
    sigset_t mask = before;
    for (size_t i = 0; i < sizeof quitSignals / sizeof quitSignals[0]; ++i) {
        if (!startsOthers)
            sigdelset(&mask, quitSignals[i]);
        else if (sigismember(&taken, quitSignals[i]))
            sigaddset(&mask, quitSignals[i]);
    }
    sigprocmask(SIG_SETMASK, &mask, NULL);
    execvp(argv[first], argv + first);
    fprintf(stderr, "quit_signals_as_parent: cannot run %s: %s\n", argv[first], strerror(errno));
    return 127;
}
