#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/RendererChoice.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using namespace platform;
using namespace std::chrono_literals;

extern char** environ;

namespace platform {
// For the expectations' messages.
void PrintTo(OpenGlAnswer::Kind kind, std::ostream* out) {
    *out << (kind == OpenGlAnswer::Kind::Renderer   ? "Renderer"
             : kind == OpenGlAnswer::Kind::NoOpenGl ? "NoOpenGl"
                                                    : "Unanswered");
}
}  // namespace platform

namespace {

using Kind = OpenGlAnswer::Kind;

struct ChoiceCase {
    const char* env;
    bool headless;
    OpenGlAnswer gl;
    RendererKind expected;
    // A part of the reason line, when the case is about what it says.
    const char* says = "";
};

TEST(RendererChoice, OnlyAHardwareOpenGlOrTheEnvironmentGivesSdlsRenderer) {
    const OpenGlAnswer llvmpipe{Kind::Renderer, "llvmpipe (LLVM 15.0.6, 256 bits)"},
        gpu{Kind::Renderer, "AMD Radeon RX 6600 (radeonsi, navi23)"},
        none{Kind::NoOpenGl, "no OpenGL context: GLX is not supported"},
        late{Kind::Unanswered, "its probe gave no answer within 30 s"};
    const ChoiceCase cases[] = {
        {nullptr, false, llvmpipe, RendererKind::CPU, "software OpenGL (llvmpipe"},
        {nullptr, false, {Kind::Renderer, "softpipe"}, RendererKind::CPU},
        {nullptr, false, {Kind::Renderer, "Mesa X11 (Software Rasterizer)"}, RendererKind::CPU},
        {nullptr, false, none, RendererKind::CPU, "no OpenGL (no OpenGL context: GLX is not supported)"},
        // A question that failed is no proof of a missing GPU: the line says what happened, and the
        // choice stays the one that works everywhere.
        {nullptr, false, late, RendererKind::CPU, "OpenGL unknown: its probe gave no answer within 30 s"},
        {nullptr, false, gpu, RendererKind::GPU, "OpenGL on AMD Radeon"},
        {"", false, gpu, RendererKind::GPU},
        {nullptr, true, gpu, RendererKind::CPU, "headless"},
        {"cpu", false, gpu, RendererKind::CPU},
        {"gpu", false, llvmpipe, RendererKind::GPU},
        {"gpu", false, late, RendererKind::GPU},
        {"gpu", true, gpu, RendererKind::CPU},  // no window to draw in through SDL's renderer
        {"fast", false, llvmpipe, RendererKind::CPU, "unknown TESSALINES_RENDERER \"fast\""},
        {"fast", false, gpu, RendererKind::GPU},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto choice = chooseRenderer(c.env, c.headless, [&] {
            ++asked;
            return c.gl;
        });
        const std::string name = std::string(c.env ? c.env : "(unset)") + " " + (c.headless ? "headless" : "windowed") +
                                 " " + c.gl.detail + ": " + choice.reason;
        EXPECT_EQ(choice.kind, c.expected) << name;
        EXPECT_NE(choice.reason.find(c.says), std::string::npos) << name;
        // OpenGL is asked only when nothing else decides: the question costs a process.
        const bool decided =
            c.headless || (c.env && (std::string_view(c.env) == "cpu" || std::string_view(c.env) == "gpu"));
        EXPECT_EQ(asked, decided ? 0 : 1) << name;
        EXPECT_EQ(choice.hardwareOpenGl, asked == 1 && c.gl.kind == Kind::Renderer && !isSoftwareOpenGl(c.gl.detail))
            << name;
    }
}

// The rule of the automatic choice (windowed, TESSALINES_RENDERER unset) for each kind: the answers
// of OpenGL on which chooseRenderer picks it; none for a kind chosen by its name alone. A new kind
// stops the build here until its rule is stated, and the test below then holds chooseRenderer to it.
std::vector<OpenGlAnswer> automaticallyChosenOn(RendererKind kind) {
    switch (kind) {
        case RendererKind::CPU:
            return {{Kind::Unanswered, "its probe gave no answer within 30 s"},
                    {Kind::NoOpenGl, "no OpenGL context: GLX is not supported"},
                    {Kind::Renderer, "llvmpipe (LLVM 15.0.6, 256 bits)"}};
        case RendererKind::GPU:
            return {{Kind::Renderer, "AMD Radeon RX 6600 (radeonsi, navi23)"}};
        case RendererKind::COUNT:  // not a kind
            break;
    }
    return {};
}

TEST(RendererChoice, TheAutomaticChoiceFollowsEachKindsRule) {
    for (const RendererKindInfo& row : RENDERER_KINDS)
        for (const OpenGlAnswer& answer : automaticallyChosenOn(row.kind)) {
            const RendererChoice choice = chooseRenderer(nullptr, false, [&] { return answer; });
            EXPECT_EQ(choice.kind, row.kind)
                << "OpenGL answering \"" << answer.detail << "\" gives " << rendererKindInfo(choice.kind).name << " ("
                << choice.reason << "), not " << row.name << ": the rule for " << row.name
                << " in chooseRenderer (platform/render/RendererChoice.cpp) is missing or another kind's catches it";
        }
}

// This process's children, live or ended and not yet reaped.
std::vector<pid_t> children() { return harness::childrenOf(getpid()); }

struct ProbeCase {
    const char* name;
    // The answering program and its arguments; none: the probe's own (this program, started again).
    std::vector<std::string> command;
    const char* videoDrivers;
    std::chrono::milliseconds limit;
    bool abandon;
    Kind kind;
    // A part of the answer's detail.
    const char* detail;
};

// The question put to a child process, as the program puts it, with fake answering programs in the
// probe's place for the ways a question goes wrong. Whatever happens, the answer says what it was
// and the child is gone and reaped on return.
TEST(RendererChoice, TheOpenGlProbeNamesWhatItGotAndLeavesNoChild) {
    auto shell = [](const char* script) { return std::vector<std::string>{"/bin/sh", "-c", script}; };
    std::vector<ProbeCase> cases = {
        // The probe itself: SDL's dummy driver has no OpenGL, which is an answer.
        {"no OpenGL", {}, "dummy", harness::PATIENCE, false, Kind::NoOpenGl, "no OpenGL window"},
        {"the limit runs out", {}, "dummy", 1ms, false, Kind::Unanswered, "its probe gave no answer within 1 ms"},
        {"never answers", shell("exec sleep 1000"), "", 200ms, false, Kind::Unanswered,
         "its probe gave no answer within 200 ms"},
        {"abandoned", shell("exec sleep 1000"), "", harness::PATIENCE, true, Kind::Unanswered,
         "asking was abandoned as the program quits"},
        {"crashes", shell("kill -SEGV $$"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe ended without an answer (killed by signal 11"},
        {"ends silently", shell("exit 3"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe ended without an answer (exit code 3)"},
        {"ends mid-answer", shell("printf 'renderer: llvm'"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe ended without a whole answer (exit code 0)"},
        {"empty answer", shell("echo"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe gave an empty answer"},
        {"empty renderer", shell("echo 'renderer: '"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe gave an empty renderer name"},
        {"not understood", shell("echo 'OpenGL 4.5'"), "", harness::PATIENCE, false, Kind::Unanswered,
         "its probe's answer was not understood: \"OpenGL 4.5\""},
        {"cannot start",
         {"/nonexistent/tessalines-probe"},
         "",
         harness::PATIENCE,
         false,
         Kind::Unanswered,
         "cannot start its probe: No such file or directory"},
        // The child's environment: this process's, with the drivers in the probe's variable and this
        // process's pid beside it, which replace any inherited rather than adding a second.
        {"its environment",
         shell("printf 'renderer: %s %s %s %s\\n' \"$TESSALINES_OPENGL_PROBE\" \"$PROBE_TEST_MARK\" "
               "\"$(env | grep -c '^TESSALINES_OPENGL_PROBE')\" "
               "\"$(test \"$TESSALINES_OPENGL_PROBE_PARENT\" = \"$PPID\" && echo parent)\""),
         "x11,wayland", harness::PATIENCE, false, Kind::Renderer, "x11,wayland inherited 2 parent"},
    };
    setenv("PROBE_TEST_MARK", "inherited", 1);
    setenv("TESSALINES_OPENGL_PROBE", "stale", 1);
    setenv("TESSALINES_OPENGL_PROBE_PARENT", "1", 1);
    auto run = [&](const ProbeCase& c) {
        SCOPED_TRACE(c.name);
        const std::vector<pid_t> before = children();
        const auto abandon = [&] { return c.abandon; };
        const OpenGlAnswer answer =
            c.command.empty() ? probeOpenGlRenderer(c.videoDrivers, c.limit, abandon)
                              : probeOpenGlRendererWith(c.command[0], c.command, c.videoDrivers, c.limit, abandon);
        EXPECT_EQ(answer.kind, c.kind) << answer.detail;
        EXPECT_NE(answer.detail.find(c.detail), std::string::npos) << answer.detail;
        EXPECT_EQ(children(), before) << "a child of the probe is left, running or unreaped";
    };
    for (const auto& c : cases) run(c);
}

// Mesa's software OpenGL (llvmpipe) answers the probe on an X display: what every machine without a
// GPU says, so the program draws with the compositor there.
TEST(RendererChoice, TheOpenGlProbeReadsTheRendererOnADisplay) {
    if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    harness::VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
    setenv("DISPLAY", display.name()->c_str(), 1);
    unsetenv("TESSALINES_OPENGL_PROBE");
    const std::vector<pid_t> before = children();
    // The drivers given win over the environment's (ctest names the dummy one): the child asks
    // through the driver the window will be opened with.
    const OpenGlAnswer answer = probeOpenGlRenderer("x11", harness::PATIENCE, [] { return false; });
    EXPECT_EQ(answer.kind, Kind::Renderer) << answer.detail;
    EXPECT_TRUE(isSoftwareOpenGl(answer.detail)) << answer.detail;
    EXPECT_EQ(children(), before) << "a child of the probe is left, running or unreaped";
    const auto choice = chooseRenderer(nullptr, false, [&] { return answer; });
    EXPECT_EQ(choice.kind, RendererKind::CPU) << choice.reason;
    EXPECT_NE(choice.reason.find("software OpenGL ("), std::string::npos) << choice.reason;
}

// An X display that takes connections and never answers, as a driver that hangs: SDL's X11 driver
// waits on it forever. Reached over TCP on the loopback (display N listens on port 6000 + N), on a
// port the kernel picks, so no other test's display is in the way.
class SilentDisplay {
public:
    SilentDisplay() {
        _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_socket < 0 || bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(_socket, 4) != 0 || getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        const int port = ntohs(address.sin_port);
        if (port > X_PORT) _name = "127.0.0.1:" + std::to_string(port - X_PORT);
    }
    ~SilentDisplay() {
        if (_socket >= 0) close(_socket);
        if (_client >= 0) close(_client);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    // The display's name for DISPLAY; empty when no socket could be had.
    const std::string& name() const { return _name; }
    // The listening socket: readable once a client has connected.
    int socket() const { return _socket; }
    // Takes the next client that connects within limit (and never answers it); false when none did.
    bool accept(std::chrono::milliseconds limit) {
        pollfd p{_socket, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
        _client = ::accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC);
        return _client >= 0;
    }

private:
    static constexpr int X_PORT = 6000;
    int _socket = -1;
    int _client = -1;
    std::string _name;
};

// The program killed outright while its probe waits on a driver that never answers: the probe goes
// with it, at once, rather than living on, adopted, for as long as the driver hangs. This process
// adopts the orphans meanwhile, so a probe left behind is seen, and ended.
TEST(RendererChoice, TheOpenGlProbeEndsWithTheProgramKilledWhileItAsks) {
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no loopback socket";
    harness::AdoptOrphans adopt;
    std::fflush(nullptr);
    const pid_t program = harness::forkOnItsOwn();
    ASSERT_GE(program, 0);
    if (program == 0) {
        setenv("DISPLAY", display.name().c_str(), 1);
        // Killed by the test long before; this only ends a test that failed before it could.
        alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
        probeOpenGlRenderer("x11", harness::PATIENCE, [] { return false; });
        _exit(0);
    }
    // Once the driver has connected, the probe is well past its start.
    const bool asked = display.accept(harness::PATIENCE);
    const std::vector<pid_t> probes = harness::childrenOf(program);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ASSERT_TRUE(asked) << "the probe never reached the display";
    ASSERT_EQ(probes.size(), 1U);
    const bool ended = harness::endsWithin(probes[0], harness::PATIENCE);
    EXPECT_TRUE(ended) << "the probe outlived the program that started it";
    if (!ended) harness::endAll(probes);
}

// A probe whose program ended before the probe could ask the kernel to follow it (it names a parent
// it does not have) asks nothing and ends at once.
TEST(RendererChoice, TheOpenGlProbeOfAProgramAlreadyGoneAsksNothing) {
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no loopback socket";
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    std::vector<std::string> settings = {"TESSALINES_OPENGL_PROBE=x11", "DISPLAY=" + display.name(),
                                         // Any process but this one, which is the probe's parent.
                                         "TESSALINES_OPENGL_PROBE_PARENT=" + std::to_string(getppid())};
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view setting(*variable);
        if (!setting.starts_with("DISPLAY=") && !setting.starts_with("TESSALINES_OPENGL_PROBE"))
            settings.emplace_back(setting);
    }
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::string name = "tessalines-opengl-probe";
    char* argv[] = {name.data(), nullptr};
    const pid_t probe = harness::forkOnItsOwn();
    if (probe == 0) {
        execve(self.c_str(), argv, envp.data());
        _exit(127);
    }
    ASSERT_GT(probe, 0);
    // Whichever comes first: the probe's end, or its connection to the display.
    const int end = static_cast<int>(syscall(SYS_pidfd_open, probe, 0));
    if (end < 0) harness::endAll({probe});
    ASSERT_GE(end, 0) << "cannot watch the probe";
    pollfd watched[2] = {{end, POLLIN, 0}, {display.socket(), POLLIN, 0}};
    poll(watched, 2, static_cast<int>(std::chrono::milliseconds(harness::PATIENCE).count()));
    close(end);
    const bool asked = watched[1].revents != 0;
    const bool ended = (watched[0].revents & POLLIN) != 0;
    int status = -1;
    if (ended)
        waitpid(probe, &status, 0);
    else
        harness::endAll({probe});
    EXPECT_FALSE(asked) << "the probe asked the display";
    if (!asked) {
        EXPECT_TRUE(ended) << "the probe neither asked nor ended";
    }
    if (ended) {
        EXPECT_TRUE(WIFEXITED(status)) << harness::ProgramProcess::describe(status);
    }
}

}  // namespace

// Every kind is chosen by its name in TESSALINES_RENDERER without asking OpenGL, windowed; headless,
// only the compositor can draw. The message for an unknown value lists every name.
TEST(RendererChoice, EveryKindIsChosenByItsName) {
    const std::string unknown = chooseRenderer("fast", false, [] { return OpenGlAnswer{Kind::Unanswered, ""}; }).reason;
    for (const RendererKindInfo& row : RENDERER_KINDS) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        auto ask = [&] {
            ++asked;
            return OpenGlAnswer{Kind::Renderer, "llvmpipe (LLVM 15.0.6, 256 bits)"};
        };
        const RendererChoice windowed = chooseRenderer(row.name, false, ask);
        EXPECT_EQ(windowed.kind, row.kind);
        EXPECT_EQ(windowed.reason, std::string("TESSALINES_RENDERER=") + row.name);
        EXPECT_EQ(chooseRenderer(row.name, true, ask).kind, RendererKind::CPU);
        EXPECT_EQ(asked, 0);
        EXPECT_NE(unknown.find(row.name), std::string::npos) << unknown;
        EXPECT_NE(std::string(row.description), "");
    }
}

// The README's row for TESSALINES_RENDERER names every value the program takes.
TEST(RendererChoice, TheReadmeNamesEveryKind) {
    std::ifstream readme(TESSALINES_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "cannot read " TESSALINES_SOURCE_DIR "/README.md";
    std::string line, row;
    while (std::getline(readme, line))
        if (line.rfind("| `TESSALINES_RENDERER", 0) == 0) row = line;
    ASSERT_NE(row, "") << "README.md has no row for TESSALINES_RENDERER";
    for (const RendererKindInfo& kind : RENDERER_KINDS) {
        const std::string name = kind.name;
        EXPECT_TRUE(row.find("=" + name + "`") != std::string::npos || row.find("`" + name + "`") != std::string::npos)
            << "the README's TESSALINES_RENDERER row does not name \"" << name << "\": " << row;
    }
}
