/*
 * Decodes PNG and JPEG bytes with stb_image, checking the size the header declares before any
 * pixel buffer is allocated. decode first asks stb only for the header information and refuses a
 * side above maxSide or a pixel count above maxPixels. Only then does it have stb decode to four
 * 8-bit channels, repacking each pixel as premultiplied 0xAARRGGBB. When stb rejects the header
 * outright, claimedSize reads the dimensions straight from the PNG or JPEG header, so an oversized
 * image is reported as too large rather than as an unknown format.
 */
#include "platform/ImageDecoder.hpp"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// stb's own side limit; the static_assert below keeps it equal to maxSide, so stb and decode
// refuse the same sides.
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

namespace {

std::string tooLarge(std::uint32_t width, std::uint32_t height) {
    return "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

// Big-endian read of the given number of bytes: {0x01, 0x02} with bytes = 2 gives 0x0102.
std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// The width and height a PNG or JPEG header claims, without decoding anything; none when the data
// is neither or the header is cut short.
std::optional<std::pair<std::uint32_t, std::uint32_t>> claimedSize(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // PNG: the first chunk's type sits at offset 12, then width and height as 4-byte values at 16
    // and 20, so 24 bytes cover them all.
    if (size >= 24 && std::equal(std::begin(pngSignature), std::end(pngSignature), data) &&
        std::equal(data + 12, data + 16, "IHDR"))
        return std::pair{bigEndian(data + 16, 4), bigEndian(data + 20, 4)};
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    // JPEG: walk the marker segments up to the frame header (SOF0 to SOF15 but DHT, JPG and DAC).
    std::size_t at = 2;
    // Each step needs the marker pair and the 2-byte segment length, hence at + 4.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return std::nullopt;
        std::uint8_t marker = data[at + 1];
        // A repeated 0xFF is padding before a marker and is skipped one byte at a time.
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // The segment length counts its own two bytes but not the marker, which is why the walk
        // moves on by 2 + length.
        std::size_t length = bigEndian(data + at + 2, 2);
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) return std::nullopt;
            // Height comes before width in the frame header (offsets 5 and 7 from the marker), so
            // the pair is swapped to width first; at + 9 covers both fields.
            return std::pair{bigEndian(data + at + 7, 2), bigEndian(data + at + 5, 2)};
        }
        // A length below 2 cannot even hold itself, so the walk stops rather than trust it.
        if (marker == 0xDA || length < 2) return std::nullopt;  // image data before any frame header
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

bool ImageDecoder::decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    // stb takes the length as an int.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        error = "the data is too large";
        return false;
    }
    int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        // stb refuses a header whose size it cannot afford but then reports only that no format
        // took the data; the size read from the header itself gives the real reason.
        if (auto claimed = claimedSize(data, size);
            claimed && (claimed->first > static_cast<std::uint32_t>(maxSide) ||
                        claimed->second > static_cast<std::uint32_t>(maxSide) ||
                        std::uint64_t{claimed->first} * claimed->second > maxPixels)) {
            error = tooLarge(claimed->first, claimed->second);
            return false;
        }
        const char* reason = stbi_failure_reason();
        error = std::string("it is no PNG or JPEG image this program can read (") +
                (reason ? reason : "unknown format") + ")";
        return false;
    }
    // Checked before stbi_load, so no buffer is allocated beyond the limits. The product is taken
    // in size_t so it cannot overflow int. Example: 16384 x 16384 passes the side test but has
    // 2^28 pixels, above maxPixels of 2^26.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > maxPixels) {
        error = tooLarge(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        return false;
    }
    // Asking for 4 channels makes stb return RGBA whatever the file holds, while channels still
    // reports the file's own count. The unique_ptr frees the buffer with stbi_image_free on every
    // return path.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                   stbi_image_free);
    if (!rgba) {
        const char* reason = stbi_failure_reason();
        error = std::string("the image data is damaged (") + (reason ? reason : "unknown reason") + ")";
        return false;
    }
    out.width = width;
    out.height = height;
    // 2 is grey with alpha and 4 is RGBA; 1 and 3 channels carry no alpha.
    out.transparent = channels == 2 || channels == 4;
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.pixels.resize(count);
    const stbi_uc* p = rgba.get();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        // stb's bytes r, g, b, a are repacked as 0xAARRGGBB.
        std::uint32_t argb = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                             static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        out.pixels[i] = premultiply(argb);
    }
    return true;
}

}  // namespace platform
