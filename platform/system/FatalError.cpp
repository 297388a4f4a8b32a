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

// How the box's process ends when the box went other than by its button: the program does not look.
constexpr int BOX_GONE = 1;

#if defined(TESSALINES_X11)
// The box's processes inherit the program's Xlib handlers, which are about the program's window:
// the lost-display one would report a second error though only the box's connection went (its
// client killed from another connection), and the refusal one lets every failed request pass. SDL's
// box loop draws on every event of its window, its DestroyNotify included, so a window destroyed by
// another client is refused its next drawing: passed over, the box would wait on for events that
// never come. In the box's processes, either ends the process at once and quietly: SDL's call then
// returns, the box's process ends, and the program goes on ending with the error's status, which
// the error's own line has already explained.
int endBoxOnLostConnection(Display*) { _exit(BOX_GONE); }
int endBoxOnRefusal(Display*, XErrorEvent*) { _exit(BOX_GONE); }
#endif

// In the box's process, before SDL opens the display (SDL's own process below inherits them).
void takeBoxXHandlers() {
#if defined(TESSALINES_X11)
    XSetIOErrorHandler(endBoxOnLostConnection);
    XSetErrorHandler(endBoxOnRefusal);
#endif
}

// Whether SDL's own X11 box, the first way SDL tries, will have a display to show itself on.
bool x11BoxHasADisplay() {
#if defined(TESSALINES_X11)
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
#else
    return false;
#endif
}

// The box is shown from a process of ours, and SDL shows it from one it forks in turn. Killed while
// the box shows (SIGKILL included), this process would leave them on screen, adopted by init: a
// child forked while the box is being shown therefore asks the kernel to kill it when its parent
// ends.
std::atomic<bool> showingBox{false};
std::atomic<pid_t> boxParent{0};
// In the box's process: how many more processes SDL may start to show the box, -1 for no limit.
// SDL tries one way after another, each from a process of its own (its X11 box, then zenity), and
// takes a way whose process did not end normally for a way that failed. Once its X11 box had the
// display, that process ended only because the box went (killed, its client killed, its window
// destroyed): the next way would show the user a second box. Where the X11 box had no display (a
// Wayland session), the next way is the one that shows the box.
std::atomic<int> boxWaysLeft{-1};

void beforeFork() {
    if (!showingBox.load()) return;
    if (boxWaysLeft.load() == 0) _exit(BOX_GONE);
    if (boxWaysLeft.load() > 0) boxWaysLeft.fetch_sub(1);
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

// Reaps the box's process once it has ended. The at-once end (a quit signal during the end) kills
// the pid registered with ProcessGuard: it lets go of it first, while the ended process still holds
// the pid, so that a signal in between never kills a process that took the pid over.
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
        if (x11BoxHasADisplay()) boxWaysLeft.store(1);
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
