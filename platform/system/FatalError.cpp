#include "platform/system/FatalError.hpp"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#endif

#include "platform/system/DisplayWatch.hpp"
#include "platform/system/ProcessGuard.hpp"

namespace platform {

namespace {

// How a process of the box ends when the box went other than by its button (its window destroyed,
// its connection broken): a code that SDL's own processes never use. The program does not look;
// the box's process does (boxWent).
constexpr int BOX_WENT = 71;

#if defined(TESSALINES_X11)
// The box's processes inherit the program's Xlib handlers, which are about the program's window:
// the lost-display one would report a second error though only the box's connection went (its
// client killed from another connection), and the refusal one lets every failed request pass. SDL's
// box loop draws on every event of its window, its DestroyNotify included, so a window destroyed by
// another client is refused its next drawing: passed over, the box would wait on for events that
// never come. In the box's processes, either ends the process at once and quietly: SDL's call then
// returns, the box's process ends, and the program goes on ending with the error's status, which
// the error's own line has already explained.
int endBoxOnLostConnection(Display*) { _exit(BOX_WENT); }
int endBoxOnRefusal(Display*, XErrorEvent*) { _exit(BOX_WENT); }
#endif

// In the box's process, before SDL opens the display (SDL's own process below inherits them).
void takeBoxXHandlers() {
#if defined(TESSALINES_X11)
    XSetIOErrorHandler(endBoxOnLostConnection);
    XSetErrorHandler(endBoxOnRefusal);
#endif
}

// The box is shown from a process of ours, and SDL shows it from one it forks in turn. Killed while
// the box shows (SIGKILL included), this process would leave them on screen, adopted by init: a
// child forked while the box is being shown therefore asks the kernel to kill it when its parent
// ends.
std::atomic<bool> showingBox{false};
std::atomic<pid_t> boxParent{0};

// SDL tries one way of showing the box after another (its own X11 box, then zenity), each from a
// process it starts, and goes on to the next whenever that process did not end with a box answered:
// after a way that could not show the box (no X display, no font for it), as it should; but also
// after a box that was shown and went otherwise (its process killed, its client killed, its window
// destroyed), which would show the user a second box to wait on. In the box's process, a process of
// SDL's that ended by a signal or with BOX_WENT is taken for one that showed the box, and the box's
// process then ends instead of letting SDL start another. That is an inference: an X error before
// the box's window maps exits with BOX_WENT too, and a crash before then ends by a signal; the user
// then has the "Error:" line and no box.
volatile std::sig_atomic_t boxWent = 0;

void onBoxWaysEnd(int, siginfo_t* info, void*) {
    if (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED ||
        (info->si_code == CLD_EXITED && info->si_status == BOX_WENT))
        boxWent = 1;
}

// In the box's process, before SDL starts any: a process's end is signalled before SDL's wait for it
// returns, so the flag is set before SDL can try its next way.
void watchBoxWays() {
    struct sigaction action {};
    action.sa_sigaction = onBoxWaysEnd;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
}

void beforeFork() {
    if (!showingBox.load()) return;
    if (boxWent) _exit(BOX_WENT);
    boxParent.store(getpid());
}

void inForkedChild() {
    if (!showingBox.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the request, which then never fires.
    if (getppid() != boxParent.load()) _exit(1);
}

void watchForks() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(beforeFork, nullptr, inForkedChild); });
}

// Reaps the box's process once it has ended. The at-once end (a second quit signal, the end's limit)
// kills the pid registered with ProcessGuard: it lets go of it first, while the ended process still
// holds the pid, so that a signal in between never kills a process that took the pid over.
void reapBox(pid_t box) {
    siginfo_t ended{};
    while (waitid(P_PID, box, &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    ProcessGuard::setChildToEnd(0);
    while (waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Shows the box from a child and waits until the box goes, dismissed or ended from outside, or until
// a quit signal comes: then the box goes (its process, and SDL's below it, end with it) and the
// program goes on ending.
// No time limit: a user may read the box for as long as they like, and a program the user cannot
// see is still ended by a quit signal, or outright, which its processes do not outlive.
void showBoxUntilDismissedOrSignalled(const std::string& message) {
    const pid_t box = fork();
    if (box < 0) return;
    if (box == 0) {
        ProcessGuard::restoreStartSignals();
        takeBoxXHandlers();
        watchBoxWays();
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), nullptr);
        _exit(0);
    }
    ProcessGuard::setChildToEnd(box);
    for (;;) {
        siginfo_t seen{};
        const int looked = waitid(P_PID, box, &seen, WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && seen.si_pid == box) {
            reapBox(box);
            return;
        }
        if (looked < 0 && errno != EINTR) {
            ProcessGuard::setChildToEnd(0);
            return;
        }
        if (ProcessGuard::quitSignalled()) {
            kill(box, SIGKILL);
            reapBox(box);
            return;
        }
        // A signal cuts the pause short; otherwise the box is checked on ten times a second.
        usleep(100'000);
    }
}

}  // namespace

void reportFatalError(std::string_view message) noexcept {
    ProcessGuard::fatalErrorReported();
    // In pieces: out of memory, the line could not be built.
    ProcessGuard::writeErrorParts({"Error: ", message, "\n"});
}

void showFatalErrorBox(const std::string& message) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay || (driver && DisplayWatch::drawsOffScreen(driver))) return;
    // A quit signal that came before the error asked for the end already.
    if (ProcessGuard::quitSignalled()) return;
    watchForks();
    showingBox.store(true);
    showBoxUntilDismissedOrSignalled(message);
    ProcessGuard::setChildToEnd(0);
    showingBox.store(false);
}

}  // namespace platform
