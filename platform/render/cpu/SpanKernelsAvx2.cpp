// The AVX2 kernels (chosen at run time): eight pixels at a time, texels gathered.
#include "platform/render/cpu/SpanKernels.hpp"

#ifdef TESSALINES_X86

#include <immintrin.h>

namespace platform::raster {

namespace {

// Each function marked with this is compiled for AVX2 whatever the build's baseline, so none of
// them may run until the run-time choice has found AVX2 on the processor.
#define AVX2 __attribute__((target("avx2")))

// Rounded x / 255 per unsigned 16-bit lane, as (x + 128) · 257 >> 16; it holds for products of two
// channels. Example: 255·255 = 65025, plus 128 is 65153, times 257 is 16744321, >> 16 gives 255.
AVX2 inline __m256i div255Avx(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Pixels widened to 16-bit words sit as B, G, R, A; this copies word 3 (alpha) into all four words
// of its pixel.
AVX2 inline __m256i alphaAvx(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Premultiplied formulas on widened channels: NORMAL is s + d(255 − αs)/255, MULTIPLY is sd +
// s(255 − αd) + d(255 − αs), each term divided on its own, and SCREEN is s + d − sd/255. Every
// product fits 16 unsigned bits.
template <Op O>
AVX2 inline __m256i blendWideAvx(__m256i s, __m256i d) {
    const __m256i full = _mm256_set1_epi16(255);
    if constexpr (O == opOf(BlendMode::NORMAL)) {
        return _mm256_add_epi16(s, div255Avx(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alphaAvx(s)))));
    } else if constexpr (O == opOf(BlendMode::MULTIPLY)) {
        return _mm256_add_epi16(_mm256_add_epi16(div255Avx(_mm256_mullo_epi16(s, d)),
                                                 div255Avx(_mm256_mullo_epi16(s, _mm256_sub_epi16(full, alphaAvx(d))))),
                                div255Avx(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alphaAvx(s)))));
    } else {
        static_assert(O == opOf(BlendMode::SCREEN),
                      "every blend mode needs its formula in every instruction set's kernels");
        return _mm256_sub_epi16(_mm256_add_epi16(s, d), div255Avx(_mm256_mullo_epi16(s, d)));
    }
}

// ADD works on the packed bytes. Other modes widen each 128-bit lane's low pixels (0, 1, 4, 5) and
// high pixels (2, 3, 6, 7), and packus packs them back into their places.
template <Op O>
AVX2 inline __m256i blendAvx(__m256i s, __m256i d) {
    if constexpr (O == opOf(BlendMode::ADD)) {
        // Saturating byte add: channels 200 and 100 give 255.
        return _mm256_adds_epu8(s, d);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        return _mm256_packus_epi16(blendWideAvx<O>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                                   blendWideAvx<O>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
    }
}

// Scales channel c by factor entry c over 255, in B, G, R, A word order; packus clamps anything
// above 255.
AVX2 inline __m256i modulateAvx(__m256i p, __m256i factor) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(div255Avx(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), factor)),
                               div255Avx(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), factor)));
}

// Signed per-lane clamp, so negative positions go to lo.
AVX2 inline __m256i clampAvx(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// (p·(256 − w) + q·w) >> 8, with w from 0 to 256. The sum is at most 255·256, so it fits. Example:
// p = 0, q = 255, w = 128 gives 127.
AVX2 inline __m256i lerpAvx(__m256i p, __m256i q, __m256i w) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w)), _mm256_mullo_epi16(q, w)),
        8);
}

// The 8-bit fraction of each 16.16 lane, in both 16-bit halves of its lane.
AVX2 inline __m256i weightAvx(__m256i f) {
    // Bits 8–15 of 16.16 are the top fraction bits: u = 3.5 (0x38000) gives 128.
    const __m256i w = _mm256_and_si256(_mm256_srli_epi32(f, 8), _mm256_set1_epi32(0xFF));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// Reads the texel at each of the eight indices and the one after it: left and right, in lane order.
AVX2 inline void texelPairsAvx(const int* base, __m256i index, __m256i& left, __m256i& right) {
    // The gather's scale of 4 bytes on 8-byte elements reads texels index and index + 1 together.
    // index + 1 must therefore lie in the texture, which the caller ensures by clamping to maxX −
    // 1.
    const auto* pairs = reinterpret_cast<const long long*>(base);
    // Even dwords (left texels) go to the low half and odd dwords (right texels) to the high half.
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Pixels 0-3 and 4-7, each as [left, right] pairs, regrouped as [lefts | rights].
    const __m256i a =
        _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(index), 4), even);
    const __m256i b =
        _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(index, 1), 4), even);
    // 0x20 joins the low halves of a and b (L0–L7); 0x31 joins the high halves (R0–R7).
    left = _mm256_permute2x128_si256(a, b, 0x20);
    right = _mm256_permute2x128_si256(a, b, 0x31);
}

template <Sample S, bool M, Op O>
struct Avx2Span {
    // Lane k holds pixel i + k's position. Each block of eight advances u and v by eight steps, so
    // wrapping stays the same as the per-pixel arithmetic.
    AVX2 static void run(const Span& s, std::uint32_t* dst, int n, std::uint32_t u0, std::uint32_t v0) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const std::uint32_t* straight = nullptr;
        // A straight span lies inside the texture, so loads from this pointer are neither clamped
        // nor gathered.
        if constexpr (S == Sample::STRAIGHT)
            straight = s.texels + static_cast<std::size_t>(fixedFloor(v0)) * s.stride + fixedFloor(u0);
        // After this shift, floor gives the upper-left texel and the fraction gives the weight. A
        // centre at 3.5 becomes 3.0, which is all texel 3; a centre at 4.0 becomes 3.5, which is
        // half of texel 3 and half of texel 4.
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
        // Pixels are 0xAARRGGBB, so in memory the bytes run B, G, R, A; factor is laid out to
        // match, with entries 0–3 being r, g, b, a.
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
        // With du = 1.0 and dv = 0, every lane shares one v and one fraction, so the two texel
        // rows and the weights hold for the whole span.
        if (S == Sample::BILINEAR && s.du == 0x10000 && s.dv == 0) {
            // v0 is already shifted by half a texel.
            const int y = fixedFloor(v0);
            lineA = s.texels + static_cast<std::size_t>(clampInt(y, s.minY, s.maxY)) * s.stride;
            lineB = s.texels + static_cast<std::size_t>(clampInt(y + 1, s.minY, s.maxY)) * s.stride;
        }
        // pairMaxX is the largest left column whose right neighbour is still in the source.
        // fullWeight is 256 in both halves, so lerpAvx returns q.
        const __m256i pairMaxX = _mm256_set1_epi32(s.maxX - 1), fullWeight = _mm256_set1_epi32(0x01000100);
        for (int i = 0; i < n; i += 8) {
            // Lanes past the span's end are computed (their texel reads are clamped like any other)
            // but neither read from nor written to the frame.
            const bool whole = n - i >= 8;
            // Lanes below the remaining count are all ones: n − i = 3 selects lanes 0–2.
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
                // Column of the block's first lane. On the plain-load path lane k is at bx + k, so
                // reading up to bx + 8 must stay at or below maxX.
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
                    // Left of the source, the weight becomes 0, so the result is the left texel of
                    // the (minX, minX + 1) pair.
                    wx = _mm256_andnot_si256(_mm256_cmpgt_epi32(minX, x), wx);
                    // Right of pairMaxX, the weight becomes 256, so the result is the right texel
                    // of the (maxX − 1, maxX) pair.
                    wx = _mm256_blendv_epi8(wx, fullWeight, _mm256_cmpgt_epi32(x, pairMaxX));
                    texelPairsAvx(base, _mm256_add_epi32(rowA, xa), t00, t01);
                    texelPairsAvx(base, _mm256_add_epi32(rowB, xa), t10, t11);
                } else {
                    // In a source one texel wide, xa and xb clamp to the same column.
                    const __m256i xa = clampAvx(x, minX, maxX), xb = clampAvx(_mm256_add_epi32(x, one), minX, maxX);
                    t00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xa), 4);
                    t01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, xb), 4);
                    t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xa), 4);
                    t11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, xb), 4);
                }
                const __m256i wy = weightAvx(v);
                // Duplicating dwords gives each widened pixel four copies of its weight, in the
                // same pixel order that unpacklo_epi8 and unpackhi_epi8 use.
                const __m256i wxLo = _mm256_unpacklo_epi32(wx, wx), wxHi = _mm256_unpackhi_epi32(wx, wx);
                const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
                // Mixes horizontally in both texel rows, then vertically.
                const __m256i lo =
                    lerpAvx(lerpAvx(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero), wxLo),
                            lerpAvx(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero), wxLo), wyLo);
                const __m256i hi =
                    lerpAvx(lerpAvx(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero), wxHi),
                            lerpAvx(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero), wxHi), wyHi);
                p = _mm256_packus_epi16(lo, hi);
            }
            // Straight reads index by i, so only sampled spans move u and v.
            if constexpr (S != Sample::STRAIGHT) {
                u = _mm256_add_epi32(u, du8);
                v = _mm256_add_epi32(v, dv8);
            }
            // The colour transform acts on the sampled texel before it is blended.
            if constexpr (M) p = modulateAvx(p, factor);
            __m256i out = p;
            if constexpr (O != Op::COPY) {
                // Clear texels leave the frame as it is in every mode: nothing to read or write.
                if (_mm256_testz_si256(p, p)) continue;
                // Only NORMAL qualifies. When all eight alphas are 255 (tail lanes included), s +
                // d·0 is s, so dst is not read.
                const bool opaque =
                    O == opOf(BlendMode::NORMAL) &&
                    _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, alphaMask), alphaMask)) == -1;
                if (!opaque) {
                    // Masked lanes load as zero without touching memory past the span.
                    const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i))
                                            : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
                    out = blendAvx<O>(p, d);
                }
            }
            // maskstore leaves pixels past n unchanged.
            if (whole)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
            else
                _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, out);
        }
    }
};

#undef AVX2

}  // namespace

// Built at compile time from Avx2Span for every sample kind, modulation and op; spans(Isa::AVX2)
// returns this table.
constexpr SpanTable AVX2_SPANS = makeTable<Avx2Span>(Isa::AVX2);

}  // namespace platform::raster

#endif  // TESSALINES_X86
