#pragma once
// Per-pixel arithmetic on premultiplied 0xAARRGGBB, shared by the bitmap operations and the CPU
// compositor. The vector kernels reproduce these functions bit for bit, so the scalar versions
// are the reference the tests compare them against.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Int.hpp"

namespace platform::pixel {

// x / 255 rounded to nearest, exact for 0 ≤ x ≤ 65535 (the form the vector code uses too).
constexpr std::uint32_t div255(std::uint32_t x) { return ((x + 128) * 257) >> 16; }

constexpr std::uint32_t channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }
constexpr std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Scales all four channels of a premultiplied pixel by f / 255 (an opacity).
constexpr std::uint32_t scale(std::uint32_t p, std::uint32_t f) {
    return pack(div255(channel(p, 24) * f), div255(channel(p, 16) * f), div255(channel(p, 8) * f),
                div255(channel(p, 0) * f));
}

// Scales premultiplied p channel by channel: factor[0..2] for red, green, blue, factor[3] for alpha.
constexpr std::uint32_t modulate(std::uint32_t p, const std::uint16_t factor[4]) {
    return pack(div255(channel(p, 24) * factor[3]), div255(channel(p, 16) * factor[0]),
                div255(channel(p, 8) * factor[1]), div255(channel(p, 0) * factor[2]));
}

// A colour transform prepared for premultiplied pixels. Channel order r, g, b, a; offsets in
// 0..255 units, as DrawQuad and ColorTransform hold them.
struct ColorOp {
    enum class Kind : std::uint8_t { NONE, MODULATE, GENERAL };
    Kind kind = Kind::NONE;
    // MODULATE: premultiplied channel c becomes div255(c · factor[i]); factor[3] scales alpha.
    std::uint16_t factor[4] = {255, 255, 255, 255};
    float mul[4] = {1, 1, 1, 1};
    float off[4] = {0, 0, 0, 0};

    // Non-finite multipliers or offsets make the transform draw nothing (valid() is false).
    static ColorOp make(const float mul[4], const float off[4]) {
        ColorOp op;
        bool identity = true, small = true;
        for (int i = 0; i < 4; ++i) {
            op.mul[i] = mul[i];
            op.off[i] = off[i];
            if (!std::isfinite(mul[i]) || !std::isfinite(off[i])) op.finite = false;
            if (mul[i] != 1 || off[i] != 0) identity = false;
            if (off[i] != 0 || !(mul[i] >= 0 && mul[i] <= 1)) small = false;
        }
        if (identity) return op;
        if (small) {
            // Straight c·m of a pixel with alpha a·ma is, premultiplied, (a·c)·m·ma.
            op.kind = Kind::MODULATE;
            for (int i = 0; i < 3; ++i)
                op.factor[i] = static_cast<std::uint16_t>(toInt(std::round(mul[i] * mul[3] * 255.0)));
            op.factor[3] = static_cast<std::uint16_t>(toInt(std::round(mul[3] * 255.0)));
            return op;
        }
        op.kind = Kind::GENERAL;
        return op;
    }
    bool valid() const { return finite; }

    bool finite = true;
};

// Straight 0..255 value clamped and rounded; NaN gives 0.
inline std::uint32_t clampChannel(float v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint32_t>(toInt(v + 0.5f));
}

// Applies op to one premultiplied pixel: the straight colour goes through in·mul + off, clamped,
// then is premultiplied again.
inline std::uint32_t applyColor(std::uint32_t p, const ColorOp& op) {
    switch (op.kind) {
        case ColorOp::Kind::NONE:
            return p;
        case ColorOp::Kind::MODULATE:
            return modulate(p, op.factor);
        case ColorOp::Kind::GENERAL:
            break;
    }
    const std::uint32_t a = channel(p, 24);
    // A fully transparent pixel has no colour of its own: straight black.
    const float inv = a ? 255.0f / static_cast<float>(a) : 0.0f;
    std::uint32_t sa = clampChannel(static_cast<float>(a) * op.mul[3] + op.off[3]);
    if (sa == 0) return 0;
    std::uint32_t out = sa << 24;
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const float straight = std::min(255.0f, static_cast<float>(channel(p, shift)) * inv);
        const std::uint32_t c = clampChannel(straight * op.mul[i] + op.off[i]);
        out |= div255(c * sa) << shift;
    }
    return out;
}

}  // namespace platform::pixel
