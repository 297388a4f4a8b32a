#pragma once
// What the application does about the window system itself (platform-internal): which SDL video
// drivers it may try, and ending the process at once, with a message, when the connection to the
// display breaks. Static service class, used by Application around opening its window.
#include <string>

struct SDL_Window;

namespace platform {

class DisplayWatch {
public:
    DisplayWatch() = delete;

    // Before SDL opens the display: when the environment names no video driver, only drivers that
    // show a window may be tried (never the off-screen or dummy one), so a missing display is an
    // error and not an invisible run; and a broken connection to the window system ends the
    // process (message on standard error, exit code 255) instead of running exit handlers over
    // the dead connection, which would wait for its answer forever.
    static void prepare();
    // Once the window exists: a crash inside a library that found the display's connection dead
    // (the GL driver reads replies that never came) ends the process the same way. Any other
    // crash keeps its usual course. Called again once a renderer exists, since making one may
    // replace the window system's window.
    static void watch(SDL_Window* window);
    // Whether the window system destroyed the watched window (another client closed it). Requests
    // that name a window so destroyed are no error; any other request the window system refuses
    // ends the process with one "Error:" line on standard error and exit code 255.
    static bool windowDestroyed();

    // The size the window system gives the window right now, once every request made so far has
    // reached it; false when it cannot tell (not an X11 window). SDL's own idea of the size can be
    // wrong: without a window manager nobody carries out a full-screen request, yet SDL takes the
    // window for the screen's size until the window system reports a change that never comes.
    static bool windowSystemSize(SDL_Window* window, int& width, int& height);

    // The video drivers SDL may try when the environment chooses none, comma-separated.
    static std::string windowDrivers();
    // The line written when the display connection breaks.
    static const char* lostMessage();
};

}  // namespace platform
