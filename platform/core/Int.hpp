#pragma once
// The number model: Int is a wrapping signed 32-bit integer, Float a double. Every
// Float-to-Int conversion in the code base goes through toInt so that NaN, infinities and huge
// values behave one defined way instead of being undefined behaviour.
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

using Int = std::int32_t;
using Float = double;

// Truncation toward zero; NaN gives 0; values beyond the Int range saturate at its ends.
constexpr Int toInt(Float value) noexcept {
    if (value != value) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<Int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

// Two's-complement wrapping arithmetic: an Int that overflows wraps, never undefined behaviour.
constexpr Int wrapAdd(Int a, Int b) noexcept {
    return static_cast<Int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr Int wrapSub(Int a, Int b) noexcept {
    return static_cast<Int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr Int wrapMul(Int a, Int b) noexcept {
    return static_cast<Int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Shift left on the bit pattern, so a set bit moves into the sign instead of being undefined.
constexpr Int shiftLeft(Int a, int bits) noexcept {
    return static_cast<Int>(static_cast<std::uint32_t>(a) << (bits & 31));
}

}  // namespace platform
