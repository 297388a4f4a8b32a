#pragma once
// What the application does about the window system itself (platform-internal): which SDL video
// drivers it may try, ending the process at once, with a message, when the connection to the
// display breaks, and telling a window destroyed from outside from a fault. Static service class,
// used by Application around its window.
#include <string>
#include <string_view>

struct SDL_Window;

namespace platform {

class DisplayWatch {
public:
    DisplayWatch() = delete;

    // Before SDL opens the display: when the environment names no video driver, only drivers that
    // show a window may be tried (never the off-screen or dummy one), so a missing display is an
    // error and not an invisible run; and a broken connection to the window system ends the
    // process (message on standard error, exit code 255) instead of running exit handlers over
    // the dead connection, which would wait for its answer forever. From here until release(), a
    // request the window system refuses is kept for check() to judge.
    static void prepare();
    // Once the window exists, before anything can wait on it (showing it waits for the window
    // system to map it): from here on, the window may be destroyed by the window system at any
    // moment. Requests that then fail, whatever the error, end the program as closing the window
    // does; SDL's waits for the window's events are woken up (they would wait forever); and a
    // crash inside a library that found the display's connection dead ends the process as a lost
    // display does. Throws Error when the window system takes no second connection, which the
    // waking needs: a window whose waits could not be woken could hang the program, so it must not
    // be shown.
    static void watch(SDL_Window* window);
    // Before the video subsystem ends, once the window is gone: what prepare and watch started ends
    // (the waker's thread is joined, the crash handlers before watch are back in place, nothing is
    // kept about the window). Nothing when nothing was prepared.
    static void release();

    // Whether the window system destroyed the watched window (another client closed it).
    static bool windowDestroyed();
    // The same, asked of the window system now (a round trip): before a step that cannot survive
    // the window's absence, such as making an OpenGL renderer for it.
    static bool windowDestroyedNow();
    // On the main thread, at each pass of the loop: a request the window system refused, while the
    // window still exists, is a fault and throws Error naming the request. A refusal that comes
    // from the window's being gone is no error (windowDestroyed turns true).
    static void check();
    // When the loop ends on a quit, whatever asked for it (an exception that leaves the loop skips
    // this): every request made so far is answered (a display lost meanwhile ends the process with
    // its message, never as a success), then check().
    static void settle();

    // The size the window system gives the window right now, once every request made so far has
    // reached it; false when it cannot tell (not an X11 window). SDL's own idea of the size can be
    // wrong: without a window manager nobody carries out a full-screen request, yet SDL takes the
    // window for the screen's size until the window system reports a change that never comes.
    static bool windowSystemSize(SDL_Window* window, int& width, int& height);

    // Whether SDL's video driver of that name draws nowhere anyone sees (off-screen or dummy).
    static bool drawsOffScreen(std::string_view driver);
    // The video drivers SDL may try when the environment chooses none, comma-separated.
    static std::string windowDrivers();
    // The line written when the display connection breaks.
    static const char* lostMessage();

    // For tests: called on the waker's thread each time it has looked whether the window is gone
    // and is about to wait for news (null: nothing), so that a test can make the news come then.
    static void setBeforeWakerWaits(void (*hook)());
    // For tests: called inside a crash handler while it holds the window's watch (null: nothing),
    // so that a test can release the watch meanwhile and see release() wait for the handler.
    static void setWhileCrashHandlerHolds(void (*hook)());
};

}  // namespace platform
