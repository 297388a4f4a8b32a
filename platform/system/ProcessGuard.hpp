#pragma once
// Process-wide protections of the running program: its standard streams, broken pipes, and a
// platform that ends inside main. Static service class; the process entry calls `begin` first and
// `end` last.
#include <sys/types.h>

#include <exception>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace platform {

class ProcessGuard {
public:
    ProcessGuard() = delete;

    // Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file or
    // connection opened later lands on a standard stream (a window-system connection on
    // descriptor 1 would receive the trace lines), and ignores SIGPIPE so that writing to a
    // reader that has gone away fails with an error instead of killing the process. Call first in
    // main, before anything opens a file. SIGINT, SIGTERM and SIGHUP from then on ask the program
    // to quit (quitSignalled) instead of killing it, and cut short whatever system call the main
    // thread waits in (it fails with EINTR), so that the flag is read within a frame or so; a
    // signal that was ignored when the process started (nohup, a background job) stays ignored.
    // The end a quit signal asks for is bounded: a second quit signal, or a process still running
    // END_LIMIT_SECONDS after the first quit signal (counted again from the end's beginning when
    // the end begins within them: see endBegins), ends the process at once from the signal
    // handler, with one line on standard error and the status the end would have had (see
    // fatalErrorReported), after killing the child registered with setChildToEnd. Call on the
    // main thread.
    static void begin();
    // Whether a quit signal came; the application's loop and the program's waits poll it.
    static bool quitSignalled();
    // How long the end may take after the first quit signal before it is cut short.
    static constexpr int END_LIMIT_SECONDS = 5;
    // The real-time signal that ends the process when the limit is up: a test that tries where a
    // slow start stops, not how soon, holds it back.
    static int endLimitSignal();
    // The program has left its run (its loop, or its start) and is ending. After a quit signal, the
    // end's limit counts from here: how long the start or the loop took to notice the quit is no
    // part of the end. end() says so too.
    static void endBegins();
    // Throws QuitDuringStart when a quit signal came, so that the start opens no more windows and
    // loads no more of the game once the user has asked to quit. Call between the start's steps.
    static void leaveStartOnQuit();
    // An error that nothing handled is being reported: the program's end, at once or not, has the
    // status 255 (and 0 without one).
    static void fatalErrorReported();
    // The child process to kill and reap (bounded) if the process ends at once; 0 clears it.
    // Async-signal-safe.
    static void setChildToEnd(pid_t child);
    // In a child forked from this process: SIGINT, SIGTERM and SIGHUP back to what they were when
    // the process started (default, or ignored), so that the child obeys them itself. Async-signal-
    // safe.
    static void restoreStartSignals();

    // Ends the platform while `main` still runs: the application, its window, the platform's own
    // threads (the compositor's, and standard output's writer after it has written what it can)
    // and SDL itself. What static destructors and exit handlers release later then finds no
    // window-system connection to talk to. Safe to call more than once.
    static void end();

    // Writes all of text to the descriptor, again after an interruption; false when the
    // descriptor refuses it (what was not written is dropped). Async-signal-safe.
    static bool writeAll(int fd, std::string_view text);
    // Writes one of the program's own lines (anything but the trace) on standard error, waiting at
    // most ERROR_WAIT_MS for a reader that takes nothing (a terminal paused with Ctrl-S, a pipe
    // nobody reads); what it has not taken by then is dropped, and false is returned. The
    // descriptor's flags, which other processes share, are left as they are. Async-signal-safe.
    static bool writeError(std::string_view text);
    // The same for a line given in pieces (nothing to allocate to join them), under one limit.
    static bool writeErrorParts(std::initializer_list<std::string_view> parts);
    static constexpr int ERROR_WAIT_MS = 200;
    // Kills a child process of ours and waits for it, so that none is left running or unreaped: its
    // wait status (a child that had ended by itself keeps its own), or nullopt when child names no
    // single process (a pid <= 0 would name a process group or every process of the user, and is
    // refused without a signal sent) or could not be waited for.
    static std::optional<int> endChild(pid_t child);

    // For tests: standard error behaves as a descriptor that cannot be opened anew (no /proc, a
    // pipe owned by another user), so that writeError writes through the shared description.
    static void refuseStandardErrorReopenForTests(bool refuse);
};

// Thrown where the start stops for a quit signal: between its steps (leaveStartOnQuit), or where the
// signal cut short what it waited in (the display's connect). The program ends as after a quit, not
// with an error.
class QuitDuringStart : public std::exception {
public:
    const char* what() const noexcept override { return "a quit signal came during the start"; }
};

}  // namespace platform
