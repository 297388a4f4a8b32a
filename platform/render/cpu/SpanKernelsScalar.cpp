// The plain C++ kernels: the reference every vector kernel reproduces bit for bit.
#include "platform/render/BlendModes.hpp"
#include "platform/render/cpu/PixelMath.hpp"
#include "platform/render/cpu/SpanKernels.hpp"

namespace platform::raster {

namespace {

// Bilinear weights are 8-bit (0..256); the two passes truncate, which keeps every colour channel at
// or below its alpha.
constexpr std::uint32_t lerpPixel(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    std::uint32_t out = 0;
    // Each 8-bit channel is blended as (p(256 − w) + qw) >> 8, which is at most 255, so it never
    // carries into the next channel.
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((pixel::channel(p, shift) * (256 - w) + pixel::channel(q, shift) * w) >> 8) << shift;
    return out;
}

// u and v already moved by HALF_TEXEL.
inline std::uint32_t bilinearTexel(const Span& s, std::uint32_t u, std::uint32_t v) {
    const int x = fixedFloor(u), y = fixedFloor(v);
    // The weights are the fraction's top byte, 0..255; for example, u = 0x38000 gives fx = 0x380 &
    // 0xFF = 0x80.
    const std::uint32_t fx = (u >> 8) & 0xFF, fy = (v >> 8) & 0xFF;
    // Past an edge, both columns clamp to it, and lerping a texel with itself returns it
    // unchanged; rows are clamped the same way.
    const int xa = clampInt(x, s.minX, s.maxX), xb = clampInt(x + 1, s.minX, s.maxX);
    const std::uint32_t* rowA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
    const std::uint32_t* rowB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
    return lerpPixel(lerpPixel(rowA[xa], rowA[xb], fx), lerpPixel(rowB[xa], rowB[xb], fx), fy);
}

template <Sample S, bool M, Op O>
struct ScalarSpan {
    static void run(const Span& s, std::uint32_t* dst, int n, std::uint32_t u, std::uint32_t v) {
        const std::uint32_t* straight = nullptr;
        if constexpr (S == Sample::STRAIGHT)
            straight = s.texels + static_cast<std::size_t>(fixedFloor(v)) * s.stride + fixedFloor(u);
        if constexpr (S == Sample::BILINEAR) u -= HALF_TEXEL, v -= HALF_TEXEL;
        // u and v advance even for STRAIGHT, which no longer reads them.
        for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
            std::uint32_t p;
            if constexpr (S == Sample::STRAIGHT)
                p = straight[i];
            else if constexpr (S == Sample::NEAREST)
                p = nearestTexel(s, u, v);
            else
                p = bilinearTexel(s, u, v);
            if constexpr (M) p = pixel::modulate(p, s.factor);
            // COPY overwrites the frame; every other op reads the frame and blends through
            // modeOf(O).
            if constexpr (O == Op::COPY)
                dst[i] = p;
            else
                dst[i] = pixel::blend(p, dst[i], modeOf(O));
        }
    }
};

}  // namespace

// Holds this file's kernels as a compile-time table for Isa::SCALAR.
constexpr SpanTable SCALAR_SPANS = makeTable<ScalarSpan>(Isa::SCALAR);

}  // namespace platform::raster
