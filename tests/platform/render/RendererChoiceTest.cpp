#include <gtest/gtest.h>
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
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using namespace platform;
using namespace std::chrono_literals;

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

// This process's children, live or ended and not yet reaped, from the kernel's lists of each
// thread's children.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;) found.push_back(child);
    }
    std::sort(found.begin(), found.end());
    return found;
}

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
        // The child's environment: this process's, with the drivers in the probe's variable, which
        // replaces one inherited rather than adding a second.
        {"its environment",
         shell("printf 'renderer: %s %s %s\\n' \"$TESSALINES_OPENGL_PROBE\" \"$PROBE_TEST_MARK\" "
               "\"$(env | grep -c '^TESSALINES_OPENGL_PROBE=')\""),
         "x11,wayland", harness::PATIENCE, false, Kind::Renderer, "x11,wayland inherited 1"},
    };
    setenv("PROBE_TEST_MARK", "inherited", 1);
    setenv("TESSALINES_OPENGL_PROBE", "stale", 1);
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
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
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
