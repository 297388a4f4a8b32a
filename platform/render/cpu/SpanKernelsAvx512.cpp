// The AVX-512 kernels (chosen at run time): sixteen pixels at a time, tails under a lane mask.
#include "platform/render/cpu/SpanKernels.hpp"

#ifdef TESSALINES_X86

#include <immintrin.h>

namespace platform::raster {

namespace {

// Compiles each function marked with it for AVX-512F and AVX-512BW whatever the build's flags, so
// none of them may run on a processor lacking either; BW supplies the byte and 16-bit operations.
#define AVX512 __attribute__((target("avx512f,avx512bw")))
// GCC 12's AVX-512 intrinsics start their results from an undefined register, which it then
// reports as maybe used uninitialised wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Rounded division by 255 for lanes up to 255 × 255, taking the high half of (x + 128) × 257. For
// x = 128, 256 × 257 = 65792 gives 1; for x = 65025, 65153 × 257 = 16744321 gives 255.
AVX512 inline __m512i div255Avx512(__m512i x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// Spreads the fourth 16-bit lane of each group of four, a widened pixel's alpha, over that pixel's
// channels; both shuffles work within each 128-bit lane.
AVX512 inline __m512i alphaAvx512(__m512i p16) {
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Works on channels widened to 16 bits and divides each product by 255 separately; sums may pass
// 255 and are saturated by the caller's pack.
template <Op O>
AVX512 inline __m512i blendWideAvx512(__m512i s, __m512i d) {
    const __m512i full = _mm512_set1_epi16(255);
    if constexpr (O == opOf(BlendMode::NORMAL)) {
        return _mm512_add_epi16(s, div255Avx512(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, alphaAvx512(s)))));
    } else if constexpr (O == opOf(BlendMode::MULTIPLY)) {
        return _mm512_add_epi16(
            _mm512_add_epi16(div255Avx512(_mm512_mullo_epi16(s, d)),
                             div255Avx512(_mm512_mullo_epi16(s, _mm512_sub_epi16(full, alphaAvx512(d))))),
            div255Avx512(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, alphaAvx512(s)))));
    } else {
        static_assert(O == opOf(BlendMode::SCREEN),
                      "every blend mode needs its formula in every instruction set's kernels");
        return _mm512_sub_epi16(_mm512_add_epi16(s, d), div255Avx512(_mm512_mullo_epi16(s, d)));
    }
}

// ADD is a saturating byte add with no widening. The other modes widen bytes against zero, blend
// and pack back; unpack and pack both act within each 128-bit lane, so pixels return to their
// places.
template <Op O>
AVX512 inline __m512i blendAvx512(__m512i s, __m512i d) {
    if constexpr (O == opOf(BlendMode::ADD)) {
        return _mm512_adds_epu8(s, d);
    } else {
        const __m512i zero = _mm512_setzero_si512();
        return _mm512_packus_epi16(blendWideAvx512<O>(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero)),
                                   blendWideAvx512<O>(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero)));
    }
}

// Each channel is multiplied by its 16-bit factor lane and divided by 255 with rounding.
AVX512 inline __m512i modulateAvx512(__m512i p, __m512i factor) {
    const __m512i zero = _mm512_setzero_si512();
    return _mm512_packus_epi16(div255Avx512(_mm512_mullo_epi16(_mm512_unpacklo_epi8(p, zero), factor)),
                               div255Avx512(_mm512_mullo_epi16(_mm512_unpackhi_epi8(p, zero), factor)));
}

AVX512 inline __m512i clampAvx512(__m512i v, __m512i lo, __m512i hi) {
    return _mm512_min_epi32(_mm512_max_epi32(v, lo), hi);
}

// Computes (p(256 − w) + qw) >> 8 with w in 0..256; the sum is at most 255 × 256, so 16 bits hold
// it. Example: p = 100, q = 200 and w = 64 give (19200 + 12800) >> 8 = 125.
AVX512 inline __m512i lerpAvx512(__m512i p, __m512i q, __m512i w) {
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(p, _mm512_sub_epi16(_mm512_set1_epi16(256), w)), _mm512_mullo_epi16(q, w)),
        8);
}

// Takes the top byte of each coordinate's 16-bit fraction and puts it in both 16-bit halves:
// 0x00058040 gives 0x80, so 0x00800080.
AVX512 inline __m512i weightAvx512(__m512i f) {
    const __m512i w = _mm512_and_si512(_mm512_srli_epi32(f, 8), _mm512_set1_epi32(0xFF));
    return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

// Each 64-bit gather reads the texel at an index and the next one; the permutes take the even
// 32-bit elements of a then b as left, and the odd ones as right.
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
    // Lane k starts at u0 + k·du; each block of 16 moves every lane by 16·du, wrapping like the
    // scalar kernel's unsigned adds.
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
        // Factors are packed b, g, r, a from low to high 16 bits, the bytes' memory order, so one
        // pattern fits every widened pixel.
        const __m512i factor = _mm512_set1_epi64(static_cast<long long>(
            static_cast<std::uint64_t>(s.factor[2]) | static_cast<std::uint64_t>(s.factor[1]) << 16 |
            static_cast<std::uint64_t>(s.factor[0]) << 32 | static_cast<std::uint64_t>(s.factor[3]) << 48));
        const int* base = reinterpret_cast<const int*>(s.texels);
        // A one-column rectangle has no pair to fetch, so it takes the four-gather path.
        const bool pairs = s.maxX > s.minX;
        // As in the AVX2 kernel: plain loads for an unscaled, unturned row.
        const std::uint32_t* lineA = nullptr;
        const std::uint32_t* lineB = nullptr;
        // This case needs exactly one texel per pixel on one row: pixel bx + k uses columns bx + k
        // and bx + k + 1 with one weight, so rows load whole.
        if (S == Sample::BILINEAR && s.du == 0x10000 && s.dv == 0) {
            const int y = fixedFloor(v0);
            lineA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
            lineB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
        }
        const __m512i pairMaxX = _mm512_set1_epi32(s.maxX - 1), fullWeight = _mm512_set1_epi32(0x01000100);
        for (int i = 0; i < n; i += 16) {
            const int left = n - i;
            // Five pixels left give 0x1F, so loads zero lanes 5 to 15 and stores skip them.
            const __mmask16 mask =
                left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
            __m512i p;
            if constexpr (S == Sample::STRAIGHT) {
                p = _mm512_maskz_loadu_epi32(mask, straight + i);
            } else if constexpr (S == Sample::NEAREST) {
                // Clamping keeps every lane inside the rectangle, including lanes past n, whose
                // results the masked store drops.
                const __m512i x = clampAvx512(_mm512_srai_epi32(u, 16), minX, maxX);
                const __m512i y = clampAvx512(_mm512_srai_epi32(v, 16), minY, maxY);
                p = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_mullo_epi32(y, stride), x), base, 4);
            } else {
                const __m512i x = _mm512_srai_epi32(u, 16), y = _mm512_srai_epi32(v, 16);
                const __m512i rowA = _mm512_mullo_epi32(clampAvx512(y, minY, maxY), stride);
                const __m512i rowB = _mm512_mullo_epi32(clampAvx512(_mm512_add_epi32(y, one), minY, maxY), stride);
                __m512i t00, t01, t10, t11, wx = weightAvx512(u);
                // Example: u0 = 0x50000 after the shift, i = 16 and du = 0x10000 give bx = 21; the
                // loads then read columns 21 to 37, which the test keeps within [minX, maxX].
                const int bx = fixedFloor(u0 + static_cast<std::uint32_t>(i) * s.du);
                if (lineA && bx >= s.minX && bx + 16 <= s.maxX) {
                    t00 = _mm512_loadu_si512(lineA + bx);
                    t01 = _mm512_loadu_si512(lineA + bx + 1);
                    t10 = _mm512_loadu_si512(lineB + bx);
                    t11 = _mm512_loadu_si512(lineB + bx + 1);
                } else if (pairs) {
                    // As in the AVX2 kernel: texel pairs, the weight moved to the edge past a side.
                    const __m512i xa = clampAvx512(x, minX, pairMaxX);
                    // Left of minX, weight 0 keeps texel minX alone; past maxX − 1, weight 256
                    // keeps texel maxX alone. This matches the scalar kernel, whose two columns
                    // clamp to one edge there.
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
                // The Lo weights cover pixels 0 and 1 of each 128-bit lane and the Hi ones cover
                // pixels 2 and 3, to match unpacklo and unpackhi.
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
                // When all 16 alphas are 255, NORMAL's d(255 − α) term is zero, so the texels
                // replace the frame without reading it.
                const bool opaque = O == opOf(BlendMode::NORMAL) &&
                                    _mm512_cmpeq_epi32_mask(_mm512_and_si512(p, alphaMask), alphaMask) == 0xFFFF;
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

}  // namespace

// Holds this file's kernels as a compile-time table for Isa::AVX512.
constexpr SpanTable AVX512_SPANS = makeTable<Avx512Span>(Isa::AVX512);

}  // namespace platform::raster

#endif  // TESSALINES_X86
