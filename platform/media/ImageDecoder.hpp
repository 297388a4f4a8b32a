#pragma once
// Decodes PNG and JPEG data into premultiplied 0xAARRGGBB pixels, the layout of BitmapData.
// Safe to call from any thread. Every picture file is untrusted: sizes are checked against the caps
// below and chunk lengths against the bytes present before anything is allocated, and a file that
// ends early or whose compressed data is damaged is refused rather than padded out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Int.hpp"

namespace platform {

struct DecodedImage {
    Int width = 0;
    Int height = 0;
    // False for images without an alpha channel or colour key (JPEG, PNG without transparency).
    bool transparent = true;
    std::vector<std::uint32_t> pixels;  // premultiplied, row after row
};

class ImageDecoder {
public:
    ImageDecoder() = delete;

    // The game's largest picture is 1920 x 1440; these leave room for sprite sheets and panoramas
    // while a header alone can never cost more than maxPixels * 4 bytes (128 MiB) of pixels.
    static constexpr Int maxSide = 8192;
    static constexpr std::size_t maxPixels = std::size_t{1} << 25;
    // What the JPEG decoder may hold besides the pixels. A progressive or multi-scan file keeps all
    // of its coefficients until the last scan: 3 bytes a pixel for subsampled colour, so every such
    // picture up to maxPixels fits; one without subsampling fits up to two thirds of it.
    static constexpr std::size_t maxJpegWorkingBytes = maxPixels * 4;
    // Each scan of a progressive JPEG walks the whole picture again; real encoders write about ten.
    static constexpr int maxJpegScans = 100;

    // True and the image in out, or false and the reason in error ("the image is too large (W x H)",
    // "the image data is damaged (...)", ...). out.pixels is empty after a failure.
    static bool decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error);
};

}  // namespace platform
