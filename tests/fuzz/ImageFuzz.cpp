// libFuzzer target: arbitrary bytes decoded as a picture by ImageDecoder (PNG and JPEG). A crash, a
// sanitizer report, a picture over the caps or whose pixels break the premultiplied layout, or a
// failure without a reason is a finding. Run it as the README shows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/media/ImageDecoder.hpp"

using platform::DecodedImage;
using platform::ImageDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    std::string error;
    if (!ImageDecoder::decode(data, size, image, error)) {
        if (error.empty() || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > ImageDecoder::maxSide ||
        image.height > ImageDecoder::maxSide)
        std::abort();
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (count > ImageDecoder::maxPixels || image.pixels.size() != count) std::abort();
    for (std::uint32_t pixel : image.pixels) {
        const std::uint32_t alpha = pixel >> 24;
        if (!image.transparent && alpha != 0xFF) std::abort();
        if (((pixel >> 16) & 0xFF) > alpha || ((pixel >> 8) & 0xFF) > alpha || (pixel & 0xFF) > alpha) std::abort();
    }
    return 0;
}
