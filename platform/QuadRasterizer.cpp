/*
 * Draws one textured, affinely transformed quad into a 32-bit pixel target, a band of rows at a
 * time. prepare inverts the quad's matrix once into per-pixel texture steps, clips the bounding
 * box to the target and the mask clip, and chooses among an opaque row copy, nearest sampling and
 * bilinear sampling. draw then narrows each row to the pixels whose centres map inside the source
 * rectangle. It runs fetch, colour and blend stages over chunks held in a stack buffer. The stages
 * come from a kernel table selected by a process-wide instruction-set setting: scalar, SSE2 or
 * AVX2, with AVX2 chosen at run time when the CPU reports it.
 */
#include "platform/QuadRasterizer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/BitmapData.hpp"
#include "platform/BlendModes.hpp"
#include "platform/DrawList.hpp"
#include "platform/Int.hpp"
#include "platform/Trace.hpp"

#if defined(__x86_64__) || defined(__i386__)
// Enables the SSE2 and AVX2 kernel tables below; other targets build only the scalar one.
#define TESSALINES_X86 1
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Pixels are fetched, coloured and blended a chunk at a time through a small stack buffer, so each
// stage is one tight loop; vector stages may write up to 8 pixels past the chunk into the padding.
constexpr int CHUNK = 256;
// draw's buffer holds CHUNK + PAD pixels, so an 8-wide store that starts inside a short chunk
// still lands inside the array.
constexpr int PAD = 8;

// Where sampling starts on a span and how it steps per pixel, in 16.16 fixed point. Stepping wraps
// (unsigned arithmetic): lanes past a span's end may wrap, and are clamped before any read.
struct Fetch {
    // Row-major texels; the readable rectangle minX..maxX, minY..maxY bounds every read, and each
    // fetch clamps its coordinates into it.
    const std::uint32_t* texels;
    int stride;
    int minX, minY, maxX, maxY;
    std::uint32_t u, v, du, dv;
};

constexpr int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// An arithmetic shift of the signed value is a true floor: 0xFFFF8000 (−0.5) gives −1, not 0.
constexpr int fixedFloor(std::uint32_t f) { return static_cast<std::int32_t>(f) >> 16; }

// ---- plain C++ -----------------------------------------------------------------------------------

void fetchNearestScalar(const Fetch& f, std::uint32_t* out, int n) {
    // Each pixel reads the texel holding its sample point, clamped into the readable rectangle,
    // which repeats edge texels past the source.
    std::uint32_t u = f.u, v = f.v;
    for (int i = 0; i < n; ++i, u += f.du, v += f.dv) {
        const int x = clampInt(fixedFloor(u), f.minX, f.maxX), y = clampInt(fixedFloor(v), f.minY, f.maxY);
        out[i] = f.texels[static_cast<std::size_t>(y) * f.stride + x];
    }
}

// Bilinear weights are 8-bit (0..256); the two passes truncate, which keeps every colour channel at
// or below its alpha.
constexpr std::uint32_t lerpPixel(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((pixel::channel(p, shift) * (256 - w) + pixel::channel(q, shift) * w) >> 8) << shift;
    return out;
}

void fetchBilinearScalar(const Fetch& f, std::uint32_t* out, int n) {
    // Subtracting half a texel puts texel centres on whole coordinates, so the floor picks the
    // upper-left of the four texels and the fraction weights the right and lower ones.
    std::uint32_t u = f.u - 0x8000, v = f.v - 0x8000;
    for (int i = 0; i < n; ++i, u += f.du, v += f.dv) {
        const int x = fixedFloor(u), y = fixedFloor(v);
        // The top 8 bits of the 16-bit fraction form the weight: a fraction of 0x8000 gives 128,
        // an even mix.
        const std::uint32_t fx = (u >> 8) & 0xFF, fy = (v >> 8) & 0xFF;
        const int xa = clampInt(x, f.minX, f.maxX), xb = clampInt(x + 1, f.minX, f.maxX);
        const std::uint32_t* rowA = f.texels + static_cast<std::size_t>(clampInt(y, f.minY, f.maxY)) * f.stride;
        const std::uint32_t* rowB = f.texels + static_cast<std::size_t>(clampInt(y + 1, f.minY, f.maxY)) * f.stride;
        out[i] = lerpPixel(lerpPixel(rowA[xa], rowA[xb], fx), lerpPixel(rowB[xa], rowB[xb], fx), fy);
    }
}

void colorScalar(const pixel::ColorOp& op, std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = pixel::applyColor(px[i], op);
}

void blendScalar(BlendMode mode, const std::uint32_t* src, std::uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = pixel::blend(src[i], dst[i], mode);
}

// One set of row stages per instruction set. draw and blendRow look it up through kernels(isa())
// on each call, so a forceIsa takes effect on the next call.
struct Kernels {
    void (*fetchNearest)(const Fetch&, std::uint32_t*, int);
    void (*fetchBilinear)(const Fetch&, std::uint32_t*, int);
    void (*modulate)(const pixel::ColorOp&, std::uint32_t*, int);
    void (*blendNormal)(const std::uint32_t*, std::uint32_t*, int);
    void (*blendAdd)(const std::uint32_t*, std::uint32_t*, int);
};

// Reference kernels; the vector kernels also hand their leftover pixels down to these.
const Kernels SCALAR_KERNELS{
    fetchNearestScalar,
    fetchBilinearScalar,
    colorScalar,
    [](const std::uint32_t* s, std::uint32_t* d, int n) { blendScalar(BlendMode::NORMAL, s, d, n); },
    [](const std::uint32_t* s, std::uint32_t* d, int n) { blendScalar(BlendMode::ADD, s, d, n); },
};

#ifdef TESSALINES_X86

// ---- SSE2 (every x86-64) -------------------------------------------------------------------------

inline __m128i div255Sse(__m128i x) {
    // x / 255 rounded, as (x + 128)·257 >> 16: for x = 255·255 = 65025 it gives 255.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Alpha of each of the two pixels in 16-bit lanes, spread over the pixel's four channels.
inline __m128i alphaSse(__m128i p16) {
    // Bytes of a pixel sit b, g, r, a in memory, so lane 3 of each four-lane group is alpha; it is
    // copied over all four lanes.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Premultiplied source-over, dst·(255 − srcAlpha)/255 + src, ending in a saturating add so no
// channel wraps.
inline __m128i blendNormalSse(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    dlo = div255Sse(_mm_mullo_epi16(dlo, _mm_sub_epi16(full, alphaSse(slo))));
    dhi = div255Sse(_mm_mullo_epi16(dhi, _mm_sub_epi16(full, alphaSse(shi))));
    return _mm_adds_epu8(_mm_packus_epi16(dlo, dhi), s);
}

void blendNormalSse2(const std::uint32_t* src, std::uint32_t* dst, int n) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_and_si128(s, alphaMask);
        // A group of four fully transparent source pixels leaves the destination as it is, and
        // four opaque ones replace it. Only mixed groups pay for the multiply.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(d, s);
            continue;
        }
        _mm_storeu_si128(d, blendNormalSse(s, _mm_loadu_si128(d)));
    }
    // The 0 to 3 leftover pixels go through the scalar blend.
    blendScalar(BlendMode::NORMAL, src + i, dst + i, n - i);
}

// The four pixels are added byte by byte with saturation, alpha included.
void blendAddSse2(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d,
                         _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), _mm_loadu_si128(d)));
    }
    blendScalar(BlendMode::ADD, src + i, dst + i, n - i);
}

// Each pixel is multiplied channel by channel by its own factor, then divided by 255 rounded and
// packed back with unsigned saturation, four pixels per pass.
void modulateSse2(const pixel::ColorOp& op, std::uint32_t* px, int n) {
    // Memory order of a pixel's bytes is b, g, r, a.
    const __m128i f = _mm_setr_epi16(op.factor[2], op.factor[1], op.factor[0], op.factor[3], op.factor[2], op.factor[1],
                                     op.factor[0], op.factor[3]);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(px + i);
        const __m128i v = _mm_loadu_si128(p);
        const __m128i lo = div255Sse(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f));
        const __m128i hi = div255Sse(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
    // Leftover 0 to 3 pixels use the scalar colour transform.
    colorScalar(op, px + i, n - i);
}

// Weights of two pixels (0..255 in the low 16 bits of 32-bit lanes 0 and 1 of w) spread over their
// channels' 16-bit lanes, matching _mm_unpacklo_epi8's layout.
inline __m128i lerpSse(__m128i p, __m128i q, __m128i w) {
    // Per 16-bit lane (p·(256 − w) + q·w) >> 8, as lerpPixel does per channel. The sum stays at
    // most 255·256, inside 16 bits.
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(q, w)), 8);
}

void fetchBilinearSse2(const Fetch& f, std::uint32_t* out, int n) {
    const __m128i zero = _mm_setzero_si128();
    // The same half-texel offset as the scalar bilinear fetch.
    std::uint32_t u = f.u - 0x8000, v = f.v - 0x8000;
    // Corner texels of pixels 0 to 3 gathered into rows: t[0] upper-left, t[1] upper-right, t[2]
    // lower-left and t[3] lower-right, so each row loads as one vector.
    alignas(16) std::uint32_t t[4][4];
    alignas(16) std::uint32_t wx[4], wy[4];
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 4; ++k, u += f.du, v += f.dv) {
            const int x = fixedFloor(u), y = fixedFloor(v);
            wx[k] = (u >> 8) & 0xFF;
            wy[k] = (v >> 8) & 0xFF;
            const int xa = clampInt(x, f.minX, f.maxX), xb = clampInt(x + 1, f.minX, f.maxX);
            const std::uint32_t* rowA = f.texels + static_cast<std::size_t>(clampInt(y, f.minY, f.maxY)) * f.stride;
            const std::uint32_t* rowB = f.texels + static_cast<std::size_t>(clampInt(y + 1, f.minY, f.maxY)) * f.stride;
            t[0][k] = rowA[xa];
            t[1][k] = rowA[xb];
            t[2][k] = rowB[xa];
            t[3][k] = rowB[xb];
        }
        // Copies each weight into both 16-bit halves of its lane, then doubles the lanes. The low
        // result then serves pixels 0 and 1, and the high result pixels 2 and 3, in the unpacked
        // layouts.
        auto spread = [](const std::uint32_t* w32) {
            __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(w32));
            w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
            return std::pair{_mm_unpacklo_epi32(w, w), _mm_unpackhi_epi32(w, w)};
        };
        const auto [wxLo, wxHi] = spread(wx);
        const auto [wyLo, wyHi] = spread(wy);
        __m128i rows[4];
        for (int k = 0; k < 4; ++k) rows[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(t[k]));
        auto half = [&](auto unpack, __m128i wxh, __m128i wyh) {
            const __m128i top = lerpSse(unpack(rows[0], zero), unpack(rows[1], zero), wxh);
            const __m128i bottom = lerpSse(unpack(rows[2], zero), unpack(rows[3], zero), wxh);
            return lerpSse(top, bottom, wyh);
        };
        const __m128i lo = half([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }, wxLo, wyLo);
        const __m128i hi = half([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }, wxHi, wyHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    // u and v hold the next pixel's offset position, so the half texel is added back before
    // fetchBilinearScalar subtracts it again.
    Fetch rest = f;
    rest.u = u + 0x8000;
    rest.v = v + 0x8000;
    fetchBilinearScalar(rest, out + i, n - i);
}

// SSE2 has no gather instruction, so nearest sampling stays scalar in this set.
const Kernels SSE2_KERNELS{fetchNearestScalar, fetchBilinearSse2, modulateSse2, blendNormalSse2, blendAddSse2};

// ---- AVX2 (chosen at run time) -------------------------------------------------------------------

#define AVX2 __attribute__((target("avx2")))

// The 256-bit unpack and shuffle operations act within each 128-bit half, so pixels pair up per
// half just as in the SSE2 code.
AVX2 inline __m256i div255Avx(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

AVX2 inline __m256i alphaAvx(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

AVX2 void blendNormalAvx2(const std::uint32_t* src, std::uint32_t* dst, int n) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i a = _mm256_and_si256(s, alphaMask);
        // testz is true when no source pixel of the eight has any alpha.
        if (_mm256_testz_si256(a, a)) continue;
        __m256i* d = reinterpret_cast<__m256i*>(dst + i);
        // All 32 mask bits set means all eight source pixels are opaque.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
            _mm256_storeu_si256(d, s);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(d);
        __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        dlo = div255Avx(_mm256_mullo_epi16(dlo, _mm256_sub_epi16(full, alphaAvx(_mm256_unpacklo_epi8(s, zero)))));
        dhi = div255Avx(_mm256_mullo_epi16(dhi, _mm256_sub_epi16(full, alphaAvx(_mm256_unpackhi_epi8(s, zero)))));
        _mm256_storeu_si256(d, _mm256_adds_epu8(_mm256_packus_epi16(dlo, dhi), s));
    }
    // The 0 to 7 leftover pixels go to the SSE2 kernel, which finishes any last ones in scalar
    // code.
    blendNormalSse2(src + i, dst + i, n - i);
}

AVX2 void blendAddAvx2(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(
            d, _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), _mm256_loadu_si256(d)));
    }
    blendAddSse2(src + i, dst + i, n - i);
}

AVX2 void modulateAvx2(const pixel::ColorOp& op, std::uint32_t* px, int n) {
    const std::int16_t b = static_cast<std::int16_t>(op.factor[2]), g = static_cast<std::int16_t>(op.factor[1]);
    const std::int16_t r = static_cast<std::int16_t>(op.factor[0]), a = static_cast<std::int16_t>(op.factor[3]);
    const __m256i f = _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(px + i);
        const __m256i v = _mm256_loadu_si256(p);
        const __m256i lo = div255Avx(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), f));
        const __m256i hi = div255Avx(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), f));
        _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
    }
    modulateSse2(op, px + i, n - i);
}

struct AvxSteps {
    __m256i u, v, du8, dv8;
};

// Lane k starts at u + k·du and v + k·dv, and each group advances by 8·du and 8·dv, in wrapping
// 32-bit arithmetic like the scalar stepping. Example: du = 0x10000 places the lanes one texel
// apart.
AVX2 inline AvxSteps avxSteps(std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                             _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du)))),
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                             _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv)))),
            _mm256_set1_epi32(static_cast<int>(du * 8)), _mm256_set1_epi32(static_cast<int>(dv * 8))};
}

AVX2 inline __m256i clampAvx(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// The vector loops run whole groups of 8, so they may write up to 7 pixels past n (into PAD).
AVX2 void fetchNearestAvx2(const Fetch& f, std::uint32_t* out, int n) {
    AvxSteps s = avxSteps(f.u, f.v, f.du, f.dv);
    const __m256i minX = _mm256_set1_epi32(f.minX), maxX = _mm256_set1_epi32(f.maxX);
    const __m256i minY = _mm256_set1_epi32(f.minY), maxY = _mm256_set1_epi32(f.maxY);
    const __m256i stride = _mm256_set1_epi32(f.stride);
    const int* base = reinterpret_cast<const int*>(f.texels);
    // Lanes past n are clamped like the others, so their gathers read texels inside the readable
    // rectangle; only their stores spill into PAD.
    for (int i = 0; i < n; i += 8) {
        const __m256i x = clampAvx(_mm256_srai_epi32(s.u, 16), minX, maxX);
        const __m256i y = clampAvx(_mm256_srai_epi32(s.v, 16), minY, maxY);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_i32gather_epi32(base, index, 4));
        s.u = _mm256_add_epi32(s.u, s.du8);
        s.v = _mm256_add_epi32(s.v, s.dv8);
    }
}

AVX2 inline __m256i lerpAvx(__m256i p, __m256i q, __m256i w) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w)), _mm256_mullo_epi16(q, w)),
        8);
}

AVX2 void fetchBilinearAvx2(const Fetch& f, std::uint32_t* out, int n) {
    AvxSteps s = avxSteps(f.u - 0x8000, f.v - 0x8000, f.du, f.dv);
    const __m256i minX = _mm256_set1_epi32(f.minX), maxX = _mm256_set1_epi32(f.maxX);
    const __m256i minY = _mm256_set1_epi32(f.minY), maxY = _mm256_set1_epi32(f.maxY);
    const __m256i stride = _mm256_set1_epi32(f.stride), one = _mm256_set1_epi32(1);
    const __m256i byte = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
    const int* base = reinterpret_cast<const int*>(f.texels);
    for (int i = 0; i < n; i += 8) {
        // Coordinates arrive already offset by half a texel, as in the scalar bilinear fetch.
        const __m256i x = _mm256_srai_epi32(s.u, 16), y = _mm256_srai_epi32(s.v, 16);
        const __m256i xa = clampAvx(x, minX, maxX), xb = clampAvx(_mm256_add_epi32(x, one), minX, maxX);
        const __m256i rowA = _mm256_mullo_epi32(clampAvx(y, minY, maxY), stride);
        const __m256i rowB = _mm256_mullo_epi32(clampAvx(_mm256_add_epi32(y, one), minY, maxY), stride);
        const __m256i t00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xa), 4);
        const __m256i t01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xb), 4);
        const __m256i t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xa), 4);
        const __m256i t11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xb), 4);
        // The weights are bits 8 to 15 of each lane's coordinate, spread below as in the SSE2
        // code.
        __m256i wx = _mm256_and_si256(_mm256_srli_epi32(s.u, 8), byte);
        __m256i wy = _mm256_and_si256(_mm256_srli_epi32(s.v, 8), byte);
        wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        wy = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        const __m256i wxLo = _mm256_unpacklo_epi32(wx, wx), wxHi = _mm256_unpackhi_epi32(wx, wx);
        const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
        const __m256i lo =
            lerpAvx(lerpAvx(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero), wxLo),
                    lerpAvx(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero), wxLo), wyLo);
        const __m256i hi =
            lerpAvx(lerpAvx(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero), wxHi),
                    lerpAvx(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero), wxHi), wyHi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
        s.u = _mm256_add_epi32(s.u, s.du8);
        s.v = _mm256_add_epi32(s.v, s.dv8);
    }
}

#undef AVX2

// The full AVX2 set; its blend and colour tails chain on to SSE2 and then to scalar.
const Kernels AVX2_KERNELS{fetchNearestAvx2, fetchBilinearAvx2, modulateAvx2, blendNormalAvx2, blendAddAvx2};

#endif  // TESSALINES_X86

// AVX2 when the CPU reports it, otherwise SSE2. Builds without the x86 kernels always get SCALAR.
Isa detectIsa() {
#ifdef TESSALINES_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::AVX2;
    return Isa::SSE2;
#else
    return Isa::SCALAR;
#endif
}

// Read with relaxed ordering on each call: it selects a table and publishes nothing else alongside
// it.
std::atomic<Isa> g_isa{detectIsa()};

// An Isa whose kernels are not built here falls back to the scalar table.
const Kernels& kernels(Isa isa) {
    switch (isa) {
#ifdef TESSALINES_X86
        case Isa::AVX2:
            return AVX2_KERNELS;
        case Isa::SSE2:
            return SSE2_KERNELS;
#endif
        default:
            return SCALAR_KERNELS;
    }
}

// Smallest integer not below v, for v well inside the Int range.
inline int ceilToInt(double v) {
    // Adds one when the integer from toInt lies below v: 2.3 gives 3, and −2.3 gives −2.
    const int i = toInt(v);
    return i + (i < v);
}

// Narrows [first, last) to the pixel indices i whose centres c = i + 0.5 satisfy lo ≤ a + b·c < hi,
// with inv = 1 / b. Divisions and library calls are kept out: this runs for every row of a quad.
void narrow(double a, double b, double inv, double lo, double hi, int& first, int& last) {
    if (first >= last) return;
    if (b == 0) {
        // A zero step means every pixel in the row shares the value a, so the whole row is either
        // in or out.
        if (!(a >= lo && a < hi)) last = first;
        return;
    }
    // Centre c in [t0, t1) means i in [ceil(t0 − 0.5), ceil(t1 − 0.5)).
    double t0 = (lo - a) * inv - 0.5, t1 = (hi - a) * inv - 0.5;
    // A negative step reverses the direction of the inequalities, so the two ends swap.
    if (b < 0) std::swap(t0, t1);
    // The negated comparisons also empty the span when a bound is NaN.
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
        // Under the unit matrix only u varies along a row; v is constant there and is tested once
        // per row.
        narrow(q.u0 + q.uy * (y + 0.5), q.ux, q.uxInverse, q.srcLeft, q.srcRight, first, last);
        const double v = q.v0 + q.vy * (y + 0.5);
        if (first >= last || !(v >= q.srcTop && v < q.srcBottom)) continue;
        const auto ty = std::clamp<std::int64_t>(y + oy, q.texMinY, q.texMaxY);
        const std::uint32_t* src = q.texels + static_cast<std::size_t>(ty) * q.texStride;
        std::uint32_t* dst = target.pixels + static_cast<std::size_t>(y) * target.stride;
        // Pixels from first to inFrom fall left of texMinX and take that edge texel. Those up to
        // inTo copy straight, and the rest take the right edge texel. Example: texMinX 0, ox −3,
        // first 0 and last 10 give inFrom 3, so pixels 0 to 2 repeat texel 0.
        const auto inFrom = static_cast<int>(std::clamp<std::int64_t>(q.texMinX - ox, first, last));
        const auto inTo = static_cast<int>(std::clamp<std::int64_t>(q.texMaxX + 1 - ox, inFrom, last));
        std::fill(dst + first, dst + inFrom, src[q.texMinX] | 0xFF000000u);
        for (int x = inFrom; x < inTo; ++x) dst[x] = src[x + ox] | 0xFF000000u;
        std::fill(dst + inTo, dst + last, src[q.texMaxX] | 0xFF000000u);
    }
}

// Saturates to the int32 range in 16.16 fixed point, then reinterprets the result as unsigned so
// that stepping wraps. Example: 2.5 gives 0x28000.
std::uint32_t toFixed(double v) {
    // Values far outside the texture only occur on lanes that clamping (or the span) discards.
    return static_cast<std::uint32_t>(toInt(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0)));
}

}  // namespace

Isa QuadRasterizer::bestIsa() { return detectIsa(); }
Isa QuadRasterizer::isa() { return g_isa.load(std::memory_order_relaxed); }
void QuadRasterizer::forceIsa(Isa isa) {
    // Isa values compare by their integer order. A request above what detectIsa() reports is
    // replaced by it, so kernels the CPU lacks are never selected.
    g_isa.store(static_cast<int>(isa) > static_cast<int>(detectIsa()) ? detectIsa() : isa, std::memory_order_relaxed);
}
const char* QuadRasterizer::isaName(Isa isa) {
    switch (isa) {
        case Isa::AVX2:
            return "avx2";
        case Isa::SSE2:
            return "sse2";
        case Isa::SCALAR:
            break;
    }
    // SCALAR, and any value outside the enum, both end here.
    return "scalar";
}

// Only NORMAL and ADD have vector kernels; every other mode blends pixel by pixel in scalar code.
void QuadRasterizer::blendRow(BlendMode mode, const std::uint32_t* src, std::uint32_t* dst, int n) {
    const Kernels& k = kernels(isa());
    switch (mode) {
        case BlendMode::NORMAL:
            k.blendNormal(src, dst, n);
            break;
        case BlendMode::ADD:
            k.blendAdd(src, dst, n);
            break;
        default:
            blendScalar(mode, src, dst, n);
            break;
    }
}

bool QuadRasterizer::prepare(const DrawQuad& quad, int width, int height, PreparedQuad& out) {
    const BitmapData* texture = quad.texture;
    // A false return means nothing is drawn, and out may be left partly written; the caller must
    // skip the quad.
    if (!texture || texture->disposed() || width <= 0 || height <= 0) return false;
    const int texW = texture->get_width(), texH = texture->get_height();
    if (texW <= 0 || texH <= 0) return false;
    if (texW > MAX_TEXTURE_SIDE || texH > MAX_TEXTURE_SIDE) {
        // Reported once per process; later oversized textures fail silently.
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
    // The sw × sh rectangle's corners under the linear part: (sw, 0), (0, sh) and (sw, sh). The
    // corner (0, 0) maps to (tx, ty) and seeds the bounds.
    const double cornersX[3] = {a * sw, c * sh, a * sw + c * sh}, cornersY[3] = {b * sw, d * sh, b * sw + d * sh};
    for (int i = 0; i < 3; ++i) {
        minX = std::min(minX, tx + cornersX[i]);
        maxX = std::max(maxX, tx + cornersX[i]);
        minY = std::min(minY, ty + cornersY[i]);
        maxY = std::max(maxY, ty + cornersY[i]);
    }
    // The negated form also rejects NaN bounds. A quad wholly off the target ends here before any
    // conversion.
    if (!(maxX > 0 && maxY > 0 && minX < width && minY < height)) return false;
    // Fractional bounds round outward, so every pixel touched by the quad is visited; narrow later
    // drops the centres that fall outside.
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
    // An invalid colour transform draws nothing.
    if (!out.color.valid()) return false;

    // Inverse of (x, y) = M·(u, v) + t, with the source rectangle's corner added.
    out.ux = d / det;
    // Reciprocals for narrow; 0 when the step is 0, a case narrow settles without dividing.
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
    // Readable texels are those the source rectangle touches, clamped inside the texture. Example:
    // sx 2.5 with sw 3 gives columns 2 to 5.
    out.texMinX = toInt(std::clamp(std::floor(sx), 0.0, static_cast<double>(texW - 1)));
    out.texMinY = toInt(std::clamp(std::floor(sy), 0.0, static_cast<double>(texH - 1)));
    out.texMaxX = toInt(std::clamp(std::ceil(sx + sw) - 1, 0.0, static_cast<double>(texW - 1)));
    out.texMaxY = toInt(std::clamp(std::ceil(sy + sh) - 1, 0.0, static_cast<double>(texH - 1)));
    out.texels = texture->pixels();
    out.texStride = texW;
    out.blend = quad.blend;
    // At unit scale and whole-pixel offsets every pixel centre lands on a texel centre, where the
    // bilinear sample is that texel: the nearest path draws the same bytes at a fraction of the
    // cost (a smoothed back buffer shown as it is, every frame, in BUFFER mode).
    const bool texelAligned = a == 1 && b == 0 && c == 0 && d == 1 && tx == std::floor(tx) && ty == std::floor(ty) &&
                              sx == std::floor(sx) && sy == std::floor(sy);
    // Bilinear sampling is kept only when it can differ from nearest.
    out.smooth = quad.smooth && !texelAligned;
    // Only with one texel per pixel, an opaque texture, NORMAL blending and no colour change does
    // a plain copy give the same bytes as blending.
    out.opaqueCopy = texelAligned && !texture->get_transparent() && quad.blend == BlendMode::NORMAL &&
                     out.color.kind == pixel::ColorOp::Kind::NONE;
    return true;
}

bool QuadRasterizer::covers(const PreparedQuad& q, int rowBegin, int rowEnd, int width) {
    // True only when the opaque copy fills every pixel of rows rowBegin to rowEnd across the full
    // width, so nothing beneath it in the band shows.
    if (!q.opaqueCopy || rowBegin >= rowEnd || width <= 0) return false;
    // Clipped short of the band.
    if (q.x0 > 0 || q.x1 < width || q.y0 > rowBegin || q.y1 < rowEnd) return false;
    // Texel-aligned: U = X + u0 and V = Y + v0 at pixel centres X = x + 0.5, which never fall on
    // the whole-texel edges of the source rectangle, so the inequalities are exact.
    const double uFirst = 0.5 + q.u0, uLast = width - 0.5 + q.u0;
    const double vFirst = rowBegin + 0.5 + q.v0, vLast = rowEnd - 0.5 + q.v0;
    // Example: u0 = 0 and width 100 with a source from 0 to 100 give uFirst 0.5 > 0 and uLast 99.5
    // < 100, so every column is covered.
    return uFirst > q.srcLeft && uLast < q.srcRight && vFirst > q.srcTop && vLast < q.srcBottom;
}

void QuadRasterizer::draw(const PreparedQuad& q, const PixelTarget& target, int rowBegin, int rowEnd, int colBegin,
                          int colEnd) {
    // The rows and columns drawn are where the caller's band, the prepared box and the target all
    // overlap.
    const int yFrom = std::max({rowBegin, q.y0, 0}), yTo = std::min({rowEnd, q.y1, target.height});
    const int xFrom = std::max({colBegin, q.x0, 0}), xTo = std::min({colEnd, q.x1, target.width});
    if (yFrom >= yTo || xFrom >= xTo) return;
    if (q.opaqueCopy) {
        copyRows(q, target, yFrom, yTo, xFrom, xTo);
        return;
    }
    const Kernels& k = kernels(isa());
    alignas(32) std::uint32_t buffer[CHUNK + PAD];
    // Only the per-pixel steps live in fixed point. Each row's start is recomputed in double, so
    // rounding error does not build up down the quad.
    Fetch f{q.texels, q.texStride, q.texMinX, q.texMinY, q.texMaxX, q.texMaxY, 0, 0, toFixed(q.ux), toFixed(q.vx)};
    // A unit-scale, unrotated, unsmoothed row reads texels in a straight line: no fetch needed.
    const bool straight = !q.smooth && f.du == 0x10000 && f.dv == 0;

    for (int y = yFrom; y < yTo; ++y) {
        const double yc = y + 0.5;
        const double uRow = q.uy * yc + q.u0, vRow = q.vy * yc + q.v0;
        int first = xFrom, last = xTo;
        // Both coordinates must land inside the source rectangle, so each one narrows the span in
        // turn.
        narrow(uRow, q.ux, q.uxInverse, q.srcLeft, q.srcRight, first, last);
        narrow(vRow, q.vx, q.vxInverse, q.srcTop, q.srcBottom, first, last);
        if (first >= last) continue;
        const double xc = first + 0.5;
        // The row's first sample is taken at the centre of its first visible pixel.
        f.u = toFixed(uRow + q.ux * xc);
        f.v = toFixed(vRow + q.vx * xc);
        std::uint32_t* dst = target.pixels + static_cast<std::size_t>(y) * target.stride;
        for (int x = first; x < last;) {
            const int n = std::min(CHUNK, last - x);
            const std::uint32_t* src = buffer;
            const int tx0 = fixedFloor(f.u), ty0 = fixedFloor(f.v);
            // The texels are read in place only when the whole chunk lies inside the readable
            // rectangle, because a direct pointer cannot clamp the way a fetch does.
            if (straight && q.color.kind == pixel::ColorOp::Kind::NONE && ty0 >= q.texMinY && ty0 <= q.texMaxY &&
                tx0 >= q.texMinX && tx0 + n - 1 <= q.texMaxX) {
                src = q.texels + static_cast<std::size_t>(ty0) * q.texStride + tx0;
            } else {
                (q.smooth ? k.fetchBilinear : k.fetchNearest)(f, buffer, n);
                if (q.color.kind == pixel::ColorOp::Kind::MODULATE)
                    k.modulate(q.color, buffer, n);
                else if (q.color.kind == pixel::ColorOp::Kind::GENERAL)
                    colorScalar(q.color, buffer, n);
            }
            // blendRow reads src either from the texture row itself or from the buffer, with the
            // same call for both.
            blendRow(q.blend, src, dst + x, n);
            // The fetch kernels never advance f, so the next chunk's start is advanced here by n
            // steps in wrapping arithmetic.
            f.u += f.du * static_cast<std::uint32_t>(n);
            f.v += f.dv * static_cast<std::uint32_t>(n);
            x += n;
        }
    }
}

}  // namespace platform
