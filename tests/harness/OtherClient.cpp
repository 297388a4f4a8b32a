#include "tests/harness/OtherClient.hpp"

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#endif

#include <cerrno>
#include <string>

namespace harness {

#if defined(TESSALINES_X11)
namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }
// The window may be gone already, or go while this client acts on it: nothing to report.
int ignoreRefusals(Display*, XErrorEvent*) { return 0; }
}  // namespace

OtherClient::OtherClient(const std::string& display) {
    Display* opened = XOpenDisplay(display.c_str());
    if (!opened) return;
    XSetErrorHandler(ignoreRefusals);
    // Every top-level window's mapping wakes waitForWindow, which then looks again.
    XSelectInput(opened, DefaultRootWindow(opened), SubstructureNotifyMask);
    XSync(opened, False);
    _display = opened;
}

OtherClient::~OtherClient() {
    if (_display) XCloseDisplay(asDisplay(_display));
}

unsigned long OtherClient::find(const std::string& title) const {
    Display* display = asDisplay(_display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        // Of whatever encoding (SDL's box names itself in UTF-8, which XFetchName does not read).
        XTextProperty name{};
        if (XGetWMName(display, children[i], &name) && name.value) {
            if (title == std::string(reinterpret_cast<const char*>(name.value), name.nitems)) found = children[i];
            XFree(name.value);
        }
    }
    if (children) XFree(children);
    return found;
}

unsigned long OtherClient::waitForWindow(const std::string& title, std::chrono::milliseconds limit) {
    if (!_display) return 0;
    Display* display = asDisplay(_display);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // What came so far is only news that something changed: the tree says what is there now.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (const unsigned long window = find(title)) return window;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        // The look itself reads what the server sent meanwhile into Xlib's queue, where the
        // connection's descriptor no longer shows it.
        if (XPending(display)) continue;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return 0;
    }
}

void OtherClient::destroy(unsigned long window) {
    if (!_display) return;
    XDestroyWindow(asDisplay(_display), window);
    XSync(asDisplay(_display), False);
}

void OtherClient::killClient(unsigned long window) {
    if (!_display) return;
    XKillClient(asDisplay(_display), window);
    XSync(asDisplay(_display), False);
}

void OtherClient::pressKey(unsigned long window, const char* key) {
    if (!_display) return;
    Display* display = asDisplay(_display);
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(key));
    for (int type : {KeyPress, KeyRelease}) {
        event.xkey.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display, False);
}

void OtherClient::askToClose(unsigned long window) {
    if (!_display) return;
    Display* display = asDisplay(_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes to the client that made the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
#else
OtherClient::OtherClient(const std::string&) {}
OtherClient::~OtherClient() = default;
unsigned long OtherClient::find(const std::string&) const { return 0; }
unsigned long OtherClient::waitForWindow(const std::string&, std::chrono::milliseconds) { return 0; }
void OtherClient::destroy(unsigned long) {}
void OtherClient::killClient(unsigned long) {}
void OtherClient::pressKey(unsigned long, const char*) {}
void OtherClient::askToClose(unsigned long) {}
#endif

}  // namespace harness
