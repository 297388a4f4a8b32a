#pragma once
// Names that only look like a library's: none is one.
#include <cstdint>
#include <string>

namespace platform {
struct Picture {
    std::uint32_t pngBytes = 0;
    std::string jpegQuality;
    int SDLish = 0;
    int Uint32x = 0;
};
}  // namespace platform
