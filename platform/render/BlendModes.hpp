#pragma once
// Every blend mode in one row: its name, how the CPU combines two premultiplied pixels, and the
// factors a GPU renderer blends premultiplied colour with. Colours are premultiplied when combined:
// NORMAL   d = s + d·(1 − sa)
// ADD      d = min(1, s + d)
// MULTIPLY d = s·d + s·(1 − da) + d·(1 − sa)
// SCREEN   d = s + d − s·d
// Adding a mode: docs/ARCHITECTURE.md, "A blend mode" (a row here is its second step).
#include <array>
#include <cassert>
#include <cstdint>

#include "platform/render/BlendMode.hpp"
#include "platform/render/cpu/PixelMath.hpp"

namespace platform {

// A GPU's blend factors, named as every renderer API names them; the SDL back end maps them.
enum class BlendFactor : std::uint8_t {
    ZERO,
    ONE,
    SRC_COLOR,
    ONE_MINUS_SRC_COLOR,
    SRC_ALPHA,
    ONE_MINUS_SRC_ALPHA,
    DST_COLOR,
    ONE_MINUS_DST_COLOR,
    DST_ALPHA,
    ONE_MINUS_DST_ALPHA,
};

// Each mode's formula for one channel, before clamping to 255: source and destination channel,
// source and destination alpha, all premultiplied 0..255.
namespace blendformula {
constexpr std::uint32_t normal(std::uint32_t sc, std::uint32_t dc, std::uint32_t sa, std::uint32_t) {
    return sc + pixel::div255(dc * (255 - sa));
}
constexpr std::uint32_t add(std::uint32_t sc, std::uint32_t dc, std::uint32_t, std::uint32_t) { return sc + dc; }
constexpr std::uint32_t multiply(std::uint32_t sc, std::uint32_t dc, std::uint32_t sa, std::uint32_t da) {
    return pixel::div255(sc * dc) + pixel::div255(sc * (255 - da)) + pixel::div255(dc * (255 - sa));
}
constexpr std::uint32_t screen(std::uint32_t sc, std::uint32_t dc, std::uint32_t, std::uint32_t) {
    return sc + dc - pixel::div255(sc * dc);
}

// A channel formula applied to the four channels of two premultiplied pixels: one call per pixel
// through the table, the channels inlined.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>
constexpr std::uint32_t eachChannel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t sa = pixel::channel(s, 24), da = pixel::channel(d, 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t v = F(pixel::channel(s, shift), pixel::channel(d, shift), sa, da);
        out |= (v < 255 ? v : 255) << shift;
    }
    return out;
}
}  // namespace blendformula

struct BlendModeInfo {
    BlendMode mode;
    const char* name;
    // Premultiplied source s composited onto premultiplied destination d.
    std::uint32_t (*blend)(std::uint32_t s, std::uint32_t d);
    // result = source·srcColor + destination·dstColor (alpha likewise), both added. A frame is
    // opaque, so a mode whose CPU formula has a term in (1 − da) may leave it out here; over opaque
    // destinations the factors must give the CPU formula's picture (BlendModesTest computes both).
    BlendFactor srcColor, dstColor, srcAlpha, dstAlpha;
};

inline constexpr auto BLEND_MODES = std::to_array<BlendModeInfo>({
    {BlendMode::NORMAL, "normal", blendformula::eachChannel<blendformula::normal>, BlendFactor::ONE,
     BlendFactor::ONE_MINUS_SRC_ALPHA, BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_ALPHA},
    {BlendMode::ADD, "add", blendformula::eachChannel<blendformula::add>, BlendFactor::ONE, BlendFactor::ONE,
     BlendFactor::ONE, BlendFactor::ONE},
    {BlendMode::MULTIPLY, "multiply", blendformula::eachChannel<blendformula::multiply>, BlendFactor::DST_COLOR,
     BlendFactor::ONE_MINUS_SRC_ALPHA, BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_ALPHA},
    {BlendMode::SCREEN, "screen", blendformula::eachChannel<blendformula::screen>, BlendFactor::ONE,
     BlendFactor::ONE_MINUS_SRC_COLOR, BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_ALPHA},
});

static_assert(BLEND_MODES.size() == BLEND_MODE_COUNT, "every blend mode needs its row in BLEND_MODES");
static_assert(
    [] {
        for (std::size_t i = 0; i < BLEND_MODES.size(); ++i)
            if (static_cast<std::size_t>(BLEND_MODES[i].mode) != i) return false;
        return true;
    }(),
    "BLEND_MODES rows are in the enum's order");

// The vector kernels skip blocks of clear source pixels (all zero) without reading the destination:
// every mode must leave every premultiplied destination as it is under a clear source.
static_assert(
    [] {
        for (const BlendModeInfo& row : BLEND_MODES)
            for (std::uint32_t da = 0; da < 256; ++da)
                for (std::uint32_t dc : {0u, 1u, da / 3, da / 2, da - 1, da}) {
                    if (dc > da) continue;
                    const std::uint32_t d = da << 24 | dc << 16 | (da - dc) << 8 | dc * 2 / 3;
                    if (row.blend(0, d) != d) return false;
                }
        return true;
    }(),
    "every blend mode leaves the destination as it is under a clear source");

constexpr const BlendModeInfo& blendModeInfo(BlendMode mode) {
    const auto i = static_cast<std::size_t>(mode);
    assert(i < BLEND_MODES.size());
    return BLEND_MODES[i];
}

namespace pixel {

// Composites premultiplied s onto premultiplied d with mode's formula. The reference the vector
// kernels are compared against.
constexpr std::uint32_t blend(std::uint32_t s, std::uint32_t d, BlendMode mode) {
    return blendModeInfo(mode).blend(s, d);
}

}  // namespace pixel

}  // namespace platform
