#pragma once
// The window flags that Lib.create takes, OR-ed together.
#include "platform/core/Int.hpp"

namespace platform::WindowFlags {

constexpr Int FULLSCREEN = 1;
constexpr Int BORDERLESS = 2;
constexpr Int RESIZABLE = 4;
constexpr Int HARDWARE = 8;
constexpr Int VSYNC = 16;
constexpr Int HW_AA = 32;
constexpr Int HW_AA_HIRES = 64;
constexpr Int ALLOW_SHADERS = 128;
constexpr Int REQUIRE_SHADERS = 256;
constexpr Int DEPTH_BUFFER = 512;
constexpr Int STENCIL_BUFFER = 1024;

}  // namespace platform::WindowFlags
