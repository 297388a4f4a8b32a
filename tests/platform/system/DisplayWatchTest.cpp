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
#include <functional>
#include <string>

#include "platform/core/Error.hpp"
#include "platform/system/DisplayWatch.hpp"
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

// Runs body in a forked child and waits for its end; the child exits with what body returns, unless
// body ends it otherwise.
ChildEnd inWatchedChild(const std::function<int()>& body) {
    ChildEnd end;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, "no pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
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

bool openWatchedWindow(const std::string& displayName, WatchedWindow& window) {
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The test program's own video (the dummy driver) would otherwise be taken again.
    while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
        ASSERT_TRUE(_server->name()) << "Xvfb did not start";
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

}  // namespace
#endif
