#pragma once
// How a drawn pixel meets the pixel under it. Colours are premultiplied when they are combined:
// NORMAL  d = s + d·(1 − sa)
// ADD     d = min(1, s + d)
// MULTIPLY d = s·d + s·(1 − da) + d·(1 − sa)
// SCREEN  d = s + d − s·d
#include <cstdint>

namespace platform {

enum class BlendMode : std::uint8_t { NORMAL, ADD, MULTIPLY, SCREEN };

}  // namespace platform
