#pragma once
// How a drawn pixel meets the pixel under it. Each mode's name, CPU formula and GPU blend factors
// live in one table (BlendModes.hpp, platform-internal). Adding a mode: docs/ARCHITECTURE.md, "A blend
// mode"; the compiler stops at every place that needs it.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class BlendMode : std::uint8_t {
    NORMAL,
    ADD,
    MULTIPLY,
    SCREEN,
    // Not a mode: the number of modes. A new mode goes before it.
    COUNT
};

// Every table indexed by mode is checked against this at compile time, so a new mode cannot be left
// out of one.
inline constexpr std::size_t BLEND_MODE_COUNT = static_cast<std::size_t>(BlendMode::COUNT);

}  // namespace platform
