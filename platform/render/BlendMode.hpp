#pragma once
// How a drawn pixel meets the pixel under it. Each mode's name, CPU formula and GPU blend factors
// live in one table (BlendModes.hpp, platform-internal).
#include <cstddef>
#include <cstdint>

namespace platform {

enum class BlendMode : std::uint8_t { NORMAL, ADD, MULTIPLY, SCREEN };

// Tables indexed by mode check their size against this, so a new mode cannot be left out of one.
inline constexpr std::size_t BLEND_MODE_COUNT = static_cast<std::size_t>(BlendMode::SCREEN) + 1;

}  // namespace platform
