#include "platform/system/DisplayWatch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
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

// Set once the window system reports our window gone; the loop then quits as on a close.
std::atomic<bool> g_windowDestroyed{false};

#if defined(TESSALINES_X11)
// Xlib calls this when a connection breaks and calls exit() if it returns. exit() would run the exit
// handlers and static destructors, and the window system calls made there wait forever for answers;
// so the process ends here, with only async-signal-safe calls.
int onIoError(Display*) { endForLostDisplay(); }

// SDL's connection and the game's window once watched, else null and 0.
std::atomic<Display*> g_display{nullptr};
std::atomic<unsigned long> g_window{0};

// The first refusal not yet explained (the window still existed when it came, or was not known
// yet). Written and read on the main thread, which makes SDL's requests.
bool g_refused = false;
std::string g_refusal;

// SDL waits for the window's MapNotify when it shows it, and for its UnmapNotify when it hides it
// (as it does before destroying it); a window destroyed from outside sends neither, and SDL would
// wait forever. The waker sends both, as synthetic events, for as long as the window is known gone:
// through a connection of its own, to a window SDL's connection made (the beacon), since such an
// event goes to the client that made the window it is sent to.
class Waker {
public:
    void start(Display* display) {
        _beacon = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, 0, nullptr);
        XFlush(display);
        _displayName = DisplayString(display);
        _stop = false;
        try {
            _thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a thread, a window destroyed while SDL waits on it is waited on for ever; the
            // rest of the program goes on.
        }
    }

    void windowGone() { _wake.notify_all(); }

    void stop(Display* display) {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
        if (_beacon) XDestroyWindow(display, _beacon);
        _beacon = 0;
    }

    // Errors of the waker's own requests: nothing to act on (the window it names may be gone).
    bool owns(Display* display) const { return display == _own.load(); }

private:
    void run() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            _wake.wait(lock, [this] { return _stop || g_windowDestroyed.load(); });
            if (_stop) break;
            lock.unlock();
            send();
            lock.lock();
            _wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return _stop; });
        }
        if (Display* own = _own.exchange(nullptr)) XCloseDisplay(own);
    }

    void send() {
        Display* own = _own.load();
        if (!own) {
            own = XOpenDisplay(_displayName.c_str());
            if (!own) return;
            _own = own;
        }
        const Window window = g_window.load();
        XEvent event{};
        event.xmap.type = MapNotify;
        event.xmap.event = event.xmap.window = window;
        XSendEvent(own, _beacon, False, 0, &event);
        event = XEvent{};
        event.xunmap.type = UnmapNotify;
        event.xunmap.event = event.xunmap.window = window;
        XSendEvent(own, _beacon, False, 0, &event);
        XFlush(own);
    }

    Window _beacon = 0;
    std::string _displayName;
    std::atomic<Display*> _own{nullptr};
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
};

Waker g_waker;

void windowGone() {
    g_windowDestroyed = true;
    g_waker.windowGone();
}

// Xlib's own handler prints the whole failed request and calls exit(1). A request that names our
// window and finds none means the window system destroyed it (another client did, as a window
// manager's kill does): that is a close, and every request that fails after it follows from it
// (a graphics context or image made for the window, the window's own properties). A refusal before
// that is judged on the main thread (DisplayWatch::check), outside Xlib: the window may have gone
// under a request that does not name it. Called from inside Xlib: no request may be made here.
int onXError(Display* display, XErrorEvent* error) {
    if (g_waker.owns(display)) return 0;
    const bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    const unsigned long ours = g_window.load();
    if (aboutAWindow && ours != 0 && error->resourceid == ours) {
        windowGone();
        return 0;
    }
    if (g_windowDestroyed || g_refused) return 0;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    g_refusal = std::string("the window system refused a request (") + text + ", request " +
                std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")";
    g_refused = true;
    return 0;
}
#endif

// The display connection's socket once the window exists, else -1.
std::atomic<int> g_connection{-1};
constexpr std::array<int, 3> crashSignals = {SIGSEGV, SIGBUS, SIGABRT};
std::array<struct sigaction, crashSignals.size()> g_previous{};

bool connectionClosed() {
    int fd = g_connection.load();
    if (fd < 0) return false;
    // The peer's hang-up shows even while unread data is still queued before it.
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

void onCrash(int number, siginfo_t* info, void*) {
    if (connectionClosed()) endForLostDisplay();
    // Not ours: the handler that was there before takes it, as if this one had never been.
    for (std::size_t i = 0; i < crashSignals.size(); ++i)
        if (crashSignals[i] == number) sigaction(number, &g_previous[i], nullptr);
    // A fault repeats when the instruction runs again on return; a sent signal must be sent again.
    if (info->si_code <= 0 || number == SIGABRT) raise(number);
}

[[maybe_unused]] void watchCrashes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < crashSignals.size(); ++i) sigaction(crashSignals[i], &action, &g_previous[i]);
}

}  // namespace

void DisplayWatch::prepare() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        // An empty list would let SDL try every driver again, the headless ones included.
        std::string drivers = windowDrivers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "no-window-driver" : drivers.c_str());
    }
#if defined(TESSALINES_X11)
    XSetIOErrorHandler(onIoError);
    // Before SDL opens the display: SDL's own handler passes what it does not expect on to this one.
    XSetErrorHandler(onXError);
#endif
}

void DisplayWatch::watch(SDL_Window* window) {
#if defined(TESSALINES_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    g_connection = ConnectionNumber(display);
    g_window = info.info.x11.window;
    g_display = display;
    watchCrashes();
    g_waker.start(display);
#else
    (void)window;
#endif
}

void DisplayWatch::release() {
#if defined(TESSALINES_X11)
    if (Display* display = g_display.exchange(nullptr)) {
        g_waker.stop(display);
        XFlush(display);
    }
    g_window = 0;
    g_windowDestroyed = false;
    g_refused = false;
    g_refusal.clear();
#endif
}

bool DisplayWatch::windowDestroyed() { return g_windowDestroyed; }

bool DisplayWatch::windowDestroyedNow() {
#if defined(TESSALINES_X11)
    Display* display = g_display.load();
    if (display && !g_windowDestroyed) {
        // A lookup of a window that is gone is refused, and the refusal says so.
        XWindowAttributes attributes;
        XGetWindowAttributes(display, g_window.load(), &attributes);
    }
#endif
    return g_windowDestroyed;
}

void DisplayWatch::check() {
#if defined(TESSALINES_X11)
    Display* display = g_display.load();
    if (!display || !g_refused || g_windowDestroyed) return;
    // Whether the window is still there: if not, the request failed because it had gone.
    if (!windowDestroyedNow()) throw Error(g_refusal);
#endif
}

void DisplayWatch::settle() {
#if defined(TESSALINES_X11)
    if (Display* display = g_display.load()) XSync(display, False);
#endif
    check();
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
