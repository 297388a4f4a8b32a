#pragma once
// Decodes PNG and JPEG data into premultiplied 0xAARRGGBB pixels, the layout of BitmapData.
// Safe to call from any thread. Refuses images larger than maxPixels before allocating them, so
// a header that merely claims a huge size costs nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Int.hpp"

namespace platform {

struct DecodedImage {
    Int width = 0;
    Int height = 0;
    // False for images without an alpha channel (JPEG, PNG without transparency).
    bool transparent = true;
    std::vector<std::uint32_t> pixels;  // premultiplied, row after row
};

class ImageDecoder {
public:
    ImageDecoder() = delete;

    static constexpr Int maxSide = 16384;
    static constexpr std::size_t maxPixels = std::size_t{1} << 26;

    // True and the image in out, or false and the reason in error.
    static bool decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error);
};

}  // namespace platform
