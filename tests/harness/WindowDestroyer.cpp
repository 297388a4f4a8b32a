#include "tests/harness/WindowDestroyer.hpp"

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace harness {

#if defined(TESSALINES_X11)
namespace {
// The windows programs make to ask OpenGL about itself are no larger (32 × 32 for SDL's).
constexpr int HELPER_SIZE = 32;
// The window may be gone already, or go while this client acts on it: nothing to report.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

WindowDestroyer::WindowDestroyer(const std::string& display, std::optional<std::chrono::microseconds> delay) {
    // Tests run several of these side by side, each on a thread of its own.
    static const Status threadsReady = XInitThreads();
    (void)threadsReady;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    XSetErrorHandler(ignoreErrors);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    _display = x;
    _watching = true;
    _thread = std::thread([this, delay] { run(delay); });
}

WindowDestroyer::~WindowDestroyer() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_display) XCloseDisplay(static_cast<Display*>(_display));
}

bool WindowDestroyer::destroyNow() {
    if (_window == 0) return false;
    _destroyNow = true;
    while (!_destroyed && !_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

void WindowDestroyer::run(std::optional<std::chrono::microseconds> delay) {
    auto* x = static_cast<Display*>(_display);
    std::optional<std::chrono::steady_clock::time_point> due;
    while (!_stop && !_destroyed) {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == CreateNotify && _window == 0) {
                const XCreateWindowEvent& created = event.xcreatewindow;
                if (created.override_redirect || created.width <= HELPER_SIZE || created.height <= HELPER_SIZE)
                    continue;
                _window = created.window;
            } else if (event.type == MapNotify && _window != 0 && event.xmap.window == _window && delay && !due) {
                due = std::chrono::steady_clock::now() + *delay;
            }
        }
        if (_window != 0 && (_destroyNow || (due && std::chrono::steady_clock::now() >= *due))) {
            XDestroyWindow(x, _window);
            XSync(x, False);
            _destroyed = true;
            break;
        }
        // Short naps once a destruction is due soon; otherwise until the display says something.
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, due ? 0 : 5);
    }
}
#else
WindowDestroyer::WindowDestroyer(const std::string&, std::optional<std::chrono::microseconds>) {}
WindowDestroyer::~WindowDestroyer() = default;
bool WindowDestroyer::destroyNow() { return false; }
void WindowDestroyer::run(std::optional<std::chrono::microseconds>) {}
#endif

}  // namespace harness
