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
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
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
volatile std::sig_atomic_t g_ending = 0;
std::atomic<int> g_endStatus{0};
std::atomic<pid_t> g_childToEnd{0};
std::atomic<bool> g_refuseReopen{false};
pthread_t g_mainThread;
pid_t g_mainThreadId = 0;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Each quit signal's disposition when the process started: SIG_DFL or SIG_IGN.
volatile std::sig_atomic_t g_startIgnored[std::size(QUIT_SIGNALS)] = {};

// Marks the copy of a quit signal that the handler sends on to the main thread, which is no second
// quit signal.
constexpr int FORWARDED = 0x7155;

// The end's time limit: a POSIX timer made at begin() (by system calls, which a signal handler
// may make too) and armed by the first quit signal. A real-time signal that nothing else uses:
// not SIGALRM, which the tests' own alarms use, nor standard output's wake signal (SIGRTMIN + 1).
int limitSignal() { return SIGRTMIN + 2; }
int g_endTimer = -1;
pid_t g_endTimerOwner = 0;

// Standard error's wake: a one-shot timer of the writing thread sends it to that thread alone when
// the line's time is up, so that a write that waits returns (EINTR or short).
int errorWakeSignal() { return SIGRTMIN + 3; }

void ignoreSignal(int) {}

// Installs handler for the signal without SA_RESTART, so that a call it interrupts returns instead
// of waiting on. A system call, which a signal handler may make too.
void installHandler(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

// Kills the registered child and reaps it, waiting at most 200 ms: a process in uninterruptible
// sleep cannot be waited for, and the end must not wait with it.
void endChildAtOnce() {
    const pid_t child = g_childToEnd.exchange(0);
    if (child <= 0) return;
    kill(child, SIGKILL);
    for (int tries = 0; tries < 20; ++tries) {
        if (waitpid(child, nullptr, WNOHANG) != 0) return;
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Starts the end's time limit over from now. A system call, which a signal handler may make too.
void armEndLimit() {
    if (g_endTimer < 0 || g_endTimerOwner != getpid()) return;
    itimerspec limit{};
    limit.it_value.tv_sec = ProcessGuard::END_LIMIT_SECONDS;
    syscall(SYS_timer_settime, g_endTimer, 0, &limit, nullptr);
}

[[noreturn]] void endAtOnce(std::string_view why) {
    endChildAtOnce();
    ProcessGuard::writeErrorParts({"Ended at once: ", why, "\n"});
    _exit(g_endStatus.load());
}

void onQuitSignal(int number, siginfo_t* info, void*) {
    if (info && info->si_code == SI_QUEUE && info->si_pid == getpid() && info->si_value.sival_int == FORWARDED) return;
    // Whatever holds the end (a window system that stopped answering, a paused terminal under a
    // library's blocking write, an audio thread stuck in one) would hold it again: a user who asks
    // twice gets the end at once. A first quit signal during an end that is going normally (the
    // "Error" box waiting on its reader included) only asks for it: the box goes, and nothing is
    // cut short that nothing held.
    if (g_quitSignalled) endAtOnce("a second quit signal came while the program was ending");
    g_quitSignalled = 1;
    const int saved = errno;
    armEndLimit();
    // The kernel hands a signal sent to the process to any thread that does not block it (the main
    // one as a rule): the main thread is the one whose wait must be cut short.
    if (!pthread_equal(pthread_self(), g_mainThread)) {
        siginfo_t forwarded{};
        forwarded.si_signo = number;
        forwarded.si_code = SI_QUEUE;
        forwarded.si_pid = getpid();
        forwarded.si_uid = getuid();
        forwarded.si_value.sival_int = FORWARDED;
        syscall(SYS_rt_tgsigqueueinfo, forwarded.si_pid, g_mainThreadId, number, &forwarded);
    }
    errno = saved;
}

static_assert(ProcessGuard::END_LIMIT_SECONDS == 5, "the line below names the limit");
void onEndLimit(int) { endAtOnce("the program had not ended 5 seconds after the quit signal"); }

// After a quit, an end takes well under a second even on a machine loaded many times over: the
// loop reads the flag within a frame, standard output's writer gives a stalled reader at most a
// second and nothing once a quit signal came, and each line on standard error at most
// ERROR_WAIT_MS. An end that has not finished in END_LIMIT_SECONDS waits on something that may
// never answer, and nobody may be there to ask again (a service manager's SIGTERM, a closed
// terminal's SIGHUP); such managers' own kill timeouts are far longer.
void makeEndTimer() {
    if (g_endTimer >= 0 && g_endTimerOwner == getpid()) return;
    installHandler(limitSignal(), onEndLimit);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = limitSignal();
    int timer = -1;
    if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) != 0) return;
    g_endTimer = timer;
    g_endTimerOwner = getpid();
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

// A one-shot timer that sends errorWakeSignal to the calling thread alone, made and deleted by
// system calls (a signal handler writes lines too).
class WriteGuard {
public:
    WriteGuard() {
        // Every writer installs it before its own timer can fire: a timer that met the signal's
        // default action would end the process.
        installHandler(errorWakeSignal(), ignoreSignal);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = errorWakeSignal();
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &_timer) != 0) _timer = -1;
    }
    ~WriteGuard() {
        if (_timer >= 0) syscall(SYS_timer_delete, _timer);
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    bool made() const { return _timer >= 0; }
    // Arms the timer for leftMs (0 disarms it). A timer that fired before it was disarmed has its
    // signal handled on the return of that very call, not by a later call of the thread.
    void arm(long long leftMs) {
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(leftMs / 1000);
        when.it_value.tv_nsec = static_cast<long>(leftMs % 1000) * 1'000'000;
        syscall(SYS_timer_settime, _timer, 0, &when, nullptr);
    }

private:
    int _timer = -1;
};

// Writes text to fd until the monotonic clock reads deadlineMs; false when some was not written.
bool writeBefore(int fd, std::string_view text, long long deadlineMs, int own, bool socket) {
    // Without a description of our own, each write follows a poll that found room and is at most
    // what a pipe takes in one piece; it can still wait (another writer filled the pipe in between,
    // a terminal takes part and waits for room for the rest, or is paused meanwhile), so a timer
    // ends it at the deadline, and without a timer the line is dropped.
    const bool pollFirst = !socket && own < 0;
    std::optional<WriteGuard> guard;
    if (pollFirst && !guard.emplace().made()) return false;
    const int target = own >= 0 ? own : fd;
    while (!text.empty()) {
        if (!pollFirst) {
            const ssize_t taken = socket ? send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                         : write(own, text.data(), text.size());
            if (taken > 0) {
                text.remove_prefix(static_cast<std::size_t>(taken));
                continue;
            }
            if (taken < 0 && errno == EINTR) continue;
            if (taken == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        }
        const long long left = deadlineMs - monotonicMs();
        pollfd ready{target, POLLOUT, 0};
        const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        // A signal (a quit signal above all) only shortens the wait to its deadline.
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0 || !(ready.revents & POLLOUT)) return false;
        if (pollFirst) {
            const long long remaining = deadlineMs - monotonicMs();
            if (remaining <= 0) return false;
            guard->arm(remaining);
            const ssize_t taken = write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
            const int error = errno;
            guard->arm(0);
            if (taken < 0 && error == EINTR) continue;
            if (taken <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(taken));
        }
    }
    return true;
}

// Writes the parts, in order, to fd until the monotonic clock reads deadlineMs.
bool writePartsBefore(int fd, std::initializer_list<std::string_view> parts, long long deadlineMs) {
    struct stat shared {};
    if (fstat(fd, &shared) != 0) return false;
    // A socket (a journal's, a logger's) has a non-blocking send of its own.
    const bool socket = S_ISSOCK(shared.st_mode);
    const int own = socket || g_refuseReopen.load() ? -1 : openNonBlocking(fd, shared);
    bool written = true;
    for (std::string_view part : parts)
        if (!(written = writeBefore(fd, part, deadlineMs, own, socket))) break;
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

bool ProcessGuard::writeError(std::string_view text) { return writeErrorParts({text}); }

bool ProcessGuard::writeErrorParts(std::initializer_list<std::string_view> parts) {
    // Called from signal handlers too, whose interrupted code may be about to read errno.
    const int saved = errno;
    const bool written = writePartsBefore(STDERR_FILENO, parts, monotonicMs() + ERROR_WAIT_MS);
    errno = saved;
    return written;
}

void ProcessGuard::refuseStandardErrorReopenForTests(bool refuse) { g_refuseReopen = refuse; }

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

int ProcessGuard::endLimitSignal() { return limitSignal(); }

void ProcessGuard::begin() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) openOnDevNull(fd);
    std::signal(SIGPIPE, SIG_IGN);
    // An interrupt, a termination request or a hang-up (the terminal closed, a session ending)
    // asks for the same clean end from here on, whatever the program is doing: starting, playing,
    // or waiting on its "Error" box. The first one only sets a flag that those places read (what
    // comes after it is onQuitSignal's). SDL
    // would install handlers of its own for SIGINT and SIGTERM, but only over the default ones,
    // and only once its events start: told not to, it leaves these alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_mainThread = pthread_self();
    g_mainThreadId = static_cast<pid_t>(syscall(SYS_gettid));
    // Without SA_RESTART: a system call the main thread waits in when the signal comes (a write
    // to a terminal paused with Ctrl-S, a library's read) fails with EINTR instead of waiting on,
    // so the flag is read soon whatever the main thread was doing. A call that gets EINTR from it
    // on another thread is one that thread's code retries or, at worst, fails on the way out.
    makeEndTimer();
    struct sigaction action {};
    action.sa_sigaction = onQuitSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        struct sigaction before {};
        if (sigaction(QUIT_SIGNALS[i], nullptr, &before) != 0) continue;
        // Whoever started the program ignored it (nohup ignores hang-ups, a shell without job
        // control interrupts for its background jobs): it is not meant for us.
        if (before.sa_handler == SIG_IGN) {
            g_startIgnored[i] = 1;
            continue;
        }
        sigaction(QUIT_SIGNALS[i], &action, nullptr);
    }
}

bool ProcessGuard::quitSignalled() { return g_quitSignalled != 0; }

void ProcessGuard::endBegins() {
    if (g_ending) return;
    g_ending = 1;
    // A start or a loop that was slow to notice the quit (a loaded machine) is not an end that
    // something holds.
    if (g_quitSignalled) armEndLimit();
}

void ProcessGuard::leaveStartOnQuit() {
    if (g_quitSignalled) throw QuitDuringStart();
}

void ProcessGuard::fatalErrorReported() { g_endStatus = 255; }

void ProcessGuard::setChildToEnd(pid_t child) { g_childToEnd = child; }

void ProcessGuard::restoreStartSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        action.sa_handler = g_startIgnored[i] ? SIG_IGN : SIG_DFL;
        sigaction(QUIT_SIGNALS[i], &action, nullptr);
    }
}

void ProcessGuard::end() {
    endBegins();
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
