// The run-time choice of instruction set for the span kernels: the best this processor has, unless
// a test or benchmark forces another.
#include "platform/render/cpu/QuadRasterizer.hpp"
#include "platform/render/cpu/SpanKernels.hpp"

namespace platform {

namespace raster {

namespace {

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

}  // namespace

std::atomic<Isa> g_isa{detectIsa()};

}  // namespace raster

using raster::detectIsa;
using raster::g_isa;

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

}  // namespace platform
