#pragma once
// Process-wide protections of the running program: its standard streams, broken pipes, and a
// platform that ends inside main. Static service class; the process entry calls `begin` first and
// `end` last.
#include <sys/types.h>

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
    // thread waits in (it fails with EINTR), so that the flag is read within a frame or so. Call
    // on the main thread.
    static void begin();
    // Whether a quit signal came; the application's loop and the program's waits poll it.
    static bool quitSignalled();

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
    static constexpr int ERROR_WAIT_MS = 200;
    // Kills a child process of ours and waits for it, so that none is left running or unreaped: its
    // wait status (a child that had ended by itself keeps its own), or nullopt when child names no
    // single process (a pid <= 0 would name a process group or every process of the user, and is
    // refused without a signal sent) or could not be waited for.
    static std::optional<int> endChild(pid_t child);
};

}  // namespace platform
