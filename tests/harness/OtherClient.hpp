#pragma once
// Another client of an X display, doing to a program's top-level window what a user's tool or a
// window manager does: closing it, destroying it, killing the client that made it, pressing a key in
// it. The program never knows who: it only sees its window and its connection.
#include <chrono>
#include <string>

namespace harness {

class OtherClient {
public:
    // Connects to display (":N") and from then on sees every top-level window mapped there.
    explicit OtherClient(const std::string& display);
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Whether the display could be opened (and this build has X11).
    bool connected() const { return _display != nullptr; }
    // A mapped top-level window titled title, waited for at most limit: its id, or 0.
    unsigned long waitForWindow(const std::string& title, std::chrono::milliseconds limit);

    // Each returns once the X server has carried the request out. A window that is already gone is
    // no error.
    void destroy(unsigned long window);
    // The client that made the window loses its connection (as xkill does).
    void killClient(unsigned long window);
    // Presses and releases the key of that name ("Return", "Escape") in the window.
    void pressKey(unsigned long window, const char* key);
    // Asks the window's client to close it, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void askToClose(unsigned long window);

private:
    unsigned long find(const std::string& title) const;
    void* _display = nullptr;
};

}  // namespace harness
