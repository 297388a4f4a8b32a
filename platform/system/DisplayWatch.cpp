#include "platform/system/DisplayWatch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#endif

#include "platform/system/ProcessGuard.hpp"

namespace platform {

namespace {

// SDL's drivers that draw nowhere anyone sees ("evdev" is the dummy one with device input).
bool isHeadlessDriver(std::string_view name) { return name == "offscreen" || name == "dummy" || name == "evdev"; }

[[noreturn]] void endForLostDisplay() {
    ProcessGuard::writeAll(STDERR_FILENO, DisplayWatch::lostMessage());
    _exit(255);
}

// Set once the window system reports our window gone; the loop then quits as on a close.
std::atomic<bool> g_windowDestroyed{false};

#if defined(TESSALINES_X11)
// Xlib calls this when the connection breaks and calls exit() if it returns. exit() would run
// the exit handlers and static destructors, and the window system calls made there wait forever
// for answers; so the process ends here, with only async-signal-safe calls.
int onIoError(Display*) { endForLostDisplay(); }

// The X id of the game's window once it exists, else 0.
std::atomic<unsigned long> g_window{0};

// Xlib's own handler prints the whole failed request and calls exit(1). A request that names our
// window and finds none means the window system destroyed it (another client did, as a window
// manager's kill does): that is a close, and the requests that still name the window until the loop
// has quit fail the same way. Any other refusal cannot be told from a fault of ours and ends the
// process as a lost display does. Called from inside Xlib: no request may be made here.
int onXError(Display* display, XErrorEvent* error) {
    const bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    const unsigned long ours = g_window.load();
    if (aboutAWindow && ours != 0 && error->resourceid == ours) {
        g_windowDestroyed = true;
        return 0;
    }
    if (g_windowDestroyed && (aboutAWindow || error->error_code == BadMatch)) return 0;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::string line = std::string("Error: the window system refused a request (") + text + ", request " +
                       std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")\n";
    ProcessGuard::writeAll(STDERR_FILENO, line);
    _exit(255);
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
    g_connection = ConnectionNumber(info.info.x11.display);
    g_window = info.info.x11.window;
    g_windowDestroyed = false;
    watchCrashes();
#else
    (void)window;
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

std::string DisplayWatch::windowDrivers() {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || isHeadlessDriver(name)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    return drivers;
}

bool DisplayWatch::windowDestroyed() { return g_windowDestroyed; }

const char* DisplayWatch::lostMessage() { return "Error: lost the connection to the display\n"; }

}  // namespace platform
