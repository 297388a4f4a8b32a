#pragma once
// Per-channel colour multipliers and offsets applied when a bitmap or display object is drawn.
#include "platform/core/Int.hpp"

namespace platform {

struct ColorTransform {
    Float redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    Float redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    ColorTransform() = default;
    ColorTransform(Float rm, Float gm, Float bm, Float am, Float ro = 0, Float go = 0, Float bo = 0, Float ao = 0)
        : redMultiplier(rm),
          greenMultiplier(gm),
          blueMultiplier(bm),
          alphaMultiplier(am),
          redOffset(ro),
          greenOffset(go),
          blueOffset(bo),
          alphaOffset(ao) {}

    // this followed by second.
    void concat(const ColorTransform& second);
    bool isIdentity() const { return *this == ColorTransform(); }
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace platform
