#pragma once
// Draws textured quads of a DrawList into premultiplied ARGB pixels in memory: affine mapping,
// nearest or bilinear sampling, colour transform, blend. Stateless and thread-safe: the CPU
// compositor calls it from every worker at once, each on its own rows, and BitmapData uses it for
// draw(). Each span of a row is drawn by one fused pass (fetch, colour, blend) with a plain C++
// version, an SSE2, an AVX2 and an AVX-512 one chosen at run time; all give the same bytes.
#include <cstddef>
#include <cstdint>

#include "platform/render/BlendMode.hpp"
#include "platform/render/cpu/PixelMath.hpp"

namespace platform {

struct DrawQuad;

// Pixels borrowed for drawing: row-major, premultiplied, `stride` pixels from one row to the next.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A quad ready to draw into one target: made once per quad and frame, then drawn in any number of
// row ranges (bands) by any threads.
struct alignas(64) PreparedQuad {
    // What drawing a stepped quad reads comes first (HOT_BYTES), so a band's visit touches few cache
    // lines.
    // Frame pixels the quad may touch, clipped to the target: [x0, x1) × [y0, y1).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::uint32_t* texels = nullptr;
    int texStride = 0;
    // Texels that sampling may read (inclusive): the source rectangle within the texture.
    int texMinX = 0, texMinY = 0, texMaxX = -1, texMaxY = -1;
    // Texel steps from one pixel to the next along a row, 16.16 fixed point (wrapping).
    std::uint32_t du = 0, dv = 0;
    BlendMode blend = BlendMode::NORMAL;
    bool smooth = false;
    // Texel-aligned at unit scale, untinted, normal blend, from an opaque bitmap: every pixel drawn
    // becomes its texel, so rows are copied, and a band it covers needs no clearing first.
    bool opaqueCopy = false;
    // The row walk in 32.32 fixed point, when every value it takes over the quad's rows and columns
    // fits (`stepped`; otherwise each row's span is found from the doubles below). Row y's span is
    // [ceil(max(low)), ceil(min(high))) and its sampling starts at (u, v) + (first − x0)·(uCol, vCol);
    // each row adds the steps. The values are those of row y0; an edge a span does not depend on
    // (the source's sides parallel to the rows, which only cut rows off) is far outside the frame.
    bool stepped = false;
    std::int64_t low[2] = {}, high[2] = {}, edgeStep[2] = {};
    std::int64_t u = 0, v = 0, uRow = 0, vRow = 0, uCol = 0, vCol = 0;
    pixel::ColorOp color;
    static constexpr std::size_t HOT_BYTES = 192;

    // Source position in texels of a frame point (X, Y): U = ux·X + uy·Y + u0, V likewise.
    double ux = 0, uy = 0, u0 = 0;
    double vx = 0, vy = 0, v0 = 0;
    // 1 / ux and 1 / vx (0 when those are 0), for the per-row span.
    double uxInverse = 0, vxInverse = 0;
    // The source rectangle in texels; a pixel is drawn when its centre maps inside it.
    double srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
};

enum class Isa : std::uint8_t { SCALAR, SSE2, AVX2, AVX512 };

class QuadRasterizer {
public:
    // Largest texture side the rasteriser samples (its fixed-point texel positions are 16.16).
    static constexpr int MAX_TEXTURE_SIDE = 32767;

    // Prepares quad for a width × height target. False when it would draw nothing there: no or
    // empty texture, an empty or non-finite source rectangle, a singular or non-finite matrix,
    // non-finite colour values, or bounds outside the target. A texture larger than
    // MAX_TEXTURE_SIDE is refused with one trace line.
    static bool prepare(const DrawQuad& quad, int width, int height, PreparedQuad& out);
    // Draws the part of q in rows [rowBegin, rowEnd) and columns [colBegin, colEnd) of target.
    static void draw(const PreparedQuad& q, const PixelTarget& target, int rowBegin, int rowEnd, int colBegin,
                     int colEnd);
    // Whether an opaque-copy quad draws every pixel of rows [rowBegin, rowEnd) × columns [0, width).
    static bool covers(const PreparedQuad& q, int rowBegin, int rowEnd, int width);

    // Composites n premultiplied pixels of src onto dst with mode (the vector kernels where they exist).
    static void blendRow(BlendMode mode, const std::uint32_t* src, std::uint32_t* dst, int n);

    // The instruction set the inner loops use: the best this processor has unless forced (tests
    // and benchmarks compare them). Forcing one the processor lacks falls back to the best.
    static Isa isa();
    static Isa bestIsa();
    static void forceIsa(Isa isa);
    static const char* isaName(Isa isa);
};

}  // namespace platform
