#pragma once
// What keeps a test program (tests/TestMain.cpp) from the session of the user who runs it: the
// variables that lead there, and a folder of its own for the places that libraries fall back on.
//
// The folder of a test program's own in the shared temporary folder (tests/TestMain.cpp names the
// places of its session there), removed when it goes; one that a crash, an abort or a SIGKILL
// (ctest's timeout) left behind is removed by the next test program of the same user
// (removeAbandoned). Its program holds a lock on it for as long as it runs, which tells a folder in
// use whatever PID namespace its program runs in: a PID alone, of a program that shares the
// temporary folder from a container, names no process here, or another one.
#include <filesystem>
#include <functional>
#include <string>

namespace harness {

// The suite runs on contributors' desktops as well as on bare machines, and a test, or a program it
// starts (the game, the OpenGL probe, xdotool, a box's helper), must reach nothing of the session of
// the user who runs it: not their display or Wayland compositor, where a window would open in front
// of them and take the keys they type; not their session bus, where SDL keeps the screensaver off
// and looks for input methods, and toolkits for the accessibility bus; not their sound server; not
// their home, where Mesa keeps its shader cache. These variables lead there, and go first, in every
// test program, one that a test runs again included.
inline constexpr const char* SESSION_VARIABLES[] = {
    // the X display and the Wayland compositor
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "XDG_ACTIVATION_TOKEN",
    "DESKTOP_STARTUP_ID",
    // the session manager and the accessibility bus
    "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
    // the sound server
    "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"};

class SessionFolder {
public:
    // Made in shared; path() is empty when it could not be, and error() then says why (the system's
    // words when no folder could be made there at all).
    explicit SessionFolder(const std::filesystem::path& shared);
    ~SessionFolder();
    SessionFolder(const SessionFolder&) = delete;
    SessionFolder& operator=(const SessionFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    const std::string& error() const { return _error; }

    // How the sweep tries a folder's lock: flock(fd, LOCK_EX | LOCK_NB) == 0 but for the tests of
    // the sweep, which watch which folders it tries.
    using TakeLock = std::function<bool(int fd)>;
    // Removes the session folders in shared that no test program uses any more: those of this user
    // whose lock is free and whose name's PID runs in no process here. A folder whose PID runs keeps
    // its place even when unlocked, as a test program of an older build, which takes no lock, would
    // have it; a dead one whose PID was taken again waits for a later run. A folder that a program
    // killed between making and locking it left under its first name goes once a minute old; the
    // lock of a younger one is never tried, since its program may be taking it at that moment.
    static void removeAbandoned(const std::filesystem::path& shared, const TakeLock& takeLock = {});

    // Gives the folder made its own name, unless something has that name already; false then, and
    // the folder made keeps its name.
    static bool takeName(const std::filesystem::path& made, const std::filesystem::path& named);

private:
    int _lock = -1;
    std::filesystem::path _path;
    std::string _error;
};

}  // namespace harness
