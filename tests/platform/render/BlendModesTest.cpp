// Each blend mode's GPU factors against its CPU formula, with no GPU: what a GPU blends from the
// factors is computed here, exactly, and compared with the formula every CPU path follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/BlendModes.hpp"

using namespace platform;

namespace {

double unitChannel(std::uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; }

// A factor's value for one channel: s and d that channel of the premultiplied source and
// destination, sa and da their alphas, all in 0 … 1.
double factorValue(BlendFactor factor, double s, double d, double sa, double da) {
    switch (factor) {
        case BlendFactor::ZERO:
            return 0;
        case BlendFactor::ONE:
            return 1;
        case BlendFactor::SRC_COLOR:
            return s;
        case BlendFactor::ONE_MINUS_SRC_COLOR:
            return 1 - s;
        case BlendFactor::SRC_ALPHA:
            return sa;
        case BlendFactor::ONE_MINUS_SRC_ALPHA:
            return 1 - sa;
        case BlendFactor::DST_COLOR:
            return d;
        case BlendFactor::ONE_MINUS_DST_COLOR:
            return 1 - d;
        case BlendFactor::DST_ALPHA:
            return da;
        case BlendFactor::ONE_MINUS_DST_ALPHA:
            return 1 - da;
    }
    return 0;
}

// What a GPU writes for source s over destination d with row's factors: source·src +
// destination·dst per channel (the alpha factors for alpha), clamped, rounded to 8 bits.
std::uint32_t gpuBlend(const BlendModeInfo& row, std::uint32_t s, std::uint32_t d) {
    const double sa = unitChannel(s, 24), da = unitChannel(d, 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const bool alpha = shift == 24;
        const double sc = unitChannel(s, shift), dc = unitChannel(d, shift);
        const double v = sc * factorValue(alpha ? row.srcAlpha : row.srcColor, sc, dc, sa, da) +
                         dc * factorValue(alpha ? row.dstAlpha : row.dstColor, sc, dc, sa, da);
        out |= static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)) << shift;
    }
    return out;
}

int worstChannel(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// A frame is opaque, so the factors need to match the formula over opaque destinations only (a
// formula's (1 − da) terms are free there). The CPU formula rounds each of its products to 8 bits,
// up to three of them per channel: the two may differ by 2.
TEST(BlendModes, GpuFactorsGiveTheCpuFormulaOverOpaqueDestinations) {
    constexpr int TOLERANCE = 2;
    for (const BlendModeInfo& row : BLEND_MODES) {
        SCOPED_TRACE(row.name);
        int worst = 0;
        std::uint32_t worstSource = 0, worstDestination = 0;
        for (std::uint32_t sa = 0; sa < 256; sa += 5)
            for (std::uint32_t sc = 0; sc <= sa; sc += 3)
                for (std::uint32_t dc = 0; dc < 256; dc += 7) {
                    // The three colour channels take different values, so that a factor read from
                    // the wrong channel shows.
                    const std::uint32_t s = sa << 24 | sc << 16 | (sa - sc) << 8 | sc / 2;
                    const std::uint32_t d = 0xFF000000u | dc << 16 | (255 - dc) << 8 | dc / 3;
                    const int difference = worstChannel(gpuBlend(row, s, d), row.blend(s, d));
                    if (difference > worst) worst = difference, worstSource = s, worstDestination = d;
                }
        EXPECT_LE(worst, TOLERANCE) << std::hex << "source 0x" << worstSource << " over 0x" << worstDestination
                                    << ": the GPU gives 0x" << gpuBlend(row, worstSource, worstDestination)
                                    << ", the CPU formula 0x" << row.blend(worstSource, worstDestination);
    }
}

// The header comment of BlendModes.hpp, where a reader looks up what a mode does, has a formula line
// for every row ("// NORMAL   d = …"). Whether the line says what the row computes is for review.
TEST(BlendModes, TheHeaderCommentHasAFormulaLineForEveryMode) {
    const std::string path = TESSALINES_SOURCE_DIR "/platform/render/BlendModes.hpp";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> comment;
    for (std::string line; std::getline(in, line) && line.rfind("#include", 0) != 0;)
        if (line.rfind("// ", 0) == 0) comment.push_back(line.substr(3));
    for (const BlendModeInfo& row : BLEND_MODES) {
        std::string name = row.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        const bool found = std::any_of(comment.begin(), comment.end(), [&](const std::string& line) {
            return line.rfind(name + " ", 0) == 0 && line.find(" d = ") != std::string::npos;
        });
        EXPECT_TRUE(found) << path << ": its header comment has no line \"// " << name
                           << "  d = …\" for the blend mode " << row.name
                           << " (docs/ARCHITECTURE.md, \"A blend mode\", step 2)";
    }
}

}  // namespace
