#include <gtest/gtest.h>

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
