// The harness's private X servers (tests/harness/VirtualDisplay.hpp), tried in the platform's
// program, the quickest to start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/DisplayNamespaces.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/UnixSockets.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::VirtualDisplay;

namespace {

std::string socketFile(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// What an X server killed outright leaves: its socket file, which nothing listens on.
bool leftBehind(int number) {
    const int fd = harness::boundSocket(harness::fileAddress(socketFile(number)), false);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether an X client gets through the display's socket file: the server answers the connection
// setup (no authorisation, protocol 11.0, least significant byte first) with success.
bool clientGetsThroughTheFile(int number) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const harness::UnixAddress address = harness::fileAddress(socketFile(number));
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char answer = 0;
    pollfd p{fd, POLLIN, 0};
    const bool through = connect(fd, address.get(), address.length) == 0 &&
                         write(fd, setup, sizeof setup) == static_cast<ssize_t>(sizeof setup) &&
                         poll(&p, 1, static_cast<int>(std::chrono::milliseconds(harness::PATIENCE).count())) == 1 &&
                         read(fd, &answer, 1) == 1 && answer == 1;
    close(fd);
    return through;
}

}  // namespace

TEST(VirtualDisplay, ItsNumberIsNoOtherDisplaysWhileItLivesWhateverBecameOfItsServer) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // A test takes a display away while its program may still be starting: that program must find
    // no server under the name it was given, never the server of a test beside it. A server frees
    // its number as it closes its sockets, before it has ended and before anything of the test's
    // runs again: killed outright and not reaped, it stands for that moment. The socket file it
    // leaves is removed, as a server that ends by SIGTERM removes it itself, so that only the claim
    // keeps the number. Servers that pick the lowest free number take it first, so displays are made
    // until one is given a higher number.
    VirtualDisplay first;
    ASSERT_TRUE(first.name()) << "Xvfb did not start: " << first.errorOutput();
    const std::string name = *first.name();
    const int number = std::stoi(name.substr(1));
    ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
    ASSERT_TRUE(harness::endsUnreaped(first.pid(), harness::PATIENCE));
    // Left behind, so refused: anything else would be a server that took the number since, not
    // ours to remove.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const harness::UnixAddress file = harness::fileAddress(socketFile(number));
    ASSERT_EQ(connect(probe, file.get(), file.length), -1);
    ASSERT_EQ(errno, ECONNREFUSED) << socketFile(number);
    close(probe);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::remove(socketFile(number), error)) << socketFile(number) << ": " << error.message();
    std::vector<std::unique_ptr<VirtualDisplay>> others;
    auto anotherIsNotGivenItsNumber = [&] {
        others.push_back(std::make_unique<VirtualDisplay>());
        const VirtualDisplay& other = *others.back();
        EXPECT_TRUE(other.name()) << "Xvfb did not start: " << other.errorOutput();
        if (!other.name()) return false;
        EXPECT_NE(*other.name(), name) << "given to a display made while the first one's server was gone";
        return std::stoi(other.name()->substr(1)) <= number;
    };
    constexpr int MOST = 16;  // the lowest numbers free beside this one, far more than a run frees at once
    for (int made = 0; made < MOST && anotherIsNotGivenItsNumber(); ++made) {
    }
    // Nor once the test has stopped it.
    first.stop();
    anotherIsNotGivenItsNumber();
}

// What holds every number of the range, in a child whose displays are its own
// (harness::inDisplayNamespaces), and what a display made there then comes to.
struct HeldRange {
    const char* name;
    // Makes the holders (their sockets stay open until the child ends); false when it could not.
    bool (*hold)();
    bool needsRoot;  // to make files of another user
    bool starts;
    // In errorOutput(), when it does not start.
    std::vector<std::string> said;
    // The first holder that the display did not leave as it found it; empty when it left them all.
    // Null where it may take one back.
    std::string (*changed)() = nullptr;
};

namespace {

std::string range() {
    return "no display number from " + std::to_string(VirtualDisplay::FIRST_NUMBER) + " to " +
           std::to_string(VirtualDisplay::LAST_NUMBER) + " is free";
}

bool leftBehindOfItsUser() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n)
        if (!leftBehind(n)) return false;
    return true;
}

// Nobody's, an id that no one runs a server as.
bool leftBehindOfAnotherUser() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n)
        if (!leftBehind(n) || lchown(socketFile(n).c_str(), 65534, 65534) != 0) return false;
    return true;
}

bool lockFile(int number) {
    return static_cast<bool>(std::ofstream("/tmp/.X" + std::to_string(number) + "-lock") << "      4242\n");
}

// Files of its user's that no server left: they are no sockets, and may be anything of the user's.
bool regularFilesOfItsUser() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n)
        if (!(std::ofstream(socketFile(n)) << "not a socket\n")) return false;
    return true;
}

std::string regularFileChanged() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n) {
        struct stat file {};
        if (lstat(socketFile(n).c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return socketFile(n);
    }
    return "";
}

// A connection to the number's socket file made without blocking; -1, with errno saying why, when
// none was made.
int connectedWithoutBlocking(int number) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const harness::UnixAddress file = harness::fileAddress(socketFile(number));
    if (connect(fd, file.get(), file.length) == 0) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// A server listening on the number's file whose queue of connections waiting to be accepted is full,
// as a busy one's may be: a connection made without blocking meets EAGAIN, not a refusal. The
// connections that fill it stay open, with nobody accepting them.
bool busyServer(int number) {
    const int listener = harness::boundSocket(harness::fileAddress(socketFile(number)), false);
    if (listener < 0 || listen(listener, 0) != 0) return false;
    for (int queued = 0; queued < 64; ++queued)
        if (connectedWithoutBlocking(number) < 0) return errno == EAGAIN;
    return false;
}

// The first few numbers held by busy servers; the rest by lock files, which take no descriptors as
// each busy server takes two.
constexpr int BUSY = 4;
bool busyServersAndLockFiles() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n)
        if (!(n < VirtualDisplay::FIRST_NUMBER + BUSY ? busyServer(n) : lockFile(n))) return false;
    return true;
}

std::string busyServerChanged() {
    for (int n = VirtualDisplay::FIRST_NUMBER; n < VirtualDisplay::FIRST_NUMBER + BUSY; ++n) {
        const int fd = connectedWithoutBlocking(n);
        if (fd >= 0) close(fd);
        if (fd >= 0 || errno != EAGAIN) return socketFile(n);
    }
    return "";
}

// A quarter each: servers listening on the abstract name alone and on the file alone, claims of
// other VirtualDisplays, and lock files.
bool heldByServersClaimsAndLocks() {
    constexpr int QUARTER = (VirtualDisplay::LAST_NUMBER - VirtualDisplay::FIRST_NUMBER + 1) / 4;
    for (int n = VirtualDisplay::FIRST_NUMBER; n <= VirtualDisplay::LAST_NUMBER; ++n) {
        switch ((n - VirtualDisplay::FIRST_NUMBER) / QUARTER) {
            case 0:
                if (harness::boundSocket(harness::abstractAddress(socketFile(n)), true) < 0) return false;
                break;
            case 1:
                if (harness::boundSocket(harness::fileAddress(socketFile(n)), true) < 0) return false;
                break;
            case 2:
                if (harness::boundSocket(harness::abstractAddress(VirtualDisplay::claimName(n)), false) < 0)
                    return false;
                break;
            default:
                if (!lockFile(n)) return false;
        }
    }
    return true;
}

const HeldRange HELD_RANGES[] = {
    {"StaleSocketFilesOfItsUser", leftBehindOfItsUser, false, true, {}},
    {"ServersClaimsAndLockFiles",
     heldByServersClaimsAndLocks,
     false,
     false,
     {range(), "250 held by running X servers", "125 claimed by the displays of test programs running now",
      "125 with a lock file", "first /tmp/.X575-lock"}},
    {"StaleSocketFilesOfAnotherUser",
     leftBehindOfAnotherUser,
     true,
     false,
     {range(), "500 with a socket file that another user's server left", "first /tmp/.X11-unix/X200"}},
    {"RegularFilesOfItsUser",
     regularFilesOfItsUser,
     false,
     false,
     {range(), "500 with a file in the socket's place that this user cannot tell left behind or remove",
      "first /tmp/.X11-unix/X200"},
     regularFileChanged},
    {"BusyServersAndLockFiles",
     busyServersAndLockFiles,
     false,
     false,
     {range(), std::to_string(BUSY) + " held by running X servers", "first :200",
      std::to_string(VirtualDisplay::LAST_NUMBER - VirtualDisplay::FIRST_NUMBER + 1 - BUSY) + " with a lock file"},
     busyServerChanged},
};

}  // namespace

class VirtualDisplayWithEveryNumberHeld : public testing::TestWithParam<HeldRange> {};

TEST_P(VirtualDisplayWithEveryNumberHeld, StartsOnlyOnAFileItsUserLeftAndElseNamesTheRange) {
    // A number whose socket file its user's server left (killed outright, nothing listens on it) is
    // taken back: otherwise each kill takes one number for good, until the range runs out. Numbers
    // held by running servers (busy ones among them, whose queue is full), claims, lock files,
    // another user's files or files that are no sockets are passed over, and what holds them is left
    // as it was; when none is left the failure says so, naming the range and what holds the numbers.
    const HeldRange& c = GetParam();
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (c.needsRoot && !harness::mayGiveFilesTo(65534))
        GTEST_SKIP() << "only root (outside a user namespace) can make files of another user";
    constexpr int STARTED = 0, NOT_STARTED = 1, NO_CLIENT = 2, NOT_HELD = 3, HOLDER_CHANGED = 4;
    const harness::DisplayNamespacesEnd child = harness::inDisplayNamespaces([&c] {
        if (!c.hold()) {
            std::fprintf(stderr, "the numbers could not be held: %s\n", std::strerror(errno));
            return NOT_HELD;
        }
        VirtualDisplay display;
        if (const std::string changed = c.changed ? c.changed() : ""; !changed.empty()) {
            std::fprintf(stderr, "not left as it was: %s (the display %s)\n", changed.c_str(),
                         display.name() ? ("started on " + *display.name()).c_str() : "did not start");
            return HOLDER_CHANGED;
        }
        if (!display.name()) {
            std::fputs(display.errorOutput().c_str(), stderr);
            return NOT_STARTED;
        }
        return clientGetsThroughTheFile(std::stoi(display.name()->substr(1))) ? STARTED : NO_CLIENT;
    });
    if (child.unavailable) GTEST_SKIP() << *child.unavailable;
    EXPECT_EQ(harness::ProgramProcess::describe(child.status),
              "exit code " + std::to_string(c.starts ? STARTED : NOT_STARTED))
        << child.output;
    for (const std::string& words : c.said)
        EXPECT_NE(child.output.find(words), std::string::npos) << words << " in:\n" << child.output;
}

INSTANTIATE_TEST_SUITE_P(, VirtualDisplayWithEveryNumberHeld, testing::ValuesIn(HELD_RANGES),
                         [](const testing::TestParamInfo<HeldRange>& info) { return info.param.name; });

namespace {

// What an X server starting on the number does up to its listen on the file: it binds the number's
// abstract name (and gives up when that is taken), then replaces the file left there with its own.
// Its sockets stay open until the process ends; false when the name was taken.
bool anotherServerIsStarting(int number, int* file = nullptr) {
    if (harness::boundSocket(harness::abstractAddress(socketFile(number)), true) < 0) return false;
    unlink(socketFile(number).c_str());
    const int bound = harness::boundSocket(harness::fileAddress(socketFile(number)), false);
    if (file) *file = bound;
    return true;
}

}  // namespace

TEST(VirtualDisplay, JudgesASocketFileOnlyWhileTheNumberIsItsOwn) {
    // A socket file that refuses connections is removed as a dead server's, but so would be the file
    // of a server that is starting on the number, bound and not yet listened on. None can be starting
    // there while the display holds the number's abstract name, which Xvfb binds first, and its
    // claim, which another display takes first: it must hold both from before it looks at a file
    // until it is done with it, as it takes a number and as it stops. Another server and another
    // display try the number at the moment the file is judged, and must find it held.
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    const harness::DisplayNamespacesEnd child = harness::inDisplayNamespaces([] {
        std::vector<int> judged;
        std::vector<int> taken;      // by the other server, while a file there was judged
        std::vector<int> claimable;  // by another display, meanwhile
        auto othersTryTheNumber = [&](int number) {
            judged.push_back(number);
            const int claim = harness::boundSocket(harness::abstractAddress(VirtualDisplay::claimName(number)), false);
            if (claim >= 0) {
                claimable.push_back(number);
                close(claim);
            }
            // One other server at a time: it would take every number otherwise, and none be left.
            if (taken.empty() && anotherServerIsStarting(number)) taken.push_back(number);
        };
        auto fault = [&](const char* when) {
            for (int number : claimable)
                std::fprintf(stderr, "%s, another display could claim :%d while the file there was judged\n", when,
                             number);
            for (int number : taken)
                std::fprintf(stderr, "%s, another server took :%d while the file there was judged\n", when, number);
            return !taken.empty() || !claimable.empty();
        };
        const int first = VirtualDisplay::FIRST_NUMBER;
        if (!leftBehind(first)) {
            std::fprintf(stderr, "no file could be left on :%d: %s\n", first, std::strerror(errno));
            return 1;
        }
        VirtualDisplay display("640x480x24", othersTryTheNumber);
        if (!display.name()) {
            std::fprintf(stderr, "did not start: %s\n", display.errorOutput().c_str());
            return 1;
        }
        if (std::find(judged.begin(), judged.end(), first) == judged.end()) {
            std::fprintf(stderr, "the file left on :%d was never judged\n", first);
            return 1;
        }
        if (fault("as the display took a number")) return 1;
        judged.clear();
        const int number = std::stoi(display.name()->substr(1));
        display.stop();
        if (std::find(judged.begin(), judged.end(), number) == judged.end()) {
            std::fprintf(stderr, "its file was never judged as it stopped\n");
            return 1;
        }
        return fault("as the display stopped") ? 1 : 0;
    });
    if (child.unavailable) GTEST_SKIP() << *child.unavailable;
    EXPECT_EQ(harness::ProgramProcess::describe(child.status), "exit code 0") << child.output;
}

TEST(VirtualDisplay, StopLeavesTheFileOfAServerThatTookTheNumberOnceItsOwnHadEnded) {
    // The claim keeps the harness's displays off a display's number, not the servers of other
    // programs: one may take the number once the display's server has ended, before stop() binds the
    // number's name. A server killed after the grace leaves its file, which stop() removes, but only
    // with that name bound: else the file may be the new server's, bound and not yet listened on. The
    // test kills the server itself and leaves the other one in that state before it calls stop().
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    const harness::DisplayNamespacesEnd child = harness::inDisplayNamespaces([] {
        VirtualDisplay display;
        if (!display.name()) {
            std::fprintf(stderr, "did not start: %s\n", display.errorOutput().c_str());
            return 1;
        }
        const int number = std::stoi(display.name()->substr(1));
        if (kill(display.pid(), SIGKILL) != 0 || !harness::endsUnreaped(display.pid(), harness::PATIENCE)) {
            std::fprintf(stderr, "its server did not end\n");
            return 1;
        }
        int file = -1;
        if (!anotherServerIsStarting(number, &file) || file < 0) {
            std::fprintf(stderr, "no other server could take :%d: %s\n", number, std::strerror(errno));
            return 1;
        }
        display.stop();
        // Listening now, the other server takes connections through its file, unless it was removed.
        const int client = listen(file, 1) == 0 ? connectedWithoutBlocking(number) : -1;
        if (client < 0) {
            std::fprintf(stderr, "the server that took :%d takes no connection through its file: %s\n", number,
                         std::strerror(errno));
            return 1;
        }
        close(client);
        return 0;
    });
    if (child.unavailable) GTEST_SKIP() << *child.unavailable;
    EXPECT_EQ(harness::ProgramProcess::describe(child.status), "exit code 0") << child.output;
}
