// The built program on a desktop's session bus: what it asks of the user's screensaver. The test
// starts a bus of its own in a folder of its own, watches every message on it (dbus-monitor), and
// runs the program on its own Xvfb with that bus as the session's, asking OpenGL as a user's start
// does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/Commands.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::ProgramOptions;
using harness::ProgramProcess;
using harness::VirtualDisplay;

namespace {

// A program of the bus's package (the bus, its monitor, a sender), started as every program a test
// starts (harness::ProgramProcess: on its own, ending with the test program), with its standard
// output on a pipe that the test reads, and runtime as its XDG_RUNTIME_DIR: the bus makes its folder
// of services there, which must go with the test, not stay in the test program's session. It ends
// with the object, killed and reaped, on every way out of the test.
class BusTool {
public:
    BusTool(const std::string& name, std::vector<std::string> arguments, const std::filesystem::path& runtime) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // The bus complains on standard error about limits it may not raise here.
        const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ProgramOptions options;
        // A name found nowhere fails the start.
        options.executable = harness::findProgram(name).value_or(name);
        options.arguments = std::move(arguments);
        options.set = {{"XDG_RUNTIME_DIR", runtime.string()}};
        options.output = ProgramOptions::Output::Given;
        options.outputFd = fds[1];
        options.errorFd = devnull;
        _program.emplace(options);
        close(fds[1]);
        if (devnull >= 0) close(devnull);
        _output = fds[0];
    }
    ~BusTool() {
        if (_output >= 0) close(_output);
    }
    BusTool(const BusTool&) = delete;
    BusTool& operator=(const BusTool&) = delete;

    // Reads its standard output until it holds text, or the tool ends or the time runs out (false).
    bool readUntil(std::string_view text, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (_output >= 0 && _text.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{_output, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(_output, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            _text.append(buffer, static_cast<std::size_t>(got));
        }
        return _output >= 0;
    }
    // Waits at most limit for its end: its exit code, or -1.
    int exitCode(std::chrono::milliseconds limit) {
        const auto status = _program && _program->started() ? _program->waitFor(limit) : std::nullopt;
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    const std::string& text() const { return _text; }

private:
    std::optional<ProgramProcess> _program;
    int _output = -1;
    std::string _text;
};

// A method call as dbus-monitor prints it: its header line, then one indented line per argument.
struct BusCall {
    std::string sender;
    std::string interface;
    std::string member;
    std::vector<std::string> strings;  // its string arguments, in order
};

std::vector<BusCall> callsIn(const std::string& monitored) {
    static const std::regex header(R"re(^method call .* sender=(\S+) .* interface=([^;]*); member=(\S+))re");
    static const std::regex string(R"re(^\s+string "(.*)"$)re");
    std::vector<BusCall> calls;
    bool inCall = false;
    std::istringstream lines(monitored);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, header)) {
            calls.push_back({match[1], match[2], match[3], {}});
            inCall = true;
        } else if (!line.empty() && line[0] != ' ') {
            inCall = false;
        } else if (inCall && std::regex_match(line, match, string)) {
            calls.back().strings.push_back(match[1]);
        }
    }
    return calls;
}

TEST(ProgramSessionBus, OnlyTheGameAsksTheScreensaverToStayOffAndUnderItsName) {
    const std::filesystem::path exe = TESSALINES_EXECUTABLE;
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built";
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (!harness::findProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    if (!harness::findProgram("dbus-monitor") || !harness::findProgram("dbus-send"))
        GTEST_SKIP() << "dbus-monitor and dbus-send are not installed (package dbus-bin)";
    // Declared first, so removed last: the tools' runtime folder. Its path is longer than a socket's
    // may be (108 bytes), as any folder is under a long TMPDIR: the bus's socket must not depend on
    // it. It is an abstract one, whose name is in no folder; the bus lets in only this user's
    // clients, as a session bus does (its EXTERNAL authentication).
    harness::ScopedDirectory folder;
    const std::filesystem::path runtime = folder.path() / ("runtime " + std::string(120, '-'));
    std::filesystem::create_directory(runtime);
    VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    const std::string address =
        "unix:abstract=/tessalines/test-bus-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device()());
    BusTool daemon("dbus-daemon", {"--session", "--nofork", "--print-address", "--address=" + address}, runtime);
    ASSERT_TRUE(daemon.readUntil("\n", harness::PATIENCE)) << "the bus did not start";
    // The address the bus gives, with its identity.
    const std::string bus = daemon.text().substr(0, daemon.text().find('\n'));
    BusTool monitor("dbus-monitor", {"--address", bus, "--monitor"}, runtime);
    // Its own name, which it gives up as it becomes a monitor: from then on it sees every message.
    ASSERT_TRUE(monitor.readUntil("member=NameLost", harness::PATIENCE)) << "the monitor did not start";

    ProgramOptions options;
    options.executable = exe;
    // A user's start: the X11 driver, and OpenGL asked, since no renderer is named.
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "TESSALINES_RENDERER"};
    options.set = {{"DISPLAY", *display.name()}, {"DBUS_SESSION_BUS_ADDRESS", bus}};
    options.signalReady = true;
    ProgramProcess program(options);
    ASSERT_TRUE(program.started());
    // By its first frame, the probe has answered and the game's video has started.
    ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
    const std::string errors = program.errorOutput();
    // The probe made its window (and so started SDL's video), whatever OpenGL it found.
    ASSERT_TRUE((errors.find("OpenGL (") != std::string::npos || errors.find("OpenGL on ") != std::string::npos) &&
                errors.find("(no video") == std::string::npos)
        << "OpenGL was not asked through a window: " << errors;
    // The bus hands the monitor its messages in order: once it shows this one, it has shown every
    // message of the start.
    BusTool marker("dbus-send", {"--bus=" + bus, "--type=signal", "/tessalines/Test", "tessalines.Test.Marker"},
                   runtime);
    ASSERT_EQ(marker.exitCode(harness::PATIENCE), 0) << "the marker could not be sent";
    ASSERT_TRUE(monitor.readUntil("member=Marker", harness::PATIENCE)) << monitor.text();

    std::vector<std::string> inhibits;
    std::set<std::string> askers;
    std::string screensaverCalls;
    for (const auto& call : callsIn(monitor.text())) {
        if (!call.interface.ends_with(".ScreenSaver")) continue;
        askers.insert(call.sender);
        if (call.member == "Inhibit") inhibits.push_back(call.strings.empty() ? "" : call.strings.front());
        screensaverCalls += "\n  " + call.sender + " " + call.interface + "." + call.member;
        for (const auto& argument : call.strings) screensaverCalls += " \"" + argument + "\"";
    }
    SCOPED_TRACE("the screensaver was asked:" + screensaverCalls);
    // SDL's default for a game: the screensaver stays off while it plays, asked once, by the game.
    EXPECT_EQ(inhibits, std::vector<std::string>{"Tessalines"});
    EXPECT_EQ(askers.size(), 1u) << "the OpenGL question is a process of its own, which must ask nothing";

    program.signal(SIGTERM);
    EXPECT_TRUE(program.waitFor(harness::PATIENCE)) << "did not quit";
}

}  // namespace
