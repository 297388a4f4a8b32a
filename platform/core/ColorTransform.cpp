/*
 * Combines two colour transforms, so applying the result equals applying this one and then the
 * other.
 */
#include "platform/core/ColorTransform.hpp"

namespace platform {

void ColorTransform::concat(const ColorTransform& s) {
    // Each channel maps v to v·m+o, and following with s gives (v·m+o)·s.m+s.o: for example, 2v+10
    // then 3v+5 becomes 6v+35.
    redOffset = redOffset * s.redMultiplier + s.redOffset;
    greenOffset = greenOffset * s.greenMultiplier + s.greenOffset;
    blueOffset = blueOffset * s.blueMultiplier + s.blueOffset;
    alphaOffset = alphaOffset * s.alphaMultiplier + s.alphaOffset;
    redMultiplier *= s.redMultiplier;
    greenMultiplier *= s.greenMultiplier;
    blueMultiplier *= s.blueMultiplier;
    alphaMultiplier *= s.alphaMultiplier;
}

}  // namespace platform
