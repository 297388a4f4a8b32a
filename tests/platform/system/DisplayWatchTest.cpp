// How the program ends when its window or its display goes: each case runs in a child process of
// its own (SDL, Xlib's handlers, signal handlers and exit() are the process's), on a private Xvfb
// server, with a second X connection playing the other client that destroys the window. A child
// that hangs is ended by an alarm after harness::PATIENCE and reported as hung.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Error.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/DisplayWatch.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>

using platform::DisplayWatch;

namespace {

struct ChildEnd {
    int status = 0;      // wait status
    std::string output;  // what the child wrote on standard error
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string describe() const {
        return (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? std::string("hung (no end within PATIENCE)")
                                                                   : harness::ProgramProcess::describe(status)) +
               "; it wrote:\n" + output;
    }
};

// Runs body in a child started on its own (harness::forkOnItsOwn) and waits for its end; the child
// exits with what body returns, unless body ends it otherwise.
ChildEnd inWatchedChild(const std::function<int()>& body) {
    ChildEnd end;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, "no pipe"};
    std::fflush(nullptr);
    const pid_t pid = harness::forkOnItsOwn();
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
        _exit(body());
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            end.output.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    close(fds[0]);
    if (pid < 0) return {-1, "no child"};
    while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

// A failed step in a child: says which on standard error, and gives the exit code.
int stepFailed(const char* what) {
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}

// A window of SDL's on the display through X11, made hidden and watched, in the child.
struct WatchedWindow {
    SDL_Window* sdl = nullptr;
    Display* display = nullptr;  // SDL's connection
    Window id = 0;
};

// The display and the X11 driver for SDL, in the child.
void useDisplay(const std::string& displayName) {
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The test program's own video (the dummy driver) would otherwise be taken again.
    while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The window made, not yet watched.
bool openWindow(const std::string& displayName, WatchedWindow& window) {
    useDisplay(displayName);
    DisplayWatch::prepare();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
        std::fprintf(stderr, "no X11 video: %s\n", SDL_GetError());
        return false;
    }
    window.sdl = SDL_CreateWindow("watched", 0, 0, 96, 64, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window.sdl || !SDL_GetWindowWMInfo(window.sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
        return false;
    }
    window.display = info.info.x11.display;
    window.id = info.info.x11.window;
    return true;
}

bool openWatchedWindow(const std::string& displayName, WatchedWindow& window) {
    if (!openWindow(displayName, window)) return false;
    DisplayWatch::watch(window.sdl);
    return true;
}

// The other client: destroys a window as a window manager's kill does.
void destroyFromOutside(const std::string& displayName, Window id) {
    Display* other = XOpenDisplay(displayName.c_str());
    if (!other) return;
    XDestroyWindow(other, id);
    XSync(other, False);
    XCloseDisplay(other);
}

constexpr const char* GIVEN_DISPLAY = "TESSALINES_TEST_WATCHED_DISPLAY";

class DisplayWatchTest : public testing::Test {
protected:
    void SetUp() override {
        // A death test's child runs the test again from the start: it takes the parent's server.
        if (const char* given = std::getenv(GIVEN_DISPLAY)) {
            _display = given;
            return;
        }
        if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
        _server = std::make_unique<harness::VirtualDisplay>();
        ASSERT_TRUE(_server->name()) << "Xvfb did not start: " << _server->errorOutput();
        _display = *_server->name();
    }
    std::unique_ptr<harness::VirtualDisplay> _server;
    std::string _display;
};

TEST_F(DisplayWatchTest, ARefusalIsAFaultUnlessOurWindowIsGone) {
    // A resize to nothing is refused whatever the window; the other window is one the other client
    // made and destroyed, so its id names nothing.
    enum class Refused { OUR_WINDOW_RESIZED_TO_NOTHING, ANOTHER_WINDOW_MAPPED, OUR_WINDOW_MAPPED };
    struct Case {
        const char* name;
        bool ourWindowDestroyed;
        Refused refused;
        bool fault;  // check() throws
    };
    const Case cases[] = {
        {"a bad value while the window exists", false, Refused::OUR_WINDOW_RESIZED_TO_NOTHING, true},
        {"a window that is not ours, ours existing", false, Refused::ANOTHER_WINDOW_MAPPED, true},
        {"our window, gone", true, Refused::OUR_WINDOW_MAPPED, false},
        {"a window that is not ours, ours gone", true, Refused::ANOTHER_WINDOW_MAPPED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildEnd end = inWatchedChild([&] {
            WatchedWindow window;
            if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
            Display* other = XOpenDisplay(_display.c_str());
            if (!other) return stepFailed("open a second connection");
            const Window elsewhere = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 8, 8, 0, 0, 0);
            XDestroyWindow(other, elsewhere);
            XSync(other, False);
            if (c.ourWindowDestroyed) destroyFromOutside(_display, window.id);
            switch (c.refused) {
                case Refused::OUR_WINDOW_RESIZED_TO_NOTHING:
                    XResizeWindow(window.display, window.id, 0, 0);
                    break;
                case Refused::ANOTHER_WINDOW_MAPPED:
                    XMapWindow(window.display, elsewhere);
                    break;
                case Refused::OUR_WINDOW_MAPPED:
                    XMapWindow(window.display, window.id);
                    break;
            }
            XSync(window.display, False);
            bool threw = false;
            try {
                DisplayWatch::check();
            } catch (const platform::Error& error) {
                threw = true;
                if (std::string(error.what()).find("the window system refused a request") != 0)
                    return stepFailed("the error names the refusal");
            }
            if (threw != c.fault) return stepFailed(c.fault ? "check() throws" : "check() does not throw");
            if (DisplayWatch::windowDestroyed() != c.ourWindowDestroyed)
                return stepFailed("windowDestroyed() says whether our window is gone");
            return 0;
        });
        EXPECT_TRUE(end.exited(0)) << end.describe();
    }
}

// Destroys the window from outside the first time SDL's connection has had an answer after this
// is armed: SDL has just asked whether the window is mapped, and is about to map it and wait for
// the notice, which a window gone never sends. (A window destroyed while mapped sends its unmap
// notice itself, so hiding it never waits in vain: showing is where SDL waits for ever.)
std::string g_otherClientDisplay;
Window g_windowToDestroy = 0;
std::atomic<bool> g_destroyArmed{false};
int destroyAfterAnAnswer(Display* display) {
    if (g_destroyArmed && LastKnownRequestProcessed(display) + 1 == NextRequest(display)) {
        g_destroyArmed = false;
        destroyFromOutside(g_otherClientDisplay, g_windowToDestroy);
    }
    return 0;
}

TEST_F(DisplayWatchTest, SdlsWaitToShowAWindowGoneIsWoken) {
    const ChildEnd end = inWatchedChild([&] {
        WatchedWindow window;
        if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
        g_otherClientDisplay = _display;
        g_windowToDestroy = window.id;
        g_destroyArmed = true;
        XSetAfterFunction(window.display, destroyAfterAnAnswer);
        SDL_ShowWindow(window.sdl);
        XSetAfterFunction(window.display, nullptr);
        if (g_destroyArmed) return stepFailed("SDL asked the window system nothing");
        if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
        SDL_DestroyWindow(window.sdl);
        DisplayWatch::release();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

// The waker, between its look at the window and its wait, is told the window is gone: the news must
// still wake it. The hook holds the waker there until the main thread has learnt it.
int g_toMain[2];
int g_toWaker[2];
void newsWhileTheWakerIsAboutToWait() {
    static std::atomic<bool> once{false};
    if (once.exchange(true)) return;
    char c = 'g';
    if (write(g_toMain[1], &c, 1) != 1 || read(g_toWaker[0], &c, 1) != 1) std::abort();
}

Bool isMapNotifyOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

TEST_F(DisplayWatchTest, NewsOfAWindowGoneWakesAWakerAboutToWait) {
    const ChildEnd end = inWatchedChild([&] {
        if (pipe(g_toMain) != 0 || pipe(g_toWaker) != 0) return stepFailed("pipes");
        DisplayWatch::setBeforeWakerWaits(newsWhileTheWakerIsAboutToWait);
        WatchedWindow window;
        if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
        char c;
        if (read(g_toMain[0], &c, 1) != 1) return stepFailed("the waker waits");
        destroyFromOutside(_display, window.id);
        if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
        if (write(g_toWaker[1], &c, 1) != 1) return stepFailed("let the waker go");
        // What SDL does when it shows the window: wait for the window's MapNotify.
        XEvent event;
        XIfEvent(window.display, &event, isMapNotifyOf, reinterpret_cast<XPointer>(&window.id));
        DisplayWatch::setBeforeWakerWaits(nullptr);
        SDL_DestroyWindow(window.sdl);
        DisplayWatch::release();
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

void handlerBeforeTheWatch(int number) {
    const char said[] = "the previous handler ran\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, said, sizeof said - 1);
    _exit(40 + number);
}

TEST_F(DisplayWatchTest, ACrashAfterReleaseGoesToTheHandlerBefore) {
    enum class Crash { ABORT, RAISED_SEGV, FAULT, RAISED_BUS };
    struct Case {
        const char* name;
        Crash crash;
        int signal;
    };
    const Case cases[] = {
        {"abort()", Crash::ABORT, SIGABRT},
        {"a raised SIGSEGV", Crash::RAISED_SEGV, SIGSEGV},
        {"a read of a page that cannot be read", Crash::FAULT, SIGSEGV},
        {"a raised SIGBUS", Crash::RAISED_BUS, SIGBUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool released : {true, false}) {
            SCOPED_TRACE(released ? "after release(), SDL's connection closed" : "watched, the connection closed");
            const ChildEnd end = inWatchedChild([&] {
                struct sigaction before {};
                before.sa_handler = handlerBeforeTheWatch;
                sigemptyset(&before.sa_mask);
                for (int number : {SIGABRT, SIGSEGV, SIGBUS}) sigaction(number, &before, nullptr);
                WatchedWindow window;
                if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
                if (released) {
                    SDL_DestroyWindow(window.sdl);
                    DisplayWatch::release();
                    // SDL closes its socket: a poll of the descriptor now answers that it is invalid.
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                } else {
                    close(ConnectionNumber(window.display));
                }
                switch (c.crash) {
                    case Crash::ABORT:
                        std::abort();
                    case Crash::RAISED_SEGV:
                        raise(SIGSEGV);
                        break;
                    case Crash::FAULT: {
                        auto* page = static_cast<volatile char*>(
                            mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                        if (page == MAP_FAILED) return stepFailed("a page that cannot be read");
                        return static_cast<int>(page[0]);
                    }
                    case Crash::RAISED_BUS:
                        raise(SIGBUS);
                        break;
                }
                return stepFailed("the crash ends the process");
            });
            const bool namedLost = end.output.find(DisplayWatch::lostMessage()) != std::string::npos;
            if (released) {
                EXPECT_TRUE(end.exited(40 + c.signal)) << end.describe();
                EXPECT_FALSE(namedLost) << end.output;
            } else {
                EXPECT_TRUE(end.exited(255)) << end.describe();
                EXPECT_TRUE(namedLost) << end.output;
            }
        }
    }
}

TEST_F(DisplayWatchTest, ARefusalAfterReleaseIsNotCountedAgainstTheNextWindow) {
    const ChildEnd end = inWatchedChild([&] {
        WatchedWindow first;
        if (!openWatchedWindow(_display, first)) return stepFailed("open the first window");
        Display* display = first.display;
        const Window gone = first.id;
        SDL_DestroyWindow(first.sdl);
        DisplayWatch::release();
        // A request about the window that is no more, answered after the release.
        XMapWindow(display, gone);
        XSync(display, False);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        WatchedWindow next;
        if (!openWatchedWindow(_display, next)) return stepFailed("open the next window");
        try {
            DisplayWatch::check();
        } catch (const platform::Error& error) {
            return stepFailed(error.what());
        }
        if (DisplayWatch::windowDestroyedNow()) return stepFailed("the next window is there");
        SDL_DestroyWindow(next.sdl);
        DisplayWatch::release();
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

[[noreturn]] void exitWithTheWindowOpen(const std::string& display, bool gone) {
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    WatchedWindow window;
    if (!openWatchedWindow(display, window)) _exit(stepFailed("open the window"));
    SDL_ShowWindow(window.sdl);
    if (gone) {
        destroyFromOutside(display, window.id);
        if (!DisplayWatch::windowDestroyedNow()) _exit(stepFailed("the window is known gone"));
    }
    std::exit(7);
}

TEST_F(DisplayWatchTest, ExitWithTheWindowOpenEndsWithItsCode) {
    // exit() runs every exit handler of the process: a child forked from this one, after other
    // tests, would run theirs too, so the child is a fresh run of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(GIVEN_DISPLAY, _display.c_str(), 1);
    // Gone, the waker sends its events every 200 ms until the end.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the window destroyed from outside" : "the window there");
        EXPECT_EXIT(exitWithTheWindowOpen(_display, gone), testing::ExitedWithCode(7), "");
    }
}

// Clients of the display up to its limit (Xvfb takes 256), so that the next one is refused.
class FullDisplay {
public:
    explicit FullDisplay(const std::string& name) {
        // The bound only keeps a server without a limit from taking every descriptor.
        while (_clients.size() < MOST) {
            Display* client = XOpenDisplay(name.c_str());
            if (!client) break;
            _clients.push_back(client);
        }
    }
    ~FullDisplay() {
        for (Display* client : _clients) XCloseDisplay(client);
    }
    FullDisplay(const FullDisplay&) = delete;
    FullDisplay& operator=(const FullDisplay&) = delete;

    bool full() const { return !_clients.empty() && _clients.size() < MOST; }
    Display* one() const { return _clients.front(); }
    // One client leaves. The server reads its departure no later than a request sent after it, so
    // the slot is free once another client's round trip is answered.
    void freeOne() {
        if (_clients.empty()) return;
        XCloseDisplay(_clients.back());
        _clients.pop_back();
        if (!_clients.empty()) XSync(_clients.front(), False);
    }

private:
    static constexpr std::size_t MOST = 4096;
    std::vector<Display*> _clients;
};

constexpr std::string_view NO_SECOND_CONNECTION = "cannot open a window: the window system takes no second connection";

// The waker's connection is opened with the watch: a server that takes no more clients then makes
// the watch fail, rather than leave a window whose waits nothing could wake once it is gone. A
// window watched wakes SDL's wait to show it however full the server is by the time it goes.
TEST_F(DisplayWatchTest, AWindowIsNotWatchedWithoutTheWakersConnection) {
    const ChildEnd end = inWatchedChild([&] {
        struct sigaction before {};
        before.sa_handler = handlerBeforeTheWatch;
        sigemptyset(&before.sa_mask);
        sigaction(SIGSEGV, &before, nullptr);
        WatchedWindow window;
        if (!openWindow(_display, window)) return stepFailed("open the window");
        FullDisplay others(_display);
        if (!others.full()) return stepFailed("the server takes no more clients");
        try {
            DisplayWatch::watch(window.sdl);
            return stepFailed("watch() fails without the waker's connection");
        } catch (const platform::Error& error) {
            if (std::string_view(error.what()).rfind(NO_SECOND_CONNECTION, 0) != 0) return stepFailed(error.what());
        }
        // Nothing of the watch is in place: the crash handler before it is still there.
        struct sigaction now {};
        sigaction(SIGSEGV, nullptr, &now);
        if (now.sa_handler != handlerBeforeTheWatch) return stepFailed("no crash handler of the watch's");
        // With one client gone the same window is watched, and the server is full again.
        others.freeOne();
        try {
            DisplayWatch::watch(window.sdl);
        } catch (const platform::Error& error) {
            return stepFailed(error.what());
        }
        XDestroyWindow(others.one(), window.id);
        XSync(others.one(), False);
        if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
        SDL_ShowWindow(window.sdl);
        SDL_DestroyWindow(window.sdl);
        DisplayWatch::release();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

TEST_F(DisplayWatchTest, AnApplicationFailsToStartWithoutTheWakersConnection) {
    const ChildEnd end = inWatchedChild([&] {
        useDisplay(_display);
        setenv("TESSALINES_RENDERER", "cpu", 1);
        FullDisplay others(_display);
        if (!others.full()) return stepFailed("the server takes no more clients");
        platform::WindowConfig config;
        config.width = 64;
        config.height = 48;
        config.title = "full";
        // SDL's own connections come first: as slots free up one by one, the first start that gets
        // past them must fail for the waker's, never open the window.
        for (int freed = 1; freed <= 8; ++freed) {
            others.freeOne();
            try {
                platform::Application application(config);
                return stepFailed("the application opened its window without the waker's connection");
            } catch (const platform::Error& error) {
                if (std::string_view(error.what()).rfind(NO_SECOND_CONNECTION, 0) == 0) return 0;
                std::fprintf(stderr, "with %d slot(s) free: %s\n", freed, error.what());
            }
        }
        return stepFailed("the start ever got past SDL's own connections");
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

// The process's open sockets, by the kernel's names for them ("socket:[inode]").
std::set<std::string> openSockets() {
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (!unreadable && target.rfind("socket:", 0) == 0) sockets.insert(target);
    }
    return sockets;
}

// The waker's connection is the watch's own: one left open after release() would hold one of the
// server's clients, whose number is limited, for every window the process ever watched, and a
// connection nobody reads any more. Its socket is the one that the watch opened.
TEST_F(DisplayWatchTest, ReleaseClosesTheWakersConnection) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the window destroyed from outside, the waker sending its events" : "the window there");
        const ChildEnd end = inWatchedChild([&] {
            WatchedWindow window;
            if (!openWindow(_display, window)) return stepFailed("open the window");
            const std::set<std::string> before = openSockets();
            DisplayWatch::watch(window.sdl);
            std::set<std::string> wakers;
            for (const std::string& socket : openSockets())
                if (!before.count(socket)) wakers.insert(socket);
            if (wakers.empty()) return stepFailed("the watch opens a connection of its own");
            if (gone) {
                destroyFromOutside(_display, window.id);
                if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
            }
            SDL_DestroyWindow(window.sdl);
            DisplayWatch::release();
            for (const std::string& socket : openSockets())
                if (wakers.count(socket)) return stepFailed("release() closes the waker's connection");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return 0;
        });
        EXPECT_TRUE(end.exited(0)) << end.describe();
    }
}

// SDL may begin a new wait for the window's events at any moment (it shows and hides it again), long
// after the first news: every wait is woken, not only the one under way when the window went.
TEST_F(DisplayWatchTest, EveryWaitOnAWindowGoneIsWoken) {
    const ChildEnd end = inWatchedChild([&] {
        WatchedWindow window;
        if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
        destroyFromOutside(_display, window.id);
        if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
        for (int wait = 0; wait < 3; ++wait) {
            // Each wait begins once the notice that ended the one before has been taken.
            XEvent event;
            XIfEvent(window.display, &event, isMapNotifyOf, reinterpret_cast<XPointer>(&window.id));
        }
        SDL_DestroyWindow(window.sdl);
        DisplayWatch::release();
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

// The waker's passes: it rests until there is news, and once the window is gone it sends its
// events a few times a second, never in a loop that takes a core.
std::atomic<int> g_wakerPasses{0};
void countWakerPass() { ++g_wakerPasses; }

TEST_F(DisplayWatchTest, TheWakerRestsBetweenItsPasses) {
    const ChildEnd end = inWatchedChild([&] {
        using Clock = std::chrono::steady_clock;
        DisplayWatch::setBeforeWakerWaits(countWakerPass);
        WatchedWindow window;
        if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // One pass at its start, then nothing while nothing happens.
        if (g_wakerPasses > 1) return stepFailed("the waker passes again while the window is there");
        destroyFromOutside(_display, window.id);
        if (!DisplayWatch::windowDestroyedNow()) return stepFailed("the window is known gone");
        const int passesBefore = g_wakerPasses;
        const auto from = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int passes = g_wakerPasses - passesBefore;
        // It waits 200 ms between passes; a slow machine only makes them fewer. The news of the
        // window gone and a pass under way at the start count besides.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
        const auto most = static_cast<int>(elapsed.count() / 200) + 3;
        DisplayWatch::setBeforeWakerWaits(nullptr);
        SDL_DestroyWindow(window.sdl);
        DisplayWatch::release();
        if (passes > most) {
            std::fprintf(stderr, "%d passes in %lld ms\n", passes, static_cast<long long>(elapsed.count()));
            return stepFailed("the waker rests between its passes");
        }
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

// A crash handler on another thread still holds the watch when release() runs: release() must
// not free the watch under it, so it returns only after the handler. The hook holds the handler
// until release() has begun, and gives a release() that does not wait time to return.
std::atomic<bool> g_handlerHolds{false};
std::atomic<bool> g_releasing{false};
std::atomic<bool> g_releaseReturned{false};
std::atomic<bool> g_returnedWhileHeld{false};
std::atomic<bool> g_previousHandlerRan{false};
void holdTheWatchWhileReleased() {
    g_handlerHolds = true;
    while (!g_releasing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 2000 && !g_releaseReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_returnedWhileHeld = g_releaseReturned.load();
}
void previousHandlerReturns(int) { g_previousHandlerRan = true; }

TEST_F(DisplayWatchTest, ReleaseWaitsForACrashHandlerOnAnotherThread) {
    const ChildEnd end = inWatchedChild([&] {
        struct sigaction before {};
        before.sa_handler = previousHandlerReturns;
        sigemptyset(&before.sa_mask);
        sigaction(SIGSEGV, &before, nullptr);
        WatchedWindow window;
        if (!openWatchedWindow(_display, window)) return stepFailed("open the window");
        DisplayWatch::setWhileCrashHandlerHolds(holdTheWatchWhileReleased);
        // A raised signal: the handler before ours takes it and returns.
        std::thread crasher([] { raise(SIGSEGV); });
        while (!g_handlerHolds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_releasing = true;
        DisplayWatch::release();
        g_releaseReturned = true;
        crasher.join();
        DisplayWatch::setWhileCrashHandlerHolds(nullptr);
        SDL_DestroyWindow(window.sdl);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (g_returnedWhileHeld) return stepFailed("release() returned while a crash handler held the watch");
        if (!g_previousHandlerRan) return stepFailed("the crash reached the handler before the watch");
        return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.describe();
}

}  // namespace
#endif
