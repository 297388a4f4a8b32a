#include "platform/system/DisplayWatch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#endif

#include "platform/core/Error.hpp"
#include "platform/system/ProcessGuard.hpp"

namespace platform {

namespace {

[[noreturn]] void endForLostDisplay() {
    ProcessGuard::writeError(DisplayWatch::lostMessage());
    _exit(255);
}

#if defined(TESSALINES_X11)
// Xlib calls this when a connection breaks and calls exit() if it returns. exit() would run the exit
// handlers and static destructors, and the window system calls made there wait forever for answers;
// so the process ends here, with only async-signal-safe calls.
int onIoError(Display*) { endForLostDisplay(); }

constexpr std::array<int, 3> crashSignals = {SIGSEGV, SIGBUS, SIGABRT};

std::atomic<void (*)()> g_beforeWakerWaits{nullptr};
std::atomic<void (*)()> g_whileCrashHandlerHolds{nullptr};

void onCrash(int number, siginfo_t* info, void*);

// What the ending knows of one window, from prepare() (before SDL makes the window) to release()
// (once it is gone): the window, whether the window system destroyed it, the first refusal not yet
// judged, the crash handlers that were there before, and the waker. Nothing of it outlives
// release(), so nothing that happens after it (a late refusal, a crash in the program's end) is
// taken for something about this window.
//
// SDL waits for the window's MapNotify when it shows it, and for its UnmapNotify when it hides it
// (as it does before destroying it); a window destroyed from outside before SDL's request reached
// it sends neither, and SDL would wait forever. The waker sends both, as synthetic events, for as
// long as the window is known gone: through a connection of its own, to a window SDL's connection
// made (the beacon), since such an event goes to the client that made the window it is sent to.
// That connection is opened with the watch, never once the window is gone: a window system that
// takes no new client by then (its client limit reached, a forwarded connection past its time)
// would leave SDL waiting for ever, so a window that cannot have it is not shown at all.
class Watch {
public:
    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Once the window exists (main thread). Throws Error, with nothing of it in place, when the
    // waker's connection cannot be opened.
    void watch(Display* display, Window window) {
        Display* own = XOpenDisplay(DisplayString(display));
        if (!own)
            throw Error(std::string("cannot open a window: the window system takes no second connection (display ") +
                        DisplayString(display) + ")");
        _own = own;
        _display = display;
        _window = window;
        _connection = ConnectionNumber(display);
        installCrashHandlers();
        startWaker();
    }
    // Undoes watch(): after it no thread of ours runs and the crash handlers are the ones before.
    void release() {
        stopWaker();
        if (_beacon) XDestroyWindow(_display, _beacon);
        _beacon = 0;
        if (_display) XFlush(_display);
        restoreCrashHandlers();
    }

    Display* display() const { return _display; }
    Window window() const { return _window; }
    int connection() const { return _connection; }
    bool destroyed() const { return _destroyed; }
    // Made by the process that watched (a child forked meanwhile has no waker thread).
    bool ownedByThisProcess() const { return _owner == getpid(); }

    // The window system reports the window gone (from inside Xlib, on the main thread). Only a flag
    // and a write to a counter: the waker sees either, whatever it was doing when this ran, so the
    // wake-up cannot be lost between its look at the flag and its wait; and nothing here can wait
    // for the waker.
    void windowGone() {
        _destroyed = true;
        if (_wake >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t written = write(_wake, &one, sizeof one);
        }
    }

    // Errors of the waker's own requests: nothing to act on (the window they name may be gone).
    bool ownsConnection(Display* display) const { return display == _own.load(); }

    // The first refusal not yet explained; main thread only, as are SDL's requests.
    bool refused = false;
    std::string refusal;

    // Ends the waker's thread, waits for it and closes its connection; safe to call again
    // (release() after an exit()).
    void stopWaker() {
        if (_thread.joinable()) {
            _stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t written = write(_wake, &one, sizeof one);
            _thread.join();
        }
        if (_wake >= 0) close(_wake);
        _wake = -1;
        if (Display* own = _own.exchange(nullptr)) XCloseDisplay(own);
    }

    // For the crash handler: the handler that was there before for that signal.
    const struct sigaction* previousHandler(int number) const {
        for (std::size_t i = 0; i < crashSignals.size(); ++i)
            if (crashSignals[i] == number) return &_previous[i];
        return nullptr;
    }

private:
    void installCrashHandlers() {
        struct sigaction action {};
        action.sa_sigaction = onCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < crashSignals.size(); ++i) sigaction(crashSignals[i], &action, &_previous[i]);
        _crashHandlers = true;
    }

    void restoreCrashHandlers() {
        if (!_crashHandlers) return;
        _crashHandlers = false;
        for (std::size_t i = 0; i < crashSignals.size(); ++i) {
            // Put back only where ours is still in place: the handler itself hands a signal over by
            // restoring the previous one, and whoever installed a handler after us keeps theirs.
            struct sigaction current {};
            sigaction(crashSignals[i], nullptr, &current);
            if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onCrash)
                sigaction(crashSignals[i], &_previous[i], nullptr);
        }
    }

    void startWaker() {
        _beacon = XCreateWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, 0, nullptr);
        XFlush(_display);
        _wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (_wake < 0) return;
        try {
            _thread = std::thread([this] { runWaker(); });
        } catch (const std::system_error&) {
            // Without a thread, a window destroyed while SDL waits on it is waited on for ever; the
            // rest of the program goes on.
            stopWaker();
        }
    }

    void runWaker() {
        while (!_stopping) {
            const bool gone = _destroyed;
            if (gone) sendMapAndUnmap();
            if (auto hook = g_beforeWakerWaits.load()) hook();
            // Readable as soon as windowGone() or stopWaker() wrote, before this wait or during it.
            // Once the window is gone SDL may start a new wait at any moment: the events go again
            // every 200 ms until the end.
            pollfd p{_wake, POLLIN, 0};
            if (poll(&p, 1, gone ? 200 : -1) > 0) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t got = read(_wake, &count, sizeof count);
            }
        }
    }

    void sendMapAndUnmap() {
        Display* own = _own.load();
        XEvent event{};
        event.xmap.type = MapNotify;
        event.xmap.event = event.xmap.window = _window;
        XSendEvent(own, _beacon, False, 0, &event);
        event = XEvent{};
        event.xunmap.type = UnmapNotify;
        event.xunmap.event = event.xunmap.window = _window;
        XSendEvent(own, _beacon, False, 0, &event);
        XFlush(own);
    }

    const pid_t _owner = getpid();
    Display* _display = nullptr;
    Window _window = 0;
    int _connection = -1;
    std::atomic<bool> _destroyed{false};
    bool _crashHandlers = false;
    std::array<struct sigaction, crashSignals.size()> _previous{};
    // The waker.
    Window _beacon = 0;
    std::atomic<Display*> _own{nullptr};  // from watch() to stopWaker(); used by the waker alone
    int _wake = -1;                       // an eventfd: its count is the "something changed" that a wait cannot miss
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

// The window's watch between prepare() and release(), else null. A signal handler reaches it
// through this pointer alone; release() clears the pointer and then waits for the handlers that may
// hold it (g_crashHandlersRunning) before it frees the watch.
std::atomic<Watch*> g_watch{nullptr};
std::atomic<int> g_crashHandlersRunning{0};
static_assert(std::atomic<Watch*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// exit() while the window is open (a library's fatal path) runs the exit handlers and static
// destructors while the waker's thread still runs. The watch is never freed there (only release()
// frees it), so the thread never meets a destroyed object; this handler, registered with the first
// watch, still stops and joins it, so that no thread of ours runs on into the static destructors.
// It cannot hang: the waker only ever waits on its descriptor, which stopWaker() writes to, or
// briefly on the window system for the two events it sends. A child forked while the window was
// open has no waker thread and joins nothing. quick_exit() and _exit() run no destructors, and the
// kernel ends the thread with the process.
void stopWakerAtExit() {
    if (Watch* watch = g_watch.load(); watch && watch->ownedByThisProcess()) watch->stopWaker();
}

bool connectionClosed(int fd) {
    if (fd < 0) return false;
    // The peer's hang-up shows even while unread data is still queued before it.
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// Installed for the watched window's lifetime only: a crash once the window is released (in the
// program's end, the "Error" box's process) is not about the display, whose socket SDL then closes.
void onCrash(int number, siginfo_t* info, void*) {
    ++g_crashHandlersRunning;
    if (const Watch* watch = g_watch.load()) {
        if (auto hook = g_whileCrashHandlerHolds.load()) hook();
        if (connectionClosed(watch->connection())) endForLostDisplay();
        // Not ours: the handler that was there before takes it, as if this one had never been.
        if (const struct sigaction* previous = watch->previousHandler(number)) sigaction(number, previous, nullptr);
    }
    // Without a watch, release() has already put the previous handlers back.
    --g_crashHandlersRunning;
    // A fault repeats when the instruction runs again on return; a sent signal must be sent again.
    if (info->si_code <= 0 || number == SIGABRT) raise(number);
}

// Xlib's own handler prints the whole failed request and calls exit(1). A request that names our
// window and finds none means the window system destroyed it (another client did, as a window
// manager's kill does): that is a close, and every request that fails after it follows from it
// (a graphics context or image made for the window, the window's own properties). A refusal before
// that is judged on the main thread (DisplayWatch::check), outside Xlib: the window may have gone
// under a request that does not name it. A refusal with no window prepared (after release(), while
// SDL closes its connection) is about nothing we watch. Called from inside Xlib: no request may be
// made here.
int onXError(Display* display, XErrorEvent* error) {
    Watch* watch = g_watch.load();
    if (!watch || watch->ownsConnection(display)) return 0;
    const bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    const Window ours = watch->window();
    if (aboutAWindow && ours != 0 && error->resourceid == ours) {
        watch->windowGone();
        return 0;
    }
    if (watch->destroyed() || watch->refused) return 0;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    watch->refusal = std::string("the window system refused a request (") + text + ", request " +
                     std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")";
    watch->refused = true;
    return 0;
}
#endif

}  // namespace

void DisplayWatch::prepare() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        // An empty list would let SDL try every driver again, the headless ones included.
        std::string drivers = windowDrivers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "no-window-driver" : drivers.c_str());
    }
#if defined(TESSALINES_X11)
    // A start that failed before its window was watched left its watch (no thread, no handlers).
    release();
    g_watch = new Watch;
    XSetIOErrorHandler(onIoError);
    // Before SDL opens the display: SDL's own handler passes what it does not expect on to this one.
    XSetErrorHandler(onXError);
#endif
}

void DisplayWatch::watch(SDL_Window* window) {
#if defined(TESSALINES_X11)
    Watch* watch = g_watch.load();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!watch || watch->display() || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(stopWakerAtExit); });
    watch->watch(info.info.x11.display, info.info.x11.window);
#else
    (void)window;
#endif
}

void DisplayWatch::release() {
#if defined(TESSALINES_X11)
    Watch* watch = g_watch.load();
    if (!watch) return;
    watch->release();
    g_watch = nullptr;
    // A crash handler on another thread may still hold the watch it loaded; it lets go at once.
    while (g_crashHandlersRunning.load() != 0) std::this_thread::yield();
    delete watch;
#endif
}

bool DisplayWatch::windowDestroyed() {
#if defined(TESSALINES_X11)
    const Watch* watch = g_watch.load();
    return watch && watch->destroyed();
#else
    return false;
#endif
}

bool DisplayWatch::windowDestroyedNow() {
#if defined(TESSALINES_X11)
    const Watch* watch = g_watch.load();
    if (watch && watch->display() && !watch->destroyed()) {
        // A lookup of a window that is gone is refused, and the refusal says so.
        XWindowAttributes attributes;
        XGetWindowAttributes(watch->display(), watch->window(), &attributes);
    }
#endif
    return windowDestroyed();
}

void DisplayWatch::check() {
#if defined(TESSALINES_X11)
    const Watch* watch = g_watch.load();
    if (!watch || !watch->display() || !watch->refused || watch->destroyed()) return;
    // Whether the window is still there: if not, the request failed because it had gone.
    if (!windowDestroyedNow()) throw Error(watch->refusal);
#endif
}

void DisplayWatch::settle() {
#if defined(TESSALINES_X11)
    if (const Watch* watch = g_watch.load(); watch && watch->display()) XSync(watch->display(), False);
#endif
    check();
}

void DisplayWatch::setBeforeWakerWaits(void (*hook)()) {
#if defined(TESSALINES_X11)
    g_beforeWakerWaits = hook;
#else
    (void)hook;
#endif
}

void DisplayWatch::setWhileCrashHandlerHolds(void (*hook)()) {
#if defined(TESSALINES_X11)
    g_whileCrashHandlerHolds = hook;
#else
    (void)hook;
#endif
}

bool DisplayWatch::windowSystemSize(SDL_Window* window, int& width, int& height) {
#if defined(TESSALINES_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    if (attributes.width <= 0 || attributes.height <= 0) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

bool DisplayWatch::drawsOffScreen(std::string_view driver) {
    // "evdev" is the dummy driver with device input.
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

std::string DisplayWatch::windowDrivers() {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || drawsOffScreen(name)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    return drivers;
}

const char* DisplayWatch::lostMessage() { return "Error: lost the connection to the display\n"; }

}  // namespace platform
