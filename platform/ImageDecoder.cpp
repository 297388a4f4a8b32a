#include "platform/ImageDecoder.hpp"

#include <climits>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/BitmapData.hpp"

namespace platform {

static_assert(ImageDecoder::maxSide == STBI_MAX_DIMENSIONS);

bool ImageDecoder::decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    if (size > static_cast<std::size_t>(INT_MAX)) {
        error = "the data is too large";
        return false;
    }
    int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        error = std::string("it is no PNG or JPEG image this program can read (") +
                (reason ? reason : "unknown format") + ")";
        return false;
    }
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > maxPixels) {
        error = "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                   stbi_image_free);
    if (!rgba) {
        const char* reason = stbi_failure_reason();
        error = std::string("the image data is damaged (") + (reason ? reason : "unknown reason") + ")";
        return false;
    }
    out.width = width;
    out.height = height;
    out.transparent = channels == 2 || channels == 4;
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.pixels.resize(count);
    const stbi_uc* p = rgba.get();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        std::uint32_t argb = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                             static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        out.pixels[i] = premultiply(argb);
    }
    return true;
}

}  // namespace platform
