#pragma once
// What the span kernels share: a span and the table of one instruction set's kernels, filled by each
// set's file (SpanKernelsScalar.cpp, SpanKernelsSse2.cpp, SpanKernelsAvx2.cpp, SpanKernelsAvx512.cpp),
// the texel arithmetic common to several, and the table of the instruction set chosen at run time
// (InstructionSet.cpp). QuadRasterizer.cpp prepares quads and walks their rows; each span of a row is
// drawn by one of these kernels.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/render/BlendMode.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"

#if defined(__x86_64__) || defined(__i386__)
#define TESSALINES_X86 1
#endif

namespace platform::raster {

// How a span reads its texels: a straight run of one texture row (unit scale, unturned, within the
// texture), the nearest texel, or four texels mixed.
enum class Sample : std::uint8_t { STRAIGHT, NEAREST, BILINEAR };
// What a span does with its coloured texels: a blend mode's formula, or COPY, which stores them as
// they are (into the colour-transform buffer). Derived from BlendMode, not restated: a mode's Op is
// the mode's own value, so each mode has its Op and a kernel hands it back to the mode's formula,
// and COPY is the value past the modes.
enum class Op : std::uint8_t { COPY = BLEND_MODE_COUNT };
constexpr std::size_t OP_COUNT = BLEND_MODE_COUNT + 1;

// The span operation of a blend mode, and the mode of a blending one.
constexpr Op opOf(BlendMode mode) { return static_cast<Op>(mode); }
constexpr BlendMode modeOf(Op op) { return static_cast<BlendMode>(op); }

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
    // Whose kernels these are: the tests check that each set draws with its own.
    Isa isa;
    SpanFunction f[3][2][OP_COUNT];  // [Sample][modulated][Op]
    SpanFunction get(Sample s, bool modulated, Op op) const {
        return f[static_cast<int>(s)][modulated][static_cast<int>(op)];
    }
};

// One kernel per Op, every Op: a kernel that lacks a mode's formula fails to compile.
template <template <Sample, bool, Op> class Kernel, Sample S, bool M, std::size_t... O>
constexpr void fillOps(SpanTable& t, std::index_sequence<O...>) {
    ((t.f[static_cast<int>(S)][M][O] = &Kernel<S, M, static_cast<Op>(O)>::run), ...);
}

template <template <Sample, bool, Op> class Kernel>
constexpr SpanTable makeTable(Isa isa) {
    SpanTable t{};
    t.isa = isa;
    constexpr auto ops = std::make_index_sequence<OP_COUNT>{};
    fillOps<Kernel, Sample::STRAIGHT, false>(t, ops);
    fillOps<Kernel, Sample::STRAIGHT, true>(t, ops);
    fillOps<Kernel, Sample::NEAREST, false>(t, ops);
    fillOps<Kernel, Sample::NEAREST, true>(t, ops);
    fillOps<Kernel, Sample::BILINEAR, false>(t, ops);
    fillOps<Kernel, Sample::BILINEAR, true>(t, ops);
    return t;
}

constexpr int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int fixedFloor(std::uint32_t f) { return static_cast<std::int32_t>(f) >> 16; }
// Bilinear sampling mixes the texels around a position half a texel up and left of the centre.
constexpr std::uint32_t HALF_TEXEL = 0x8000;

inline std::uint32_t nearestTexel(const Span& s, std::uint32_t u, std::uint32_t v) {
    const int x = clampInt(fixedFloor(u), s.minX, s.maxX), y = clampInt(fixedFloor(v), s.minY, s.maxY);
    return s.texels[static_cast<std::size_t>(y) * s.stride + x];
}

// Each instruction set's kernels (the vector sets on x86 only).
extern const SpanTable SCALAR_SPANS;
#ifdef TESSALINES_X86
extern const SpanTable SSE2_SPANS;
extern const SpanTable AVX2_SPANS;
extern const SpanTable AVX512_SPANS;
#endif

// The instruction set the kernels are taken from (InstructionSet.cpp chooses it).
extern std::atomic<Isa> g_isa;

// The kernels of isa: plain C++ for a set this build has no kernels of.
inline const SpanTable& spans(Isa isa) {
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

// The kernels of the instruction set in use (QuadRasterizer::isa(), inlined where spans are drawn).
inline const SpanTable& currentSpans() { return spans(g_isa.load(std::memory_order_relaxed)); }

}  // namespace platform::raster
