#pragma once
// An Xvfb server, for tests that need a real X display, on a display number that no other
// VirtualDisplay holds, in this test program or another: the number is the object's from before its
// server starts until the object goes, stopped or not. It takes the lowest number of its range that
// no X server holds, taking back one whose socket file a server of this user left behind (killed
// outright, nothing listens on it); when none is free it does not start, and errorOutput() says what
// holds them. It is ready (a client has connected to it) once the constructor returns with a name,
// which it waits for with the harness's patience (harness::PATIENCE); it ends with the object or
// earlier through stop(), and with the thread that made it if that ends first, so with the test
// program however that ends (harness::startOnItsOwn): make it on a thread that outlives it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class VirtualDisplay {
public:
    // The display numbers its servers take: well above those of a desktop and of the servers that
    // other programs start on the lowest free number, below StalledDisplay's.
    static constexpr int FIRST_NUMBER = 200;
    static constexpr int LAST_NUMBER = 699;

    // The abstract socket name that every VirtualDisplay binds to claim a number, in any program.
    static std::string claimName(int number);

    // For the tests of how a socket file left on a number is judged: called with the number just
    // before the file there is judged (and removed, when a server of this user left it), the moment
    // that another server starting on the number must not meet. Empty but in those tests.
    using BeforeJudging = std::function<void(int number)>;

    // screen is Xvfb's "WIDTHxHEIGHTxDEPTH" of its one screen.
    explicit VirtualDisplay(const std::string& screen = "640x480x24", BeforeJudging beforeJudging = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether an Xvfb program can be started at all.
    static bool available();
    // ":N" once the server accepts connections; none when it did not start.
    const std::optional<std::string>& name() const { return _name; }
    // What the server wrote on standard error so far: why it did not start, when it did not. When no
    // number of the range was free, that, and what held the numbers.
    std::string errorOutput() const;
    // Whether it did not start because every number of the range was held.
    bool foundNoFreeNumber() const { return !_noFreeNumber.empty(); }
    // The server's process, for a test that stops it (SIGSTOP) as a server that stops answering.
    pid_t pid() const { return _pid; }
    // Ends the server (as a user ending it would, with SIGTERM; with SIGKILL if it has not ended a
    // moment later) and waits for it. Its display number stays the object's: a program that
    // connects late must find no server there, never another test's new one.
    void stop();

private:
    enum class Start { Started, Taken, Failed };  // Taken: another server has the number
    Start startServer(int number, const std::string& screen);

    BeforeJudging _beforeJudging;
    pid_t _pid = -1;
    int _claim = -1;        // the socket that keeps the number from the other VirtualDisplays
    int _reservation = -1;  // once stopped, the one that keeps it from servers of other programs
    std::optional<std::string> _name;
    std::filesystem::path _errorFile;  // in the temporary folder, removed with the object
    std::string _noFreeNumber;         // why no number was free; empty when one was
};

// A display whose connect never finishes: its queue of connections waiting to be accepted is full
// and nothing accepts them, as with a server that hangs, so a client's connect() waits. Its number
// is one no server or other test holds.
class StalledDisplay {
public:
    StalledDisplay();
    ~StalledDisplay();
    StalledDisplay(const StalledDisplay&) = delete;
    StalledDisplay& operator=(const StalledDisplay&) = delete;

    // ":N"; none when no socket could be made.
    const std::optional<std::string>& name() const { return _name; }
    // Waits at most limit for the process's main thread to wait in connect().
    static bool waitsInConnect(pid_t pid, std::chrono::milliseconds limit);

private:
    int _listener = -1;
    std::vector<int> _queued;  // the connections that fill the queue
    std::optional<std::string> _name;
};

}  // namespace harness
