// Quad preparation (bounds, inverse matrix, colour transform, the row walk's fixed-point steps) and
// the drawing of a prepared quad's rows: each row's span is found here and drawn by a kernel of the
// instruction set chosen at run time (SpanKernels.hpp).
#include "platform/render/cpu/QuadRasterizer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "platform/core/Int.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/SpanKernels.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

using namespace raster;

namespace {

// The GENERAL colour transform is applied between the fetch and the blend, a chunk at a time
// through a stack buffer; every other span is drawn in one fused pass.
constexpr int CHUNK = 256;

void colorScalar(const pixel::ColorOp& op, std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = pixel::applyColor(px[i], op);
}

// Smallest integer not below v, for v well inside the Int range.
inline int ceilToInt(double v) {
    const int i = toInt(v);
    return i + (i < v);
}

// Narrows [first, last) to the pixel indices i whose centres c = i + 0.5 satisfy lo ≤ a + b·c < hi,
// with inv = 1 / b. Divisions and library calls are kept out: quads whose rows cannot be stepped in
// fixed point run this for every row.
void narrow(double a, double b, double inv, double lo, double hi, int& first, int& last) {
    if (first >= last) return;
    if (b == 0) {
        if (!(a >= lo && a < hi)) last = first;
        return;
    }
    // Centre c in [t0, t1) means i in [ceil(t0 − 0.5), ceil(t1 − 0.5)).
    double t0 = (lo - a) * inv - 0.5, t1 = (hi - a) * inv - 0.5;
    if (b < 0) std::swap(t0, t1);
    if (!(t0 < last) || !(t1 > first)) {
        last = first;
        return;
    }
    if (t0 > first) first = ceilToInt(t0);
    if (t1 < last) last = ceilToInt(t1);
}

// The opaque-copy path: texel (x + ox, y + oy) lands on pixel (x, y), clamped to the readable
// texels at the edges as sampling is. An opaque bitmap's alpha is 255 by contract; it is set
// again here so that a stray write cannot make the frame translucent.
void copyRows(const PreparedQuad& q, const PixelTarget& target, int yFrom, int yTo, int xFrom, int xTo) {
    // Whole texels, in 64 bits: a source rectangle far from the texture clamps to its edge texels.
    const auto ox = static_cast<std::int64_t>(std::clamp(q.u0, -4e9, 4e9));
    const auto oy = static_cast<std::int64_t>(std::clamp(q.v0, -4e9, 4e9));
    for (int y = yFrom; y < yTo; ++y) {
        int first = xFrom, last = xTo;
        narrow(q.u0 + q.uy * (y + 0.5), q.ux, q.uxInverse, q.srcLeft, q.srcRight, first, last);
        const double v = q.v0 + q.vy * (y + 0.5);
        if (first >= last || !(v >= q.srcTop && v < q.srcBottom)) continue;
        const auto ty = std::clamp<std::int64_t>(y + oy, q.texMinY, q.texMaxY);
        const std::uint32_t* src = q.texels + static_cast<std::size_t>(ty) * q.texStride;
        std::uint32_t* dst = target.pixels + static_cast<std::size_t>(y) * target.stride;
        const auto inFrom = static_cast<int>(std::clamp<std::int64_t>(q.texMinX - ox, first, last));
        const auto inTo = static_cast<int>(std::clamp<std::int64_t>(q.texMaxX + 1 - ox, inFrom, last));
        std::fill(dst + first, dst + inFrom, src[q.texMinX] | 0xFF000000u);
        for (int x = inFrom; x < inTo; ++x) dst[x] = src[x + ox] | 0xFF000000u;
        std::fill(dst + inTo, dst + last, src[q.texMaxX] | 0xFF000000u);
    }
}

std::uint32_t toFixed(double v) {
    // Values far outside the texture only occur on lanes that clamping (or the span) discards.
    return static_cast<std::uint32_t>(toInt(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0)));
}

// The row walk's fixed point: 32.32 in 64 bits. Every value it holds stays below 2^30 in size, so
// a row's sums and a span's start (a step times a column count within the quad) cannot overflow.
constexpr double FIXED_ONE = 4294967296.0;
constexpr double FIXED_LIMIT = 1073741824.0;
// An edge that cuts no span: far outside any frame, yet far from overflowing when stepped.
constexpr std::int64_t FAR_EDGE = std::int64_t{1} << 61;

std::int64_t toFixed64(double v) { return static_cast<std::int64_t>(std::nearbyint(v * FIXED_ONE)); }
// Smallest whole number not below t.
constexpr std::int64_t ceilFixed(std::int64_t t) { return (t + 0xFFFFFFFF) >> 32; }

// Sets up the row walk of q (whose bounds are final) if every value it takes fits; q.stepped says
// whether it did.
void prepareSteps(PreparedQuad& q) {
    q.stepped = false;
    const double fits[2] = {FIXED_LIMIT, -FIXED_LIMIT};
    auto inRange = [&](double v) { return v < fits[0] && v > fits[1]; };
    const double yc = q.y0 + 0.5, rows = q.y1 - q.y0, columns = q.x1 - q.x0;
    // Sampling positions at the corners of the quad's bounds (pixel centres, plus a pixel's slack).
    for (double x : {q.x0 + 0.5, q.x1 + 0.5})
        for (double y : {yc, q.y1 + 0.5})
            if (!inRange(q.ux * x + q.uy * y + q.u0) || !inRange(q.vx * x + q.vy * y + q.v0)) return;
    if (!inRange(q.ux * columns) || !inRange(q.vx * columns) || !inRange(q.uy) || !inRange(q.vy)) return;
    const double along[2] = {q.ux, q.vx}, across[2] = {q.uy, q.vy}, origin[2] = {q.u0, q.v0};
    const double lo[2] = {q.srcLeft, q.srcTop}, hi[2] = {q.srcRight, q.srcBottom};
    std::int64_t low[2], high[2], step[2];
    for (int k = 0; k < 2; ++k) {
        if (along[k] == 0) {
            // Constant along a row: prepare has already cut the rows to those inside.
            low[k] = -FAR_EDGE, high[k] = FAR_EDGE, step[k] = 0;
            continue;
        }
        // As narrow(): centre c of row y is inside when c ∈ [(lo − a)/b, (hi − a)/b), a = origin +
        // across·y, b = along; the bounds move by −across/along a row.
        const double a = origin[k] + across[k] * yc;
        double t0 = (lo[k] - a) / along[k] - 0.5, t1 = (hi[k] - a) / along[k] - 0.5;
        if (along[k] < 0) std::swap(t0, t1);
        const double slope = -across[k] / along[k];
        if (!inRange(t0) || !inRange(t1) || !inRange(slope * rows) || !inRange(t0 + slope * rows) ||
            !inRange(t1 + slope * rows))
            return;
        low[k] = toFixed64(t0), high[k] = toFixed64(t1), step[k] = toFixed64(slope);
    }
    for (int k = 0; k < 2; ++k) q.low[k] = low[k], q.high[k] = high[k], q.edgeStep[k] = step[k];
    q.u = toFixed64(q.ux * (q.x0 + 0.5) + q.uy * yc + q.u0);
    q.v = toFixed64(q.vx * (q.x0 + 0.5) + q.vy * yc + q.v0);
    q.uRow = toFixed64(q.uy);
    q.vRow = toFixed64(q.vy);
    q.uCol = toFixed64(q.ux);
    q.vCol = toFixed64(q.vx);
    q.stepped = true;
}

// The GENERAL colour transform's spans: fetched into a buffer a chunk at a time, transformed, then
// blended. Kept out of line so that the fused spans' callers keep a small stack frame.
[[gnu::noinline]] void drawTransformedSpan(const PreparedQuad& q, const Span& span, SpanFunction fetch,
                                           SpanFunction blend, std::uint32_t* dst, int n, std::uint32_t u,
                                           std::uint32_t v) {
    alignas(64) std::uint32_t buffer[CHUNK];
    const Span run{buffer, 0, 0, 0, 0, 0, 0x10000, 0, {}};
    for (int x = 0; x < n; x += CHUNK) {
        const int m = std::min(CHUNK, n - x);
        fetch(span, buffer, m, u, v);
        colorScalar(q.color, buffer, m);
        blend(run, dst + x, m, 0, 0);
        u += span.du * static_cast<std::uint32_t>(m);
        v += span.dv * static_cast<std::uint32_t>(m);
    }
}

// Draws one quad's spans: picks each span's kernel once per quad, and the straight read per span.
class SpanDrawer {
public:
    SpanDrawer(const PreparedQuad& q, const SpanTable& table)
        : _q(q),
          _span{q.texels,  q.texStride, q.texMinX,
                q.texMinY, q.texMaxX,   q.texMaxY,
                q.du,      q.dv,        {q.color.factor[0], q.color.factor[1], q.color.factor[2], q.color.factor[3]}} {
        const bool general = q.color.kind == pixel::ColorOp::Kind::GENERAL;
        const bool modulated = q.color.kind == pixel::ColorOp::Kind::MODULATE;
        const Op op = general ? Op::COPY : opOf(q.blend);
        if (general) _blend = table.get(Sample::STRAIGHT, false, opOf(q.blend));
        _fetch = table.get(q.smooth ? Sample::BILINEAR : Sample::NEAREST, modulated, op);
        // A unit-scale, unturned, unsmoothed row reads texels in a straight line.
        if (!q.smooth && q.du == 0x10000 && q.dv == 0) _straight = table.get(Sample::STRAIGHT, modulated, op);
    }

    void operator()(std::uint32_t* dst, int n, std::uint32_t u, std::uint32_t v) const {
        SpanFunction f = _fetch;
        if (_straight) {
            const int tx0 = fixedFloor(u), ty0 = fixedFloor(v);
            if (ty0 >= _q.texMinY && ty0 <= _q.texMaxY && tx0 >= _q.texMinX && tx0 <= _q.texMaxX - (n - 1))
                f = _straight;
        }
        if (_blend)
            drawTransformedSpan(_q, _span, f, _blend, dst, n, u, v);
        else
            f(_span, dst, n, u, v);
    }

private:
    const PreparedQuad& _q;
    Span _span;
    SpanFunction _fetch = nullptr;
    SpanFunction _straight = nullptr;
    // Set for the GENERAL colour transform only: the blend after it.
    SpanFunction _blend = nullptr;
};

static_assert(offsetof(PreparedQuad, color) + sizeof(pixel::ColorOp::kind) + sizeof(pixel::ColorOp::factor) <=
                  PreparedQuad::HOT_BYTES,
              "drawing a stepped quad reads only its first cache lines");

}  // namespace

void QuadRasterizer::blendRow(BlendMode mode, const std::uint32_t* src, std::uint32_t* dst, int n) {
    if (n <= 0) return;
    const Span run{src, 0, 0, 0, 0, 0, 0x10000, 0, {}};
    currentSpans().get(Sample::STRAIGHT, false, opOf(mode))(run, dst, n, 0, 0);
}

bool QuadRasterizer::prepare(const DrawQuad& quad, int width, int height, PreparedQuad& out) {
    const BitmapData* texture = quad.texture;
    if (!texture || texture->disposed() || width <= 0 || height <= 0) return false;
    const int texW = texture->get_width(), texH = texture->get_height();
    if (texW <= 0 || texH <= 0) return false;
    if (texW > MAX_TEXTURE_SIDE || texH > MAX_TEXTURE_SIDE) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            TRACE("A texture of " + std::to_string(texW) + " x " + std::to_string(texH) +
                  " pixels is too large to draw (the largest side drawn is " + std::to_string(MAX_TEXTURE_SIDE) + ")");
        return false;
    }
    const double a = quad.a, b = quad.b, c = quad.c, d = quad.d, tx = quad.tx, ty = quad.ty;
    const double sx = quad.sx, sy = quad.sy, sw = quad.sw, sh = quad.sh;
    if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
    if (!(sw > 0 && sh > 0 && std::isfinite(sw) && std::isfinite(sh))) return false;
    const double det = a * d - b * c;
    // Scale 0, NaN and infinities all end here; so do scales too small to cover any pixel centre.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;

    // Bounds: the four corners, clamped to the target before any conversion to int.
    double minX = tx, maxX = tx, minY = ty, maxY = ty;
    const double cornersX[3] = {a * sw, c * sh, a * sw + c * sh}, cornersY[3] = {b * sw, d * sh, b * sw + d * sh};
    for (int i = 0; i < 3; ++i) {
        minX = std::min(minX, tx + cornersX[i]);
        maxX = std::max(maxX, tx + cornersX[i]);
        minY = std::min(minY, ty + cornersY[i]);
        maxY = std::max(maxY, ty + cornersY[i]);
    }
    if (!(maxX > 0 && maxY > 0 && minX < width && minY < height)) return false;
    out.x0 = toInt(std::floor(std::max(minX, 0.0)));
    out.y0 = toInt(std::floor(std::max(minY, 0.0)));
    out.x1 = toInt(std::ceil(std::min(maxX, static_cast<double>(width))));
    out.y1 = toInt(std::ceil(std::min(maxY, static_cast<double>(height))));
    // A mask's clip.
    out.x0 = std::max(out.x0, quad.clipLeft);
    out.y0 = std::max(out.y0, quad.clipTop);
    out.x1 = std::min(out.x1, quad.clipRight);
    out.y1 = std::min(out.y1, quad.clipBottom);
    if (out.x0 >= out.x1 || out.y0 >= out.y1) return false;

    out.color = pixel::ColorOp::make(quad.mul, quad.off);
    if (!out.color.valid()) return false;

    // Inverse of (x, y) = M·(u, v) + t, with the source rectangle's corner added.
    out.ux = d / det;
    out.uxInverse = out.ux != 0 ? 1 / out.ux : 0;
    out.uy = -c / det;
    out.u0 = sx - (d * tx - c * ty) / det;
    out.vx = -b / det;
    out.vxInverse = out.vx != 0 ? 1 / out.vx : 0;
    out.vy = a / det;
    out.v0 = sy - (-b * tx + a * ty) / det;
    out.srcLeft = sx;
    out.srcTop = sy;
    out.srcRight = sx + sw;
    out.srcBottom = sy + sh;
    out.texMinX = toInt(std::clamp(std::floor(sx), 0.0, static_cast<double>(texW - 1)));
    out.texMinY = toInt(std::clamp(std::floor(sy), 0.0, static_cast<double>(texH - 1)));
    out.texMaxX = toInt(std::clamp(std::ceil(sx + sw) - 1, 0.0, static_cast<double>(texW - 1)));
    out.texMaxY = toInt(std::clamp(std::ceil(sy + sh) - 1, 0.0, static_cast<double>(texH - 1)));
    out.texels = texture->pixels();
    out.texStride = texW;
    out.du = toFixed(out.ux);
    out.dv = toFixed(out.vx);
    out.blend = quad.blend;
    // At unit scale and whole-pixel offsets every pixel centre lands on a texel centre, where the
    // bilinear sample is that texel: the nearest path draws the same bytes at a fraction of the
    // cost (a smoothed back buffer shown as it is, every frame, in BUFFER mode).
    const bool texelAligned = a == 1 && b == 0 && c == 0 && d == 1 && tx == std::floor(tx) && ty == std::floor(ty) &&
                              sx == std::floor(sx) && sy == std::floor(sy);
    out.smooth = quad.smooth && !texelAligned;
    out.opaqueCopy = texelAligned && !texture->get_transparent() && quad.blend == BlendMode::NORMAL &&
                     out.color.kind == pixel::ColorOp::Kind::NONE;
    // A source side parallel to the rows (every unturned quad has two) only decides which rows are
    // drawn: cut them here, once, so the row walk never tests it.
    if (out.ux == 0) narrow(out.u0, out.uy, 1 / out.uy, out.srcLeft, out.srcRight, out.y0, out.y1);
    if (out.vx == 0) narrow(out.v0, out.vy, 1 / out.vy, out.srcTop, out.srcBottom, out.y0, out.y1);
    if (out.y0 >= out.y1) return false;
    prepareSteps(out);
    return true;
}

bool QuadRasterizer::covers(const PreparedQuad& q, int rowBegin, int rowEnd, int width) {
    if (!q.opaqueCopy || rowBegin >= rowEnd || width <= 0) return false;
    // Clipped short of the band.
    if (q.x0 > 0 || q.x1 < width || q.y0 > rowBegin || q.y1 < rowEnd) return false;
    // Texel-aligned: U = X + u0 and V = Y + v0 at pixel centres X = x + 0.5, which never fall on
    // the whole-texel edges of the source rectangle, so the inequalities are exact.
    const double uFirst = 0.5 + q.u0, uLast = width - 0.5 + q.u0;
    const double vFirst = rowBegin + 0.5 + q.v0, vLast = rowEnd - 0.5 + q.v0;
    return uFirst > q.srcLeft && uLast < q.srcRight && vFirst > q.srcTop && vLast < q.srcBottom;
}

void QuadRasterizer::draw(const PreparedQuad& q, const PixelTarget& target, int rowBegin, int rowEnd, int colBegin,
                          int colEnd) {
    const int yFrom = std::max({rowBegin, q.y0, 0}), yTo = std::min({rowEnd, q.y1, target.height});
    const int xFrom = std::max({colBegin, q.x0, 0}), xTo = std::min({colEnd, q.x1, target.width});
    if (yFrom >= yTo || xFrom >= xTo) return;
    if (q.opaqueCopy) {
        copyRows(q, target, yFrom, yTo, xFrom, xTo);
        return;
    }
    const SpanDrawer drawSpan(q, currentSpans());
    if (!q.stepped) {
        for (int y = yFrom; y < yTo; ++y) {
            const double yc = y + 0.5;
            const double uRow = q.uy * yc + q.u0, vRow = q.vy * yc + q.v0;
            int first = xFrom, last = xTo;
            // A source side parallel to the rows was cut in prepare, as in the row walk.
            if (q.ux != 0) narrow(uRow, q.ux, q.uxInverse, q.srcLeft, q.srcRight, first, last);
            if (q.vx != 0) narrow(vRow, q.vx, q.vxInverse, q.srcTop, q.srcBottom, first, last);
            if (first >= last) continue;
            const double xc = first + 0.5;
            drawSpan(target.pixels + static_cast<std::size_t>(y) * target.stride + first, last - first,
                     toFixed(uRow + q.ux * xc), toFixed(vRow + q.vx * xc));
        }
        return;
    }
    const std::int64_t skipped = yFrom - q.y0;
    std::int64_t low0 = q.low[0] + skipped * q.edgeStep[0], high0 = q.high[0] + skipped * q.edgeStep[0];
    std::int64_t low1 = q.low[1] + skipped * q.edgeStep[1], high1 = q.high[1] + skipped * q.edgeStep[1];
    std::int64_t u = q.u + skipped * q.uRow, v = q.v + skipped * q.vRow;
    std::uint32_t* row = target.pixels + static_cast<std::size_t>(yFrom) * target.stride;
    for (int y = yFrom; y < yTo; ++y) {
        const std::int64_t first = std::max<std::int64_t>(xFrom, ceilFixed(std::max(low0, low1)));
        const std::int64_t last = std::min<std::int64_t>(xTo, ceilFixed(std::min(high0, high1)));
        if (first < last) {
            const std::int64_t columns = first - q.x0;
            // 16.16 from 32.32: the low bits are the sampling's sub-texel precision it does not keep.
            drawSpan(row + first, static_cast<int>(last - first),
                     static_cast<std::uint32_t>((u + columns * q.uCol) >> 16),
                     static_cast<std::uint32_t>((v + columns * q.vCol) >> 16));
        }
        low0 += q.edgeStep[0], high0 += q.edgeStep[0];
        low1 += q.edgeStep[1], high1 += q.edgeStep[1];
        u += q.uRow, v += q.vRow;
        row += target.stride;
    }
}

}  // namespace platform
