#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/render/RendererChoice.hpp"

using namespace platform;

struct ChoiceCase {
    const char* env;
    bool headless;
    std::optional<std::string> gl;
    RendererKind expected;
};

TEST(RendererChoice, SoftwareOrMissingOpenGlAndHeadlessRunsGetTheCpuCompositor) {
    const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)", gpu = "AMD Radeon RX 6600 (radeonsi, navi23)";
    const ChoiceCase cases[] = {
        {nullptr, false, llvmpipe, RendererKind::CPU},
        {nullptr, false, "softpipe", RendererKind::CPU},
        {nullptr, false, "Mesa X11 (Software Rasterizer)", RendererKind::CPU},
        {nullptr, false, std::nullopt, RendererKind::CPU},
        {nullptr, false, gpu, RendererKind::GPU},
        {"", false, gpu, RendererKind::GPU},
        {nullptr, true, gpu, RendererKind::CPU},
        {"cpu", false, gpu, RendererKind::CPU},
        {"gpu", false, llvmpipe, RendererKind::GPU},
        {"gpu", false, std::nullopt, RendererKind::GPU},
        {"gpu", true, gpu, RendererKind::CPU},  // no window to draw in through SDL's renderer
        {"fast", false, llvmpipe, RendererKind::CPU},
        {"fast", false, gpu, RendererKind::GPU},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto choice = chooseRenderer(c.env, c.headless, [&] {
            ++asked;
            return c.gl;
        });
        const std::string name = std::string(c.env ? c.env : "(unset)") + " " + (c.headless ? "headless" : "windowed") +
                                 " " + c.gl.value_or("(no OpenGL)") + ": " + choice.reason;
        EXPECT_EQ(choice.kind, c.expected) << name;
        // OpenGL is asked only when nothing else decides: the question costs a process.
        const bool decided =
            c.headless || (c.env && (std::string_view(c.env) == "cpu" || std::string_view(c.env) == "gpu"));
        EXPECT_EQ(asked, decided ? 0 : 1) << name;
        EXPECT_EQ(choice.hardwareOpenGl, asked == 1 && c.gl && !isSoftwareOpenGl(*c.gl)) << name;
    }
    EXPECT_NE(chooseRenderer("fast", false, [&] { return std::optional(gpu); })
                  .reason.find("unknown TESSALINES_RENDERER \"fast\""),
              std::string::npos);
}

// Every kind is chosen by its name in TESSALINES_RENDERER without asking OpenGL, windowed; headless,
// only the compositor can draw. The message for an unknown value lists every name.
TEST(RendererChoice, EveryKindIsChosenByItsName) {
    const std::string unknown = chooseRenderer("fast", false, [] { return std::nullopt; }).reason;
    for (const RendererKindInfo& row : RENDERER_KINDS) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        auto ask = [&] {
            ++asked;
            return std::optional<std::string>("llvmpipe (LLVM 15.0.6, 256 bits)");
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
