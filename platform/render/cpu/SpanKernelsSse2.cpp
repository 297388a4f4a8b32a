// The SSE2 kernels (every x86-64): four pixels at a time, texels fetched one by one.
#include "platform/render/cpu/SpanKernels.hpp"

#ifdef TESSALINES_X86

#include <immintrin.h>

#include <cstring>
#include <utility>

namespace platform::raster {

namespace {

// Divides by 255 with rounding for lanes up to 255 × 255, taking the high half of (x + 128) × 257:
// x = 128 gives 65792 >> 16 = 1.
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
    if constexpr (O == opOf(BlendMode::NORMAL)) {
        // NORMAL adds d scaled by 255 minus the source alpha; with an alpha of 255 that term is 0.
        return _mm_add_epi16(s, div255Sse(_mm_mullo_epi16(d, _mm_sub_epi16(full, alphaSse(s)))));
    } else if constexpr (O == opOf(BlendMode::MULTIPLY)) {
        // MULTIPLY divides each of its three products by 255 before summing them.
        return _mm_add_epi16(_mm_add_epi16(div255Sse(_mm_mullo_epi16(s, d)),
                                           div255Sse(_mm_mullo_epi16(s, _mm_sub_epi16(full, alphaSse(d))))),
                             div255Sse(_mm_mullo_epi16(d, _mm_sub_epi16(full, alphaSse(s)))));
    } else {
        static_assert(O == opOf(BlendMode::SCREEN),
                      "every blend mode needs its formula in every instruction set's kernels");
        return _mm_sub_epi16(_mm_add_epi16(s, d), div255Sse(_mm_mullo_epi16(s, d)));
    }
}

template <Op O>
inline __m128i blendSse(__m128i s, __m128i d) {
    if constexpr (O == opOf(BlendMode::ADD)) {
        // This is a saturating add per byte: 200 + 100 gives 255.
        return _mm_adds_epu8(s, d);
    } else {
        const __m128i zero = _mm_setzero_si128();
        // Sums may pass 255; packing saturates them as the reference's min(v, 255) does.
        return _mm_packus_epi16(blendWideSse<O>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                blendWideSse<O>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    }
}

// Each channel is multiplied by its factor lane and divided by 255 with rounding; a factor of 255
// leaves a channel unchanged and 0 clears it.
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
    // t[c][k] is corner c of pixel k, in the order row A left, row A right, row B left, row B
    // right. Each row of t therefore loads as one register holding one corner of all four pixels.
    alignas(16) std::uint32_t t[4][4];
    alignas(16) std::uint32_t wx[4], wy[4];
    for (int k = 0; k < 4; ++k, u += s.du, v += s.dv) {
        const int x = fixedFloor(u), y = fixedFloor(v);
        // The weights are the fraction's top byte, 0..255, as in the scalar kernel.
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
    // Copies each 32-bit weight into both 16-bit halves, then doubles it up. The first register
    // covers pixels 0 and 1 and the second pixels 2 and 3, matching unpacklo and unpackhi.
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
    // The results are at most 255, so the saturating pack only narrows them.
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
        // Pixels go in groups of four; a last group of 1 to 3 pixels goes through tail.
        for (int i = 0; i < n; i += 4) {
            const int left = n - i;
            __m128i p;
            if constexpr (S == Sample::STRAIGHT) {
                if (left >= 4) {
                    p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(straight + i));
                } else {
                    // Only the remaining texels are read, so the load never passes the row's end;
                    // the rest of tail is still zero, since this is its first use.
                    std::memcpy(tail, straight + i, static_cast<std::size_t>(left) * 4);
                    p = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
                }
            } else if constexpr (S == Sample::NEAREST) {
                alignas(16) std::uint32_t t[4];
                // u and v advance here per pixel, inside the fetch; pixels past n in the last
                // group are fetched and later dropped.
                for (int k = 0; k < 4; ++k, u += s.du, v += s.dv) t[k] = nearestTexel(s, u, v);
                p = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
            } else {
                // bilinearSse advances u and v by four pixels, and its clamps keep the extra tail
                // fetches inside the rectangle.
                p = bilinearSse(s, u, v);
            }
            if constexpr (M) p = modulateSse(p, factor);
            std::uint32_t* out = dst + i;
            // For the last group, the frame's remaining pixels are copied into tail so that the
            // 16-byte load and store below stay inside it.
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
            // Only the remaining pixels go back to the frame; the rest of tail is dropped.
            if (left < 4) std::memcpy(dst + i, tail, static_cast<std::size_t>(left) * 4);
        }
    }
};

}  // namespace

// Holds this file's kernels as a compile-time table for Isa::SSE2.
constexpr SpanTable SSE2_SPANS = makeTable<Sse2Span>(Isa::SSE2);

}  // namespace platform::raster

#endif  // TESSALINES_X86
