#include "platform/system/ProcessGuard.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {

void openOnDevNull(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    // The lowest free descriptor is fd itself, since the ones below it are open by now.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0 || opened == fd) return;
    dup2(opened, fd);
    close(opened);
}

volatile std::sig_atomic_t g_quitSignalled = 0;
pthread_t g_mainThread;

void onQuitSignal(int number) {
    g_quitSignalled = 1;
    // The kernel hands a signal sent to the process to any thread that does not block it (the main
    // one as a rule): the main thread is the one whose wait must be cut short.
    if (!pthread_equal(pthread_self(), g_mainThread)) {
        const int saved = errno;
        pthread_kill(g_mainThread, number);
        errno = saved;
    }
}

long long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// A description of our own, non-blocking, on the pipe or terminal behind fd: the shared one's
// O_NONBLOCK belongs to every process that holds it (a shell whose reads then fail, a parent
// writing to the same pipe), and a write after poll said "room" can still wait (another writer
// filled the pipe meanwhile, a terminal takes part of the text and waits for room for the rest,
// or is paused in between). Another open of a regular file would write at its own offset, and
// another open of a terminal's master side makes a new terminal: neither is tried. -1 when there
// is none to have (no /proc, no permission, an anonymous object).
int openNonBlocking(int fd, const struct stat& shared) {
    termios settings{};
    const bool terminal = S_ISCHR(shared.st_mode) && tcgetattr(fd, &settings) == 0;
    if (!S_ISFIFO(shared.st_mode) && !terminal) return -1;
    unsigned int ptyNumber = 0;
    if (terminal && ioctl(fd, TIOCGPTN, &ptyNumber) == 0) return -1;
    // "/proc/self/fd/<fd>", without the formatting functions, which signal handlers may not call.
    char path[32] = "/proc/self/fd/";
    std::size_t length = sizeof "/proc/self/fd/" - 1;
    char digits[12];
    std::size_t count = 0;
    for (unsigned int value = static_cast<unsigned int>(fd); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count) path[length++] = digits[--count];
    path[length] = '\0';
    const int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return -1;
    struct stat opened {};
    if (fstat(own, &opened) != 0 || opened.st_dev != shared.st_dev || opened.st_ino != shared.st_ino ||
        opened.st_rdev != shared.st_rdev) {
        close(own);
        return -1;
    }
    return own;
}

// Writes text to fd until the monotonic clock reads deadlineMs; false when some was not written.
bool writeBefore(int fd, std::string_view text, long long deadlineMs) {
    struct stat shared {};
    if (fstat(fd, &shared) != 0) return false;
    // A socket (a journal's, a logger's) has a non-blocking send of its own.
    const bool socket = S_ISSOCK(shared.st_mode);
    const int own = socket ? -1 : openNonBlocking(fd, shared);
    // Without a description of our own, each write follows a poll that found room and is at most
    // what a pipe takes in one piece: it can still wait, but only on a race with another writer or
    // on a pause that comes between the two calls.
    const bool pollFirst = !socket && own < 0;
    const int target = own >= 0 ? own : fd;
    bool written = true;
    while (!text.empty()) {
        if (!pollFirst) {
            const ssize_t taken = socket ? send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                         : write(own, text.data(), text.size());
            if (taken > 0) {
                text.remove_prefix(static_cast<std::size_t>(taken));
                continue;
            }
            if (taken < 0 && errno == EINTR) continue;
            if (taken == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                written = false;
                break;
            }
        }
        const long long left = deadlineMs - monotonicMs();
        pollfd ready{target, POLLOUT, 0};
        const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        // A signal (a quit signal above all) only shortens the wait to its deadline.
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0 || !(ready.revents & POLLOUT)) {
            written = false;
            break;
        }
        if (pollFirst) {
            const ssize_t taken = write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
            if (taken < 0 && errno == EINTR) continue;
            if (taken <= 0) {
                written = false;
                break;
            }
            text.remove_prefix(static_cast<std::size_t>(taken));
        }
    }
    if (own >= 0) close(own);
    return written;
}

}  // namespace

bool ProcessGuard::writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ProcessGuard::writeError(std::string_view text) {
    // Called from signal handlers too, whose interrupted code may be about to read errno.
    const int saved = errno;
    const bool written = writeBefore(STDERR_FILENO, text, monotonicMs() + ERROR_WAIT_MS);
    errno = saved;
    return written;
}

std::optional<int> ProcessGuard::endChild(pid_t child) {
    // A caller's "no child yet" (-1, 0) must never reach kill or waitpid, where it means every
    // process of the user, or the caller's whole process group.
    if (child <= 0) return std::nullopt;
    kill(child, SIGKILL);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child) return status;
        if (errno != EINTR) return std::nullopt;
    }
}

void ProcessGuard::begin() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) openOnDevNull(fd);
    std::signal(SIGPIPE, SIG_IGN);
    // An interrupt, a termination request or a hang-up (the terminal closed, a session ending)
    // asks for the same clean end from here on, whatever the program is doing: starting, playing,
    // or waiting on its "Error" box. The handler only sets a flag that those places read. SDL
    // would install handlers of its own for SIGINT and SIGTERM, but only over the default ones,
    // and only once its events start: told not to, it leaves these alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_mainThread = pthread_self();
    // Without SA_RESTART: a system call the main thread waits in when the signal comes (a write
    // to a terminal paused with Ctrl-S, a library's read) fails with EINTR instead of waiting on,
    // so the flag is read soon whatever the main thread was doing. A call that gets EINTR from it
    // on another thread is one that thread's code retries or, at worst, fails on the way out.
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

bool ProcessGuard::quitSignalled() { return g_quitSignalled != 0; }

void ProcessGuard::end() {
    Lib::shutdown();
    BitmapData::endThreads();
    endTraceOutput();
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // Chunks that statics still hold are only freed after this, which needs no open device.
        while (Mix_QuerySpec(&frequency, &format, &channels)) Mix_CloseAudio();
    }
    SDL_Quit();
}

}  // namespace platform
