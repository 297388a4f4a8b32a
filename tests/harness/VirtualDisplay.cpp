#include "tests/harness/VirtualDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#endif

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Commands.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/UnixSockets.hpp"

namespace harness {

bool VirtualDisplay::available() { return findProgram("Xvfb").has_value(); }

std::string VirtualDisplay::claimName(int number) { return "tessalines-harness-display-" + std::to_string(number); }

namespace {

// A socket bound to an abstract name; -1 when another socket has the name, or when the name is too
// long for one (it would be cut, and stand for another).
int boundTo(const std::string& name) {
    if (name.size() + 1 > sizeof(sockaddr_un::sun_path)) return -1;
    return boundSocket(abstractAddress(name), false);
}

// The abstract name of an X display's socket, which a server must bind to take the number: the
// client library tries it first. Its socket file has the same path.
std::string socketName(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

std::string lockName(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

// Why a number is not free for a new server.
enum class Held { No, Claimed, ByAServer, ByALockFile, ByAnotherUsersFile, ByAnotherFile };

// What a connection to a socket file meets.
enum class Answer { Accepted, Refused, Gone, Other };
Answer connectTo(const std::string& path) {
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return Answer::Other;
    const UnixAddress file = fileAddress(path);
    // Without blocking: a server whose queue of connections is full answers EAGAIN at once.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::Other;
    const int result = connect(fd, file.get(), file.length);
    const int error = errno;
    close(fd);
    if (result == 0 || error == EAGAIN || error == EINPROGRESS) return Answer::Accepted;
    if (error == ECONNREFUSED) return Answer::Refused;
    return error == ENOENT ? Answer::Gone : Answer::Other;
}

// Why the socket file of the number keeps it from a new server, or Held::No. An X server killed
// outright (SIGKILL: the harness's own, when a test or the scripts' session leader kills them)
// leaves its file behind, which nothing listens on: a connection is refused. A file of this user's
// is removed, and the number is free (Xvfb would replace it all the same); else each such file
// would keep its number until the temporary folder is emptied, and on a machine that stays up for
// weeks the range would run out. Another user's may not be replaced in the sticky folder, nor
// removed. Called with the number's abstract name bound, so that no X server of this network
// namespace takes the number meanwhile and has its file, bound but not yet listened on, taken for a
// dead one's: Xvfb binds that name before it makes its file, and gives up when the name is taken.
// Abstract names are per network namespace, though, and a server in another one that shares
// /tmp/.X11-unix (a container given the host's /tmp) binds a name of its own, which this one does
// not keep off. Against such a server this relies on its lock file, which Xvfb makes before its
// sockets and heldBy() looks for first, and on the connection, which a server listening on the file
// accepts. The file of such a server of this user's is removed, then, when judged between its bind
// and its listen, if the server makes no lock file (-nolock, as the harness's own) or made it after
// heldBy() looked: nothing here keeps that moment off.
Held socketFileHolds(int number, const VirtualDisplay::BeforeJudging& beforeJudging) {
    if (beforeJudging) beforeJudging(number);
    const std::string path = socketName(number);
    struct stat file {};
    if (lstat(path.c_str(), &file) != 0) return errno == ENOENT ? Held::No : Held::ByAnotherFile;
    if (!S_ISSOCK(file.st_mode)) return Held::ByAnotherFile;
    switch (connectTo(path)) {
        case Answer::Accepted:
            return Held::ByAServer;
        case Answer::Gone:
            return Held::No;
        case Answer::Other:
            return Held::ByAnotherFile;
        case Answer::Refused:
            break;
    }
    if (file.st_uid != geteuid()) return Held::ByAnotherUsersFile;
    return unlink(path.c_str()) == 0 || errno == ENOENT ? Held::No : Held::ByAnotherFile;
}

// Why an X server, of any kind, keeps the number from a new one, or Held::No: its socket's abstract
// name, its socket file or its lock file.
Held heldBy(int number, const VirtualDisplay::BeforeJudging& beforeJudging) {
    const int name = boundTo(socketName(number));
    if (name < 0) return Held::ByAServer;
    std::error_code error;
    const Held held =
        std::filesystem::exists(lockName(number), error) ? Held::ByALockFile : socketFileHolds(number, beforeJudging);
    close(name);
    return held;
}

// The numbers passed over, by why, for the failure when none is free: what holds them tells a
// contributor what to wait for or remove.
class PassedOver {
public:
    void add(Held why, int number) {
        Kind& kind = _kinds[static_cast<std::size_t>(why)];
        if (kind.count++ == 0) kind.first = number;
    }

    std::string described() const {
        std::string text = "no display number from " + std::to_string(VirtualDisplay::FIRST_NUMBER) + " to " +
                           std::to_string(VirtualDisplay::LAST_NUMBER) + " is free:";
        for (std::size_t why = 1; why < _kinds.size(); ++why) {
            const Kind& kind = _kinds[why];
            if (kind.count > 0)
                text += "\n  " + std::to_string(kind.count) + " " + heldBecause(static_cast<Held>(why), kind.first);
        }
        return text + "\n";
    }

private:
    static std::string heldBecause(Held why, int number) {
        const std::string n = std::to_string(number);
        switch (why) {
            case Held::Claimed:
                return "claimed by the displays of test programs running now (the abstract socket name @" +
                       VirtualDisplay::claimName(number) + " is bound; the claim goes with its program), first :" + n;
            case Held::ByAServer:
                return "held by running X servers (the abstract socket name @" + socketName(number) +
                       " is bound, or the socket file accepts connections), first :" + n;
            case Held::ByALockFile:
                return "with a lock file, which a server that no longer runs may have left (remove it once "
                       "no server has that number), first " +
                       lockName(number);
            case Held::ByAnotherUsersFile:
                return "with a socket file that another user's server left (nothing listens on it; its owner "
                       "or root may remove it), first " +
                       socketName(number);
            case Held::ByAnotherFile:
                return "with a file in the socket's place that this user cannot tell left behind or remove, "
                       "first " +
                       socketName(number);
            case Held::No:
                break;
        }
        return "";
    }

    struct Kind {
        int count = 0;
        int first = 0;
    };
    std::array<Kind, static_cast<std::size_t>(Held::ByAnotherFile) + 1> _kinds{};
};

// How long a server has to end after SIGTERM before it is killed: Xvfb ends within milliseconds, so
// one still there hangs (or the machine is loaded far over, and its socket file, left behind, is
// removed by stop() or taken back by the next display on that number).
constexpr std::chrono::seconds GRACE{2};

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen, BeforeJudging beforeJudging)
    : _beforeJudging(std::move(beforeJudging)) {
    // A number is claimed before its server starts and stays claimed until this object goes, through
    // a name of the harness's own that every VirtualDisplay, in any test program, tries to bind
    // first: a server that picked the lowest free number itself would take the number of a server
    // just stopped (it frees the number as it closes its sockets, before it has ended) while a
    // program of that test was still starting, which then connected to another test's server. A
    // number that a server of some other kind holds, or takes before ours binds it, is passed over.
    PassedOver passedOver;
    for (int number = FIRST_NUMBER; number <= LAST_NUMBER; ++number) {
        const int claim = boundTo(claimName(number));
        if (claim < 0) {
            passedOver.add(Held::Claimed, number);
            continue;
        }
        Held held = heldBy(number, _beforeJudging);
        if (held == Held::No) {
            const Start start = startServer(number, screen);
            if (start == Start::Started) {
                _claim = claim;
                return;
            }
            if (start == Start::Failed) {
                close(claim);
                return;
            }
            held = Held::ByAServer;
        }
        close(claim);
        passedOver.add(held, number);
    }
    _noFreeNumber = passedOver.described();
}

VirtualDisplay::Start VirtualDisplay::startServer(int number, const std::string& screen) {
    // Close-on-exec, so that a server or program started meanwhile from another thread does not keep
    // this pipe open; only this server's own end is handed over below.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Start::Failed;
    // Made before the fork: the child may only make system calls until it runs Xvfb.
    const std::string fd = std::to_string(fds[1]);
    const std::string display = ":" + std::to_string(number);
    // The server's own words on standard error, kept for a start that fails.
    static std::atomic<int> counter{0};
    std::error_code error;
    if (_errorFile.empty())
        _errorFile = std::filesystem::temp_directory_path(error) /
                     ("tessalines-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    int errors = error ? -1 : open(_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) errors = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // SIGTERM, not SIGKILL, when the test program goes: the server then removes its socket file
    // from /tmp/.X11-unix. Its own process group also keeps it from a hang-up sent to the suite's,
    // which would make it start over and drop every client.
    _pid = forkOnItsOwn(SIGTERM);
    if (_pid == 0) {
        fcntl(fds[1], F_SETFD, 0);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        // Without -noreset the server starts over whenever its last client leaves, and a client that
        // connects meanwhile is refused: the first client is often a short one (the program's
        // question to OpenGL, this object's own check below), and on a loaded machine the next
        // one, the program proper, came in the middle of the reset. -nolock: the claim and the
        // sockets decide who has the number, not a lock file left in /tmp.
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-nolock", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (errors >= 0) close(errors);
    if (_pid < 0) {
        close(fds[0]);
        return Start::Failed;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string written;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb is ready in well under a second; a machine busy several times over its cores may take
    // many times that, and this only has to tell a server that will never answer.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 200) >= 0) {
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        written += c;
    }
    close(fds[0]);
    if (written != std::to_string(number)) {
        // A server that ended without a word: another one took the number between the look above
        // and its start, or it cannot start at all.
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
            _pid = -1;
            return heldBy(number, _beforeJudging) != Held::No ? Start::Taken : Start::Failed;
        }
        return Start::Failed;
    }
#if defined(TESSALINES_X11)
    // Ready means a client gets through: one connection is made and closed before the name is
    // given, for as long as the server runs and the patience lasts, so that a test's own first
    // connection never meets a server that is not answering yet.
    for (;;) {
        if (Display* connection = XOpenDisplay(display.c_str())) {
            XCloseDisplay(connection);
            break;
        }
        const pid_t ended = waitpid(_pid, nullptr, WNOHANG);
        if (ended == _pid) _pid = -1;
        if (ended != 0 || std::chrono::steady_clock::now() >= deadline) return Start::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#endif
    _name = display;
    return Start::Started;
}

void VirtualDisplay::stop() {
    if (_pid <= 0) return;
    // SIGTERM first: the server then removes its socket file, which an end by SIGKILL leaves behind.
    // A server a test stopped takes the signal once it runs again; one that has not ended after the
    // grace hangs, and is killed.
    kill(_pid, SIGTERM);
    kill(_pid, SIGCONT);
    if (!endsUnreaped(_pid, GRACE)) kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
    if (!_name) return;
    // The claim keeps the harness's servers off the number; servers of other programs take the
    // lowest number whose socket they can bind. Bound here and never listened on, the socket's name
    // keeps them off too, and a program that connects late is refused as by a display that is gone.
    const int number = std::stoi(_name->substr(1));
    _reservation = boundTo(socketName(number));
    // A server killed after the grace left its socket file.
    if (_reservation >= 0) socketFileHolds(number, _beforeJudging);
}

VirtualDisplay::~VirtualDisplay() {
    stop();
    if (_reservation >= 0) close(_reservation);
    if (_claim >= 0) close(_claim);
    std::error_code ignored;
    if (!_errorFile.empty()) std::filesystem::remove(_errorFile, ignored);
}

std::string VirtualDisplay::errorOutput() const {
    if (!_noFreeNumber.empty()) return _noFreeNumber;
    std::ifstream in(_errorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

StalledDisplay::StalledDisplay() {
    // The client library tries the abstract name first, and a number whose abstract name is bound
    // is one no X server can take; high numbers leave the servers' own range alone.
    UnixAddress abstract;
    for (int number = 700; number < 800 && !_name; ++number) {
        const int fd = boundTo(socketName(number));
        if (fd < 0) continue;
        if (listen(fd, 0) != 0) {
            close(fd);
            continue;
        }
        _listener = fd;
        _name = ":" + std::to_string(number);
        abstract = abstractAddress(socketName(number));
    }
    if (!_name) return;
    // Connections of its own fill the queue until the next one would wait.
    while (_queued.size() < 64) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (connect(fd, abstract.get(), abstract.length) != 0) {
            close(fd);
            break;
        }
        _queued.push_back(fd);
    }
}

StalledDisplay::~StalledDisplay() {
    for (int fd : _queued) close(fd);
    if (_listener >= 0) close(_listener);
}

bool StalledDisplay::waitsInConnect(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<BlockedCall> call = blockedCall(pid);
        if (call && call->number == SYS_connect) return true;
        // Gone: it will never wait there.
        if (!call && kill(pid, 0) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace harness
