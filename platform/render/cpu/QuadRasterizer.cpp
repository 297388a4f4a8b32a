#include "platform/render/cpu/QuadRasterizer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/Int.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendModes.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/system/Trace.hpp"

#if defined(__x86_64__) || defined(__i386__)
#define TESSALINES_X86 1
#include <immintrin.h>
#endif

namespace platform {

namespace {

// The GENERAL colour transform is applied between the fetch and the blend, a chunk at a time
// through a stack buffer; every other span is drawn in one fused pass.
constexpr int CHUNK = 256;

// How a span reads its texels: a straight run of one texture row (unit scale, unturned, within the
// texture), the nearest texel, or four texels mixed.
enum class Sample : std::uint8_t { STRAIGHT, NEAREST, BILINEAR };
// What a span does with its coloured texels: one of the blend modes, in BlendMode's order, or COPY,
// which stores them as they are (into the colour-transform buffer).
enum class Op : std::uint8_t { NORMAL, ADD, MULTIPLY, SCREEN, COPY };
constexpr int OP_COUNT = 5;
static_assert(static_cast<int>(Op::NORMAL) == static_cast<int>(BlendMode::NORMAL) &&
                  static_cast<int>(Op::ADD) == static_cast<int>(BlendMode::ADD) &&
                  static_cast<int>(Op::MULTIPLY) == static_cast<int>(BlendMode::MULTIPLY) &&
                  static_cast<int>(Op::SCREEN) == static_cast<int>(BlendMode::SCREEN),
              "a blend mode is its span operation");

// What every span of one quad shares. Sampling positions are 16.16 fixed point and step by wrapping
// (unsigned) arithmetic: lanes past a span's end may wrap, and are clamped before any read.
struct Span {
    const std::uint32_t* texels;
    int stride;
    int minX, minY, maxX, maxY;
    std::uint32_t du, dv;
    std::uint16_t factor[4];
};

// Draws n pixels at dst, sampling from (u, v) (the first pixel's centre) on.
using SpanFunction = void (*)(const Span&, std::uint32_t* dst, int n, std::uint32_t u, std::uint32_t v);

struct SpanTable {
    SpanFunction f[3][2][OP_COUNT];  // [Sample][modulated][Op]
    SpanFunction get(Sample s, bool modulated, Op op) const {
        return f[static_cast<int>(s)][modulated][static_cast<int>(op)];
    }
};

template <template <Sample, bool, Op> class Kernel, Sample S, bool M>
constexpr void fillOps(SpanTable& t) {
    auto& row = t.f[static_cast<int>(S)][M];
    row[0] = &Kernel<S, M, Op::NORMAL>::run;
    row[1] = &Kernel<S, M, Op::ADD>::run;
    row[2] = &Kernel<S, M, Op::MULTIPLY>::run;
    row[3] = &Kernel<S, M, Op::SCREEN>::run;
    row[4] = &Kernel<S, M, Op::COPY>::run;
}

template <template <Sample, bool, Op> class Kernel>
constexpr SpanTable makeTable() {
    SpanTable t{};
    fillOps<Kernel, Sample::STRAIGHT, false>(t);
    fillOps<Kernel, Sample::STRAIGHT, true>(t);
    fillOps<Kernel, Sample::NEAREST, false>(t);
    fillOps<Kernel, Sample::NEAREST, true>(t);
    fillOps<Kernel, Sample::BILINEAR, false>(t);
    fillOps<Kernel, Sample::BILINEAR, true>(t);
    return t;
}

constexpr int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int fixedFloor(std::uint32_t f) { return static_cast<std::int32_t>(f) >> 16; }
// Bilinear sampling mixes the texels around a position half a texel up and left of the centre.
constexpr std::uint32_t HALF_TEXEL = 0x8000;

// ---- plain C++: the reference every vector kernel reproduces bit for bit -------------------------

// Bilinear weights are 8-bit (0..256); the two passes truncate, which keeps every colour channel at
// or below its alpha.
constexpr std::uint32_t lerpPixel(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((pixel::channel(p, shift) * (256 - w) + pixel::channel(q, shift) * w) >> 8) << shift;
    return out;
}

inline std::uint32_t nearestTexel(const Span& s, std::uint32_t u, std::uint32_t v) {
    const int x = clampInt(fixedFloor(u), s.minX, s.maxX), y = clampInt(fixedFloor(v), s.minY, s.maxY);
    return s.texels[static_cast<std::size_t>(y) * s.stride + x];
}

// u and v already moved by HALF_TEXEL.
inline std::uint32_t bilinearTexel(const Span& s, std::uint32_t u, std::uint32_t v) {
    const int x = fixedFloor(u), y = fixedFloor(v);
    const std::uint32_t fx = (u >> 8) & 0xFF, fy = (v >> 8) & 0xFF;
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
        for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
            std::uint32_t p;
            if constexpr (S == Sample::STRAIGHT)
                p = straight[i];
            else if constexpr (S == Sample::NEAREST)
                p = nearestTexel(s, u, v);
            else
                p = bilinearTexel(s, u, v);
            if constexpr (M) p = pixel::modulate(p, s.factor);
            if constexpr (O == Op::COPY)
                dst[i] = p;
            else
                dst[i] = pixel::blend(p, dst[i], static_cast<BlendMode>(O));
        }
    }
};

constexpr SpanTable SCALAR_SPANS = makeTable<ScalarSpan>();

void colorScalar(const pixel::ColorOp& op, std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) px[i] = pixel::applyColor(px[i], op);
}

#ifdef TESSALINES_X86

// ---- SSE2 (every x86-64): four pixels at a time, texels fetched one by one ----------------------

inline __m128i div255Sse(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Alpha of each of the two pixels in 16-bit lanes, spread over the pixel's four channels.
inline __m128i alphaSse(__m128i p16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// One blend mode on the pixels of s and d widened to 16 bits (half of each register at a time).
template <Op O>
inline __m128i blendWideSse(__m128i s, __m128i d) {
    const __m128i full = _mm_set1_epi16(255);
    if constexpr (O == Op::NORMAL) {
        return _mm_add_epi16(s, div255Sse(_mm_mullo_epi16(d, _mm_sub_epi16(full, alphaSse(s)))));
    } else if constexpr (O == Op::MULTIPLY) {
        return _mm_add_epi16(_mm_add_epi16(div255Sse(_mm_mullo_epi16(s, d)),
                                           div255Sse(_mm_mullo_epi16(s, _mm_sub_epi16(full, alphaSse(d))))),
                             div255Sse(_mm_mullo_epi16(d, _mm_sub_epi16(full, alphaSse(s)))));
    } else {
        static_assert(O == Op::SCREEN);
        return _mm_sub_epi16(_mm_add_epi16(s, d), div255Sse(_mm_mullo_epi16(s, d)));
    }
}

template <Op O>
inline __m128i blendSse(__m128i s, __m128i d) {
    if constexpr (O == Op::ADD) {
        return _mm_adds_epu8(s, d);
    } else {
        const __m128i zero = _mm_setzero_si128();
        // Sums may pass 255; packing saturates them as the reference's min(v, 255) does.
        return _mm_packus_epi16(blendWideSse<O>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                blendWideSse<O>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    }
}

inline __m128i modulateSse(__m128i p, __m128i factor) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(div255Sse(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factor)),
                            div255Sse(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factor)));
}

// Weights of two pixels spread over their channels' 16-bit lanes (see the bilinear fetch).
inline __m128i lerpSse(__m128i p, __m128i q, __m128i w) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(q, w)), 8);
}

// Four bilinear samples from (u, v) on, already moved by HALF_TEXEL; advances u and v.
inline __m128i bilinearSse(const Span& s, std::uint32_t& u, std::uint32_t& v) {
    alignas(16) std::uint32_t t[4][4];
    alignas(16) std::uint32_t wx[4], wy[4];
    for (int k = 0; k < 4; ++k, u += s.du, v += s.dv) {
        const int x = fixedFloor(u), y = fixedFloor(v);
        wx[k] = (u >> 8) & 0xFF;
        wy[k] = (v >> 8) & 0xFF;
        const int xa = clampInt(x, s.minX, s.maxX), xb = clampInt(x + 1, s.minX, s.maxX);
        const std::uint32_t* rowA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
        const std::uint32_t* rowB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
        t[0][k] = rowA[xa];
        t[1][k] = rowA[xb];
        t[2][k] = rowB[xa];
        t[3][k] = rowB[xb];
    }
    auto spread = [](const std::uint32_t* w32) {
        __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(w32));
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        return std::pair{_mm_unpacklo_epi32(w, w), _mm_unpackhi_epi32(w, w)};
    };
    const auto [wxLo, wxHi] = spread(wx);
    const auto [wyLo, wyHi] = spread(wy);
    const __m128i zero = _mm_setzero_si128();
    __m128i rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(t[k]));
    const __m128i lo = lerpSse(lerpSse(_mm_unpacklo_epi8(rows[0], zero), _mm_unpacklo_epi8(rows[1], zero), wxLo),
                               lerpSse(_mm_unpacklo_epi8(rows[2], zero), _mm_unpacklo_epi8(rows[3], zero), wxLo), wyLo);
    const __m128i hi = lerpSse(lerpSse(_mm_unpackhi_epi8(rows[0], zero), _mm_unpackhi_epi8(rows[1], zero), wxHi),
                               lerpSse(_mm_unpackhi_epi8(rows[2], zero), _mm_unpackhi_epi8(rows[3], zero), wxHi), wyHi);
    return _mm_packus_epi16(lo, hi);
}

inline __m128i factorSse(const Span& s) {
    // Memory order of a pixel's bytes is b, g, r, a.
    const std::int16_t b = static_cast<std::int16_t>(s.factor[2]), g = static_cast<std::int16_t>(s.factor[1]);
    const std::int16_t r = static_cast<std::int16_t>(s.factor[0]), a = static_cast<std::int16_t>(s.factor[3]);
    return _mm_setr_epi16(b, g, r, a, b, g, r, a);
}

template <Sample S, bool M, Op O>
struct Sse2Span {
    static void run(const Span& s, std::uint32_t* dst, int n, std::uint32_t u, std::uint32_t v) {
        const std::uint32_t* straight = nullptr;
        if constexpr (S == Sample::STRAIGHT)
            straight = s.texels + static_cast<std::size_t>(fixedFloor(v)) * s.stride + fixedFloor(u);
        if constexpr (S == Sample::BILINEAR) u -= HALF_TEXEL, v -= HALF_TEXEL;
        const __m128i factor = factorSse(s);
        // SSE2 has no cheap masked store: a span's last few pixels go through this copy instead.
        alignas(16) std::uint32_t tail[4] = {};
        for (int i = 0; i < n; i += 4) {
            const int left = n - i;
            __m128i p;
            if constexpr (S == Sample::STRAIGHT) {
                if (left >= 4) {
                    p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(straight + i));
                } else {
                    std::memcpy(tail, straight + i, static_cast<std::size_t>(left) * 4);
                    p = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
                }
            } else if constexpr (S == Sample::NEAREST) {
                alignas(16) std::uint32_t t[4];
                for (int k = 0; k < 4; ++k, u += s.du, v += s.dv) t[k] = nearestTexel(s, u, v);
                p = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
            } else {
                p = bilinearSse(s, u, v);
            }
            if constexpr (M) p = modulateSse(p, factor);
            std::uint32_t* out = dst + i;
            if (left < 4) {
                std::memcpy(tail, out, static_cast<std::size_t>(left) * 4);
                out = tail;
            }
            if constexpr (O == Op::COPY) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p);
            } else {
                __m128i* d = reinterpret_cast<__m128i*>(out);
                _mm_storeu_si128(d, blendSse<O>(p, _mm_loadu_si128(d)));
            }
            if (left < 4) std::memcpy(dst + i, tail, static_cast<std::size_t>(left) * 4);
        }
    }
};

constexpr SpanTable SSE2_SPANS = makeTable<Sse2Span>();

// ---- AVX2 (chosen at run time): eight pixels at a time, texels gathered --------------------------

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i div255Avx(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

AVX2 inline __m256i alphaAvx(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

template <Op O>
AVX2 inline __m256i blendWideAvx(__m256i s, __m256i d) {
    const __m256i full = _mm256_set1_epi16(255);
    if constexpr (O == Op::NORMAL) {
        return _mm256_add_epi16(s, div255Avx(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alphaAvx(s)))));
    } else if constexpr (O == Op::MULTIPLY) {
        return _mm256_add_epi16(_mm256_add_epi16(div255Avx(_mm256_mullo_epi16(s, d)),
                                                 div255Avx(_mm256_mullo_epi16(s, _mm256_sub_epi16(full, alphaAvx(d))))),
                                div255Avx(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alphaAvx(s)))));
    } else {
        static_assert(O == Op::SCREEN);
        return _mm256_sub_epi16(_mm256_add_epi16(s, d), div255Avx(_mm256_mullo_epi16(s, d)));
    }
}

template <Op O>
AVX2 inline __m256i blendAvx(__m256i s, __m256i d) {
    if constexpr (O == Op::ADD) {
        return _mm256_adds_epu8(s, d);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        return _mm256_packus_epi16(blendWideAvx<O>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                                   blendWideAvx<O>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
    }
}

AVX2 inline __m256i modulateAvx(__m256i p, __m256i factor) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(div255Avx(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), factor)),
                               div255Avx(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), factor)));
}

AVX2 inline __m256i clampAvx(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

AVX2 inline __m256i lerpAvx(__m256i p, __m256i q, __m256i w) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w)), _mm256_mullo_epi16(q, w)),
        8);
}

// The 8-bit fraction of each 16.16 lane, in both 16-bit halves of its lane.
AVX2 inline __m256i weightAvx(__m256i f) {
    const __m256i w = _mm256_and_si256(_mm256_srli_epi32(f, 8), _mm256_set1_epi32(0xFF));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// Reads the texel at each of the eight indices and the one after it: left and right, in lane order.
AVX2 inline void texelPairsAvx(const int* base, __m256i index, __m256i& left, __m256i& right) {
    const auto* pairs = reinterpret_cast<const long long*>(base);
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Pixels 0-3 and 4-7, each as [left, right] pairs, regrouped as [lefts | rights].
    const __m256i a =
        _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(index), 4), even);
    const __m256i b =
        _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(index, 1), 4), even);
    left = _mm256_permute2x128_si256(a, b, 0x20);
    right = _mm256_permute2x128_si256(a, b, 0x31);
}

template <Sample S, bool M, Op O>
struct Avx2Span {
    AVX2 static void run(const Span& s, std::uint32_t* dst, int n, std::uint32_t u0, std::uint32_t v0) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const std::uint32_t* straight = nullptr;
        if constexpr (S == Sample::STRAIGHT)
            straight = s.texels + static_cast<std::size_t>(fixedFloor(v0)) * s.stride + fixedFloor(u0);
        if constexpr (S == Sample::BILINEAR) u0 -= HALF_TEXEL, v0 -= HALF_TEXEL;
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u0)),
                                     _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(s.du))));
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v0)),
                                     _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(s.dv))));
        const __m256i du8 = _mm256_set1_epi32(static_cast<int>(s.du * 8));
        const __m256i dv8 = _mm256_set1_epi32(static_cast<int>(s.dv * 8));
        const __m256i minX = _mm256_set1_epi32(s.minX), maxX = _mm256_set1_epi32(s.maxX);
        const __m256i minY = _mm256_set1_epi32(s.minY), maxY = _mm256_set1_epi32(s.maxY);
        const __m256i stride = _mm256_set1_epi32(s.stride), one = _mm256_set1_epi32(1);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const std::int16_t fb = static_cast<std::int16_t>(s.factor[2]), fg = static_cast<std::int16_t>(s.factor[1]);
        const std::int16_t fr = static_cast<std::int16_t>(s.factor[0]), fa = static_cast<std::int16_t>(s.factor[3]);
        const __m256i factor = _mm256_setr_epi16(fb, fg, fr, fa, fb, fg, fr, fa, fb, fg, fr, fa, fb, fg, fr, fa);
        const int* base = reinterpret_cast<const int*>(s.texels);
        // A source one texel wide has no pairs to read.
        const bool pairs = s.maxX > s.minX;
        // An unscaled, unturned row samples the same two texel rows at one weight, in a straight
        // line: blocks inside the source read them with plain loads.
        const std::uint32_t* lineA = nullptr;
        const std::uint32_t* lineB = nullptr;
        if (S == Sample::BILINEAR && s.du == 0x10000 && s.dv == 0) {
            const int y = fixedFloor(v0);
            lineA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
            lineB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
        }
        const __m256i pairMaxX = _mm256_set1_epi32(s.maxX - 1), fullWeight = _mm256_set1_epi32(0x01000100);
        for (int i = 0; i < n; i += 8) {
            // Lanes past the span's end are computed (their texel reads are clamped like any other)
            // but neither read from nor written to the frame.
            const bool whole = n - i >= 8;
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
            __m256i p;
            if constexpr (S == Sample::STRAIGHT) {
                p = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(straight + i))
                          : _mm256_maskload_epi32(reinterpret_cast<const int*>(straight + i), mask);
            } else if constexpr (S == Sample::NEAREST) {
                const __m256i x = clampAvx(_mm256_srai_epi32(u, 16), minX, maxX);
                const __m256i y = clampAvx(_mm256_srai_epi32(v, 16), minY, maxY);
                p = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), 4);
            } else {
                const __m256i x = _mm256_srai_epi32(u, 16), y = _mm256_srai_epi32(v, 16);
                const __m256i rowA = _mm256_mullo_epi32(clampAvx(y, minY, maxY), stride);
                const __m256i rowB = _mm256_mullo_epi32(clampAvx(_mm256_add_epi32(y, one), minY, maxY), stride);
                __m256i t00, t01, t10, t11, wx = weightAvx(u);
                const int bx = fixedFloor(u0 + static_cast<std::uint32_t>(i) * s.du);
                if (lineA && bx >= s.minX && bx + 8 <= s.maxX) {
                    t00 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineA + bx));
                    t01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineA + bx + 1));
                    t10 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineB + bx));
                    t11 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineB + bx + 1));
                } else if (pairs) {
                    // Each texel with its right neighbour in one 8-byte read: half the gathered
                    // elements. Past either side both texels of the reference are the edge texel,
                    // which the pair next to the edge gives with the weight all on that side.
                    const __m256i xa = clampAvx(x, minX, pairMaxX);
                    wx = _mm256_andnot_si256(_mm256_cmpgt_epi32(minX, x), wx);
                    wx = _mm256_blendv_epi8(wx, fullWeight, _mm256_cmpgt_epi32(x, pairMaxX));
                    texelPairsAvx(base, _mm256_add_epi32(rowA, xa), t00, t01);
                    texelPairsAvx(base, _mm256_add_epi32(rowB, xa), t10, t11);
                } else {
                    const __m256i xa = clampAvx(x, minX, maxX), xb = clampAvx(_mm256_add_epi32(x, one), minX, maxX);
                    t00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xa), 4);
                    t01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xb), 4);
                    t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xa), 4);
                    t11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xb), 4);
                }
                const __m256i wy = weightAvx(v);
                const __m256i wxLo = _mm256_unpacklo_epi32(wx, wx), wxHi = _mm256_unpackhi_epi32(wx, wx);
                const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
                const __m256i lo =
                    lerpAvx(lerpAvx(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero), wxLo),
                            lerpAvx(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero), wxLo), wyLo);
                const __m256i hi =
                    lerpAvx(lerpAvx(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero), wxHi),
                            lerpAvx(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero), wxHi), wyHi);
                p = _mm256_packus_epi16(lo, hi);
            }
            if constexpr (S != Sample::STRAIGHT) {
                u = _mm256_add_epi32(u, du8);
                v = _mm256_add_epi32(v, dv8);
            }
            if constexpr (M) p = modulateAvx(p, factor);
            __m256i out = p;
            if constexpr (O != Op::COPY) {
                // Clear texels leave the frame as it is in every mode: nothing to read or write.
                if (_mm256_testz_si256(p, p)) continue;
                const bool opaque = O == Op::NORMAL && _mm256_movemask_epi8(_mm256_cmpeq_epi32(
                                                           _mm256_and_si256(p, alphaMask), alphaMask)) == -1;
                if (!opaque) {
                    const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i))
                                            : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
                    out = blendAvx<O>(p, d);
                }
            }
            if (whole)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
            else
                _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, out);
        }
    }
};

#undef AVX2

constexpr SpanTable AVX2_SPANS = makeTable<Avx2Span>();

// ---- AVX-512 (chosen at run time): sixteen pixels at a time, tails under a lane mask -------------

#define AVX512 __attribute__((target("avx512f,avx512bw")))
// GCC 12's AVX-512 intrinsics start their results from an undefined register, which it then
// reports as maybe used uninitialised wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

AVX512 inline __m512i div255Avx512(__m512i x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

AVX512 inline __m512i alphaAvx512(__m512i p16) {
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

template <Op O>
AVX512 inline __m512i blendWideAvx512(__m512i s, __m512i d) {
    const __m512i full = _mm512_set1_epi16(255);
    if constexpr (O == Op::NORMAL) {
        return _mm512_add_epi16(s, div255Avx512(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, alphaAvx512(s)))));
    } else if constexpr (O == Op::MULTIPLY) {
        return _mm512_add_epi16(
            _mm512_add_epi16(div255Avx512(_mm512_mullo_epi16(s, d)),
                             div255Avx512(_mm512_mullo_epi16(s, _mm512_sub_epi16(full, alphaAvx512(d))))),
            div255Avx512(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, alphaAvx512(s)))));
    } else {
        static_assert(O == Op::SCREEN);
        return _mm512_sub_epi16(_mm512_add_epi16(s, d), div255Avx512(_mm512_mullo_epi16(s, d)));
    }
}

template <Op O>
AVX512 inline __m512i blendAvx512(__m512i s, __m512i d) {
    if constexpr (O == Op::ADD) {
        return _mm512_adds_epu8(s, d);
    } else {
        const __m512i zero = _mm512_setzero_si512();
        return _mm512_packus_epi16(blendWideAvx512<O>(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero)),
                                   blendWideAvx512<O>(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero)));
    }
}

AVX512 inline __m512i modulateAvx512(__m512i p, __m512i factor) {
    const __m512i zero = _mm512_setzero_si512();
    return _mm512_packus_epi16(div255Avx512(_mm512_mullo_epi16(_mm512_unpacklo_epi8(p, zero), factor)),
                               div255Avx512(_mm512_mullo_epi16(_mm512_unpackhi_epi8(p, zero), factor)));
}

AVX512 inline __m512i clampAvx512(__m512i v, __m512i lo, __m512i hi) {
    return _mm512_min_epi32(_mm512_max_epi32(v, lo), hi);
}

AVX512 inline __m512i lerpAvx512(__m512i p, __m512i q, __m512i w) {
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(p, _mm512_sub_epi16(_mm512_set1_epi16(256), w)), _mm512_mullo_epi16(q, w)),
        8);
}

AVX512 inline __m512i weightAvx512(__m512i f) {
    const __m512i w = _mm512_and_si512(_mm512_srli_epi32(f, 8), _mm512_set1_epi32(0xFF));
    return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

AVX512 inline void texelPairsAvx512(const int* base, __m512i index, __m512i& left, __m512i& right) {
    const __m512i a = _mm512_i32gather_epi64(_mm512_castsi512_si256(index), base, 4);
    const __m512i b = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(index, 1), base, 4);
    left =
        _mm512_permutex2var_epi32(a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
    right =
        _mm512_permutex2var_epi32(a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
}

template <Sample S, bool M, Op O>
struct Avx512Span {
    AVX512 static void run(const Span& s, std::uint32_t* dst, int n, std::uint32_t u0, std::uint32_t v0) {
        const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const std::uint32_t* straight = nullptr;
        if constexpr (S == Sample::STRAIGHT)
            straight = s.texels + static_cast<std::size_t>(fixedFloor(v0)) * s.stride + fixedFloor(u0);
        if constexpr (S == Sample::BILINEAR) u0 -= HALF_TEXEL, v0 -= HALF_TEXEL;
        __m512i u = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(u0)),
                                     _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(s.du))));
        __m512i v = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(v0)),
                                     _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(s.dv))));
        const __m512i du16 = _mm512_set1_epi32(static_cast<int>(s.du * 16));
        const __m512i dv16 = _mm512_set1_epi32(static_cast<int>(s.dv * 16));
        const __m512i minX = _mm512_set1_epi32(s.minX), maxX = _mm512_set1_epi32(s.maxX);
        const __m512i minY = _mm512_set1_epi32(s.minY), maxY = _mm512_set1_epi32(s.maxY);
        const __m512i stride = _mm512_set1_epi32(s.stride), one = _mm512_set1_epi32(1);
        const __m512i zero = _mm512_setzero_si512();
        const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
        const __m512i factor = _mm512_set1_epi64(static_cast<long long>(
            static_cast<std::uint64_t>(s.factor[2]) | static_cast<std::uint64_t>(s.factor[1]) << 16 |
            static_cast<std::uint64_t>(s.factor[0]) << 32 | static_cast<std::uint64_t>(s.factor[3]) << 48));
        const int* base = reinterpret_cast<const int*>(s.texels);
        const bool pairs = s.maxX > s.minX;
        // As in the AVX2 kernel: plain loads for an unscaled, unturned row.
        const std::uint32_t* lineA = nullptr;
        const std::uint32_t* lineB = nullptr;
        if (S == Sample::BILINEAR && s.du == 0x10000 && s.dv == 0) {
            const int y = fixedFloor(v0);
            lineA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
            lineB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
        }
        const __m512i pairMaxX = _mm512_set1_epi32(s.maxX - 1), fullWeight = _mm512_set1_epi32(0x01000100);
        for (int i = 0; i < n; i += 16) {
            const int left = n - i;
            const __mmask16 mask =
                left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
            __m512i p;
            if constexpr (S == Sample::STRAIGHT) {
                p = _mm512_maskz_loadu_epi32(mask, straight + i);
            } else if constexpr (S == Sample::NEAREST) {
                const __m512i x = clampAvx512(_mm512_srai_epi32(u, 16), minX, maxX);
                const __m512i y = clampAvx512(_mm512_srai_epi32(v, 16), minY, maxY);
                p = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_mullo_epi32(y, stride), x), base, 4);
            } else {
                const __m512i x = _mm512_srai_epi32(u, 16), y = _mm512_srai_epi32(v, 16);
                const __m512i rowA = _mm512_mullo_epi32(clampAvx512(y, minY, maxY), stride);
                const __m512i rowB = _mm512_mullo_epi32(clampAvx512(_mm512_add_epi32(y, one), minY, maxY), stride);
                __m512i t00, t01, t10, t11, wx = weightAvx512(u);
                const int bx = fixedFloor(u0 + static_cast<std::uint32_t>(i) * s.du);
                if (lineA && bx >= s.minX && bx + 16 <= s.maxX) {
                    t00 = _mm512_loadu_si512(lineA + bx);
                    t01 = _mm512_loadu_si512(lineA + bx + 1);
                    t10 = _mm512_loadu_si512(lineB + bx);
                    t11 = _mm512_loadu_si512(lineB + bx + 1);
                } else if (pairs) {
                    // As in the AVX2 kernel: texel pairs, the weight moved to the edge past a side.
                    const __m512i xa = clampAvx512(x, minX, pairMaxX);
                    wx = _mm512_mask_mov_epi32(wx, _mm512_cmpgt_epi32_mask(minX, x), zero);
                    wx = _mm512_mask_mov_epi32(wx, _mm512_cmpgt_epi32_mask(x, pairMaxX), fullWeight);
                    texelPairsAvx512(base, _mm512_add_epi32(rowA, xa), t00, t01);
                    texelPairsAvx512(base, _mm512_add_epi32(rowB, xa), t10, t11);
                } else {
                    const __m512i xa = clampAvx512(x, minX, maxX);
                    const __m512i xb = clampAvx512(_mm512_add_epi32(x, one), minX, maxX);
                    t00 = _mm512_i32gather_epi32(_mm512_add_epi32(rowA, xa), base, 4);
                    t01 = _mm512_i32gather_epi32(_mm512_add_epi32(rowA, xb), base, 4);
                    t10 = _mm512_i32gather_epi32(_mm512_add_epi32(rowB, xa), base, 4);
                    t11 = _mm512_i32gather_epi32(_mm512_add_epi32(rowB, xb), base, 4);
                }
                const __m512i wy = weightAvx512(v);
                const __m512i wxLo = _mm512_unpacklo_epi32(wx, wx), wxHi = _mm512_unpackhi_epi32(wx, wx);
                const __m512i wyLo = _mm512_unpacklo_epi32(wy, wy), wyHi = _mm512_unpackhi_epi32(wy, wy);
                const __m512i lo = lerpAvx512(
                    lerpAvx512(_mm512_unpacklo_epi8(t00, zero), _mm512_unpacklo_epi8(t01, zero), wxLo),
                    lerpAvx512(_mm512_unpacklo_epi8(t10, zero), _mm512_unpacklo_epi8(t11, zero), wxLo), wyLo);
                const __m512i hi = lerpAvx512(
                    lerpAvx512(_mm512_unpackhi_epi8(t00, zero), _mm512_unpackhi_epi8(t01, zero), wxHi),
                    lerpAvx512(_mm512_unpackhi_epi8(t10, zero), _mm512_unpackhi_epi8(t11, zero), wxHi), wyHi);
                p = _mm512_packus_epi16(lo, hi);
            }
            if constexpr (S != Sample::STRAIGHT) {
                u = _mm512_add_epi32(u, du16);
                v = _mm512_add_epi32(v, dv16);
            }
            if constexpr (M) p = modulateAvx512(p, factor);
            __m512i out = p;
            if constexpr (O != Op::COPY) {
                // Clear texels leave the frame as it is in every mode: nothing to read or write.
                if (_mm512_test_epi32_mask(p, p) == 0) continue;
                const bool opaque =
                    O == Op::NORMAL && _mm512_cmpeq_epi32_mask(_mm512_and_si512(p, alphaMask), alphaMask) == 0xFFFF;
                if (!opaque) out = blendAvx512<O>(p, _mm512_maskz_loadu_epi32(mask, dst + i));
            }
            _mm512_mask_storeu_epi32(dst + i, mask, out);
        }
    }
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef AVX512

constexpr SpanTable AVX512_SPANS = makeTable<Avx512Span>();

#endif  // TESSALINES_X86

Isa detectIsa() {
#ifdef TESSALINES_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return Isa::AVX512;
    if (__builtin_cpu_supports("avx2")) return Isa::AVX2;
    return Isa::SSE2;
#else
    return Isa::SCALAR;
#endif
}

std::atomic<Isa> g_isa{detectIsa()};

const SpanTable& spans(Isa isa) {
    switch (isa) {
#ifdef TESSALINES_X86
        case Isa::AVX512:
            return AVX512_SPANS;
        case Isa::AVX2:
            return AVX2_SPANS;
        case Isa::SSE2:
            return SSE2_SPANS;
#endif
        default:
            return SCALAR_SPANS;
    }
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
        const Op op = general ? Op::COPY : static_cast<Op>(q.blend);
        if (general) _blend = table.get(Sample::STRAIGHT, false, static_cast<Op>(q.blend));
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

Isa QuadRasterizer::bestIsa() { return detectIsa(); }
Isa QuadRasterizer::isa() { return g_isa.load(std::memory_order_relaxed); }
void QuadRasterizer::forceIsa(Isa isa) {
    g_isa.store(static_cast<int>(isa) > static_cast<int>(detectIsa()) ? detectIsa() : isa, std::memory_order_relaxed);
}
const char* QuadRasterizer::isaName(Isa isa) {
    switch (isa) {
        case Isa::AVX512:
            return "avx512";
        case Isa::AVX2:
            return "avx2";
        case Isa::SSE2:
            return "sse2";
        case Isa::SCALAR:
            break;
    }
    return "scalar";
}

void QuadRasterizer::blendRow(BlendMode mode, const std::uint32_t* src, std::uint32_t* dst, int n) {
    if (n <= 0) return;
    const Span run{src, 0, 0, 0, 0, 0, 0x10000, 0, {}};
    spans(isa()).get(Sample::STRAIGHT, false, static_cast<Op>(mode))(run, dst, n, 0, 0);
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
    const SpanDrawer drawSpan(q, spans(isa()));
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
