#pragma once
// Destroys a program's window from another client of the same X display, as a window manager's kill
// or a user's tool does, at a chosen moment: a delay after the window system mapped the window (so
// while the program may still be setting it up), or on request.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace harness {

class WindowDestroyer {
public:
    // Watches `display` (":N") for the next top-level window larger than 32 × 32 (the windows made
    // to ask OpenGL about itself are no larger), from before the constructor returns. With a delay, destroys it that
    // long after the window system mapped it; without, only on destroyNow().
    WindowDestroyer(const std::string& display, std::optional<std::chrono::microseconds> delay);
    ~WindowDestroyer();
    WindowDestroyer(const WindowDestroyer&) = delete;
    WindowDestroyer& operator=(const WindowDestroyer&) = delete;

    // Whether the watch is in place (the display could be opened; this build has X11).
    bool watching() const { return _watching; }
    // Destroys the window now (once it exists); false when none was seen yet.
    bool destroyNow();
    // Whether the window was destroyed (by this object).
    bool destroyed() const { return _destroyed; }

private:
    void run(std::optional<std::chrono::microseconds> delay);
    void* _display = nullptr;
    std::atomic<unsigned long> _window{0};
    std::atomic<bool> _destroyNow{false};
    std::atomic<bool> _destroyed{false};
    std::atomic<bool> _stop{false};
    bool _watching = false;
    std::thread _thread;
};

}  // namespace harness
