/*
 * Tests ImageDecoder::decode, which turns PNG or JPEG bytes into a width, a height, a transparent
 * flag and row-ordered premultiplied ARGB pixels, or refuses with a reason and no pixels. Fixed
 * fixtures, header patches (pngClaiming, jpegClaiming, withFrameSize) and builders (pngFromRows,
 * PngPicture with Adam7, makeJpeg over libjpeg) supply every layout, damaged file and oversized
 * claim. Under the address sanitizer, heapPeakOf measures one thread's heap peak, so decompression
 * bombs can be held to the decoder's caps. The last tests cover BitmapData::load and its trace
 * lines, BitmapData::setSurface and ByteArray::readFile.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <pthread.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/core/ByteArray.hpp"
#include "platform/media/ImageDecoder.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::BitmapData;
using platform::ByteArray;
using platform::DecodedImage;
using platform::ImageDecoder;

namespace {

// 2 x 2 RGBA: opaque red, half-transparent green / clear blue, quarter-opaque white.
const std::uint8_t rgbaPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x08, 0x1b, 0x18, 0xc0, 0xf4, 0xff, 0xff, 0x0e, 0x00, 0x3f, 0x18, 0x07, 0xba, 0x92, 0xa4,
    0x5f, 0x25, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
// 1 x 1 RGB without alpha: 0x123456.
const std::uint8_t rgbPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x10, 0x32, 0x09, 0x03, 0x00, 0x00, 0xf8, 0x00, 0x9d, 0xf2,
    0x97, 0xf2, 0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
// 8 x 8 baseline JPEG, every pixel 0x3366CC.
const std::uint8_t solidJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x02, 0x02, 0x02,
    0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04, 0x04, 0x03, 0x04, 0x06, 0x05, 0x06, 0x06, 0x06, 0x05,
    0x06, 0x06, 0x06, 0x07, 0x09, 0x08, 0x06, 0x07, 0x09, 0x07, 0x06, 0x06, 0x08, 0x0b, 0x08, 0x09, 0x0a, 0x0a, 0x0a,
    0x0a, 0x0a, 0x06, 0x08, 0x0b, 0x0c, 0x0b, 0x0a, 0x0c, 0x09, 0x0a, 0x0a, 0x0a, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x02,
    0x02, 0x02, 0x02, 0x02, 0x02, 0x05, 0x03, 0x03, 0x05, 0x0a, 0x07, 0x06, 0x07, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a,
    0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a,
    0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a,
    0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x22, 0x00,
    0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00,
    0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62,
    0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85,
    0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6,
    0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7,
    0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xff, 0xc4, 0x00, 0x1f, 0x01, 0x00,
    0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,
    0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04,
    0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31,
    0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09,
    0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a,
    0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7,
    0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8,
    0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9,
    0xfa, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xf0, 0x7a, 0x28, 0xa2,
    0xbf, 0xbc, 0x0f, 0xe7, 0x73, 0xff, 0xd9,
};

// Copies a fixture array into a vector so a test can patch it.
template <size_t N>
std::vector<std::uint8_t> bytes(const std::uint8_t (&data)[N]) {
    return {data, data + N};
}

// A PNG whose header claims width x height (the data after it is never reached).
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
    // Overwrites the IHDR width at bytes 16 to 19 and the height at 20 to 23, big-endian, and
    // leaves the chunk's CRC as it was; 16000 is written as 00 00 3E 80.
    std::vector<std::uint8_t> png = bytes(rgbaPng);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

TEST(ImageDecoderTest, DecodesPngIntoPremultipliedPixels) {
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ImageDecoder::decode(rgbaPng, sizeof rgbaPng, image, error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_TRUE(image.transparent);
    // Opaque pixels are the same premultiplied or not; the others are compared with premultiply of
    // their straight values, and a fully clear pixel comes out as 0.
    EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(image.pixels[1], platform::premultiply(0x8000FF00u));
    EXPECT_EQ(image.pixels[2], 0u);
    EXPECT_EQ(image.pixels[3], platform::premultiply(0x40FFFFFFu));
}

TEST(ImageDecoderTest, ImagesWithoutAlphaAreOpaque) {
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ImageDecoder::decode(rgbPng, sizeof rgbPng, image, error)) << error;
    EXPECT_FALSE(image.transparent);
    EXPECT_EQ(image.pixels[0], 0xFF123456u);

    ASSERT_TRUE(ImageDecoder::decode(solidJpeg, sizeof solidJpeg, image, error)) << error;
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 8);
    EXPECT_FALSE(image.transparent);
    // JPEG is lossy: each channel within a few steps of the original.
    std::uint32_t p = image.pixels[27];
    // Pixel 27 is row 3, column 3 of the 8-wide picture, away from its edges.
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x33, 3);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x66, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xCC, 3);
}

TEST(ImageDecoderTest, RefusesBadDataWithAReason) {
    std::vector<std::uint8_t> truncated(rgbaPng, rgbaPng + 40);
    std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // GIF bytes are expected to be refused like any other data that is neither PNG nor JPEG.
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // Claims that would cost gigabytes are refused before anything is allocated.
    auto huge = pngClaiming(16000, 16000);
    auto beyond = pngClaiming(100000, 100000);
    for (const auto* data : {&truncated, &text, &gif, &huge, &beyond}) {
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(ImageDecoder::decode(data->data(), data->size(), image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.pixels.empty());
    }
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ImageDecoder::decode(nullptr, 0, image, error));
}

std::vector<std::uint8_t> jpegClaiming(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> jpeg = bytes(solidJpeg);
    // Finds the first baseline frame header (0xFF 0xC0). It rewrites the height at offsets 5 and 6
    // from the marker and the width at 7 and 8, big-endian, past the segment length and the sample
    // precision. The i + 9 bound keeps offset 8 inside the file.
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    // A fixture without that header fails the calling test and is returned unpatched.
    ADD_FAILURE() << "the JPEG fixture has no frame header";
    return jpeg;
}

TEST(ImageDecoderTest, HeadersTooLargeToDecodeSayWhy) {
    // The reason is the size even where the rest of the header no longer checks out (the fixtures'
    // checksums are not updated), and one pixel over a cap is enough.
    struct Case {
        std::vector<std::uint8_t> data;
        std::string error;
    };
    // The rows show the limits from both sides. 8193 on either side is refused however small the
    // other side. 4097 x 8192 is refused, while 8192 x 4096, which is 8192 pixels fewer, is not
    // refused for size. 0x7FFFFFFF on both sides is reported with its full numbers.
    for (const auto& c : std::vector<Case>{
             {pngClaiming(16000, 16000), "the image is too large (16000 x 16000)"},
             {pngClaiming(20000, 20000), "the image is too large (20000 x 20000)"},
             {pngClaiming(100000, 1), "the image is too large (100000 x 1)"},
             {pngClaiming(0x7FFFFFFF, 0x7FFFFFFF), "the image is too large (2147483647 x 2147483647)"},
             {jpegClaiming(20000, 20000), "the image is too large (20000 x 20000)"},
             {jpegClaiming(65535, 2), "the image is too large (65535 x 2)"},
             {pngClaiming(8193, 1), "the image is too large (8193 x 1)"},
             {pngClaiming(4097, 8192), "the image is too large (4097 x 8192)"},
             {jpegClaiming(1, 8193), "the image is too large (1 x 8193)"},
             {jpegClaiming(8192, 4097), "the image is too large (8192 x 4097)"},
         }) {
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(ImageDecoder::decode(c.data.data(), c.data.size(), image, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(image.pixels.empty());
    }
    // A size within bounds still decodes (the walk to the frame header finds the real one), and
    // the caps themselves are no reason to refuse.
    DecodedImage image;
    std::string error;
    auto same = jpegClaiming(8, 8);
    // Rewriting the real 8 x 8 size changes nothing, so this decodes, which shows the patch lands
    // on the actual frame header.
    EXPECT_TRUE(ImageDecoder::decode(same.data(), same.size(), image, error)) << error;
    // At the caps the PNG still fails, since its rewritten header no longer matches its CRC and
    // data, but the reason given is not the size.
    for (const auto& atCap : {pngClaiming(8192, 4096), pngClaiming(4096, 8192)}) {
        EXPECT_FALSE(ImageDecoder::decode(atCap.data(), atCap.size(), image, error));
        EXPECT_EQ(error.find("too large"), std::string::npos) << error;
    }
}

// --- pictures the tests make -------------------------------------------------------------------

void put32(std::vector<std::uint8_t>& to, std::uint32_t value) {
    // Appends the value big-endian, most significant byte first, which is how PNG lengths and CRCs
    // are stored.
    for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> pngChunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunk;
    put32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the 4-byte length, hence the offset of 4.
    put32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    return chunk;
}

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& raw) {
    // compressBound gives the worst-case size. compress2 at level 9 writes a zlib stream, which is
    // what IDAT holds, and size is then cut to what it wrote.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

// A PNG of already filtered rows; chunks go between the header and the image data.
std::vector<std::uint8_t> pngFromRows(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                      std::uint8_t colorType, bool interlaced, const std::vector<std::uint8_t>& rows,
                                      const std::vector<std::uint8_t>& chunks = {}) {
    // IHDR data holds width, height, bit depth and colour type, then compression and filter method
    // 0 and the interlace flag. rows must already begin each scanline with its filter byte.
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colorType, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The extra chunks go after IHDR and before IDAT, where PLTE and tRNS must stand.
    for (const auto& part : {pngChunk("IHDR", header), chunks, pngChunk("IDAT", deflate(rows)), pngChunk("IEND", {})})
        file.insert(file.end(), part.begin(), part.end());
    return file;
}

// A PNG of the given samples (channels of the colour type a pixel, row after row), laid out in
// Adam7's seven passes when interlaced.
struct PngPicture {
    // samples hold one value per channel per pixel over the whole picture, row after row, in 16
    // bits so that depth 16 fits. The same full-picture layout is used when interlaced.
    PngPicture(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType, bool interlaced,
               std::vector<std::uint16_t> samples, std::vector<std::uint8_t> chunks = {})
        : width(width),
          height(height),
          depth(depth),
          colorType(colorType),
          interlaced(interlaced),
          samples(std::move(samples)),
          chunks(std::move(chunks)) {}

    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t depth;
    std::uint8_t colorType;
    bool interlaced;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> chunks;

    std::vector<std::uint8_t> file() const {
        // Channels per PNG colour type: grey (0) 1, RGB (2) 3, palette index (3) 1, grey and alpha
        // (4) 2, RGBA (6) 4. Types 1 and 5 do not exist and get 0.
        static const int channelsOf[] = {1, 0, 3, 1, 2, 0, 4};
        const int channels = channelsOf[colorType];
        std::vector<std::uint8_t> rows;
        // Writes one scanline of the pixels from x0 in steps of step: the whole row when x0 is 0
        // and step is 1, or one pass's row of an interlaced picture.
        auto addRow = [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step) {
            rows.push_back(0);  // no filter
            unsigned bits = 0, pending = 0;
            for (std::uint32_t x = x0; x < width; x += step)
                for (int c = 0; c < channels; ++c) {
                    unsigned v = samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
                    if (depth == 16) {
                        rows.insert(rows.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
                        continue;
                    }
                    // Below 8 bits, samples pack from the high bits down: four 2-bit samples 0, 1,
                    // 2, 3 make 0b00011011, 0x1B. At depth 8 each sample becomes a byte at once.
                    pending = pending << depth | v;
                    if ((bits += depth) == 8) rows.push_back(static_cast<std::uint8_t>(pending)), bits = pending = 0;
                }
            // A row ending mid-byte is padded on the right with zeros: 1-bit samples 1, 0, 1 leave
            // pending 0b101 after 3 bits, written as 0b10100000, 0xA0.
            if (bits) rows.push_back(static_cast<std::uint8_t>(pending << (8 - bits)));
        };
        if (!interlaced) {
            for (std::uint32_t y = 0; y < height; ++y) addRow(y, 0, 1);
        } else {
            // Adam7 passes, each given as first column, first row, column step and row step.
            const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
            // A pass with no column inside the picture writes no rows at all, not even filter
            // bytes. A pass whose first row lies below the picture writes none through the inner
            // loop.
            for (const auto& [x0, y0, xStep, yStep] : passes)
                if (x0 < width)
                    for (std::uint32_t y = y0; y < height; y += yStep) addRow(y, x0, xStep);
        }
        return pngFromRows(width, height, depth, colorType, interlaced, rows, chunks);
    }
};

// Encodes samples (components bytes a pixel, row after row) with libjpeg; setup adjusts the
// compressor after its defaults.
std::vector<std::uint8_t> makeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                                   const std::vector<std::uint8_t>& samples,
                                   const std::function<void(jpeg_compress_struct&)>& setup = {}) {
    // A libjpeg compressor writing into memory; jpeg_mem_dest allocates buffer and sets size as
    // compression finishes.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so they come after it is set, and setup runs after
    // them so its changes are not overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (setup) setup(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each call writes the next scanline; libjpeg takes non-const rows, hence the const_cast
        // on the read-only samples.
        auto* row = const_cast<JSAMPLE*>(samples.data() + std::size_t{info.next_scanline} * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    // The memory destination's buffer is released with free once copied.
    std::free(buffer);
    return file;
}

void noSubsampling(jpeg_compress_struct& info) {
    // Sets every component's sampling factors to 1, so colour is stored at full resolution instead
    // of libjpeg's default halved chroma.
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
}

std::vector<std::uint8_t> solid(int pixels, std::vector<std::uint8_t> value) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < pixels; ++i) samples.insert(samples.end(), value.begin(), value.end());
    return samples;
}

// A colourful 16 x 16 RGB pattern, so that every block of a JPEG holds data.
std::vector<std::uint8_t> pattern() {
    // Channel values wrap at 256 through the casts: red steps by 7, green by 13 from 40, and blue
    // falls from 255, so neighbouring blocks differ.
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 16 * 16; ++i)
        samples.insert(samples.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 + 40),
                                       static_cast<std::uint8_t>(255 - i)});
    return samples;
}

std::vector<std::uint8_t> progressiveJpeg() {
    return makeJpeg(16, 16, 3, JCS_RGB, pattern(), [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); });
}

// The same file with the width and height of its first frame header (any SOF) replaced.
std::vector<std::uint8_t> withFrameSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height) {
    // Starts past the two-byte start marker and accepts a baseline (0xC0) or progressive (0xC2)
    // frame header, patching height and width at the same offsets as jpegClaiming.
    for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The offset of the first chunk of that type in a PNG.
std::size_t chunkAt(const std::vector<std::uint8_t>& png, const char* type) {
    // Chunks start after the 8-byte signature, and each spans 12 bytes of length, type and CRC
    // plus its data length. The offset returned is that of the chunk's length field.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
        at += 12 + (std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 |
                    png[at + 3]);
    }
    // Without such a chunk the calling test fails and 0 is returned.
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// The largest absolute difference between matching bytes of two ARGB values: 0xFF3366CC against
// 0xFF3468CB gives 2.
std::uint32_t channelDistance(std::uint32_t a, std::uint32_t b) {
    std::uint32_t worst = 0;
    for (int shift : {0, 8, 16, 24})
        worst =
            std::max<std::uint32_t>(worst, static_cast<std::uint32_t>(std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                                               static_cast<int>((b >> shift) & 0xFF))));
    return worst;
}

TEST(ImageDecoderTest, DecodesEveryPngLayoutIntoPremultipliedPixels) {
    struct Case {
        const char* name;
        PngPicture picture;
        std::vector<std::uint32_t> expected;  // straight alpha
        bool transparent;
    };
    // Three RGB palette entries. In the palette case with tRNS, entry 0 gets alpha 0 and entry 1
    // alpha 0x80, and entry 2, past the end of the tRNS list, stays opaque.
    const std::vector<std::uint8_t> palette = {0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x10, 0x20, 0x30};
    // Worked values: 2-bit grey 1 scales to 0x55 (255 / 3). 16-bit samples keep their high byte,
    // so 0x34FF becomes 0x34, not 0x35. A colour key clears exactly the matching pixel, 0x80 but
    // not 0x81.
    std::vector<Case> cases = {
        {"grey, 1 bit", {3, 1, 1, 0, false, {1, 0, 1}}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, false},
        {"grey, 2 bits", {4, 1, 2, 0, false, {0, 1, 2, 3}}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, false},
        {"grey, 16 bits", {2, 1, 16, 0, false, {0x12FF, 0xFFFF}}, {0xFF121212, 0xFFFFFFFF}, false},
        {"grey with a colour key",
         {2, 1, 8, 0, false, {0x80, 0x81}, pngChunk("tRNS", {0x00, 0x80})},
         {0x00808080, 0xFF818181},
         true},
        {"grey and alpha", {1, 1, 8, 4, false, {0x40, 0x80}}, {0x80404040}, true},
        {"RGB with a colour key",
         {2, 1, 8, 2, false, {0, 255, 0, 255, 0, 0}, pngChunk("tRNS", {0, 0, 0, 255, 0, 0})},
         {0x0000FF00, 0xFFFF0000},
         true},
        {"RGB, 16 bits", {1, 1, 16, 2, false, {0x1200, 0x34FF, 0x5601}}, {0xFF123456}, false},
        {"RGBA, 16 bits", {1, 1, 16, 6, false, {0xFFFF, 0x0000, 0x4000, 0x80FF}}, {0x80FF0040}, true},
        {"palette of 4 bits with alpha",
         {3,
          1,
          4,
          3,
          false,
          {0, 1, 2},
          [&] {
              auto chunks = pngChunk("PLTE", palette);
              auto alpha = pngChunk("tRNS", {0x00, 0x80});
              chunks.insert(chunks.end(), alpha.begin(), alpha.end());
              return chunks;
          }()},
         {0x00FF0000, 0x800080FF, 0xFF102030},
         true},
        {"palette of 8 bits", {2, 1, 8, 3, false, {2, 1}, pngChunk("PLTE", palette)}, {0xFF102030, 0xFF0080FF}, false},
    };
    // Adam7 over a picture wider and taller than its 8 x 8 pattern, against the expected pixels.
    Case interlaced{"interlaced RGBA", {11, 9, 8, 6, true, {}}, {}, true};
    // The largest values are red 10 x 23 = 230, green 8 x 27 = 216 and blue 18 x 9 = 162, and
    // alpha never drops below 255 - 80 = 175, so every sample fits in 8 bits.
    for (std::uint32_t y = 0; y < 9; ++y)
        for (std::uint32_t x = 0; x < 11; ++x) {
            std::uint16_t r = static_cast<std::uint16_t>(x * 23), g = static_cast<std::uint16_t>(y * 27),
                          b = static_cast<std::uint16_t>((x + y) * 9), a = static_cast<std::uint16_t>(255 - x * y);
            interlaced.picture.samples.insert(interlaced.picture.samples.end(), {r, g, b, a});
            interlaced.expected.push_back(std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
        }
    cases.push_back(interlaced);
    // Text and colour profiles are skipped unread, damaged or not.
    Case withText{"with text and a profile", {1, 1, 8, 2, false, {1, 2, 3}}, {0xFF010203}, false};
    withText.picture.chunks = pngChunk("tEXt", {'a', 0, 'b'});
    auto profile = pngChunk("iCCP", {'p', 0, 0, 0x78, 0x9C, 0xFF, 0xFF});
    withText.picture.chunks.insert(withText.picture.chunks.end(), profile.begin(), profile.end());
    cases.push_back(withText);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = c.picture.file();
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(ImageDecoder::decode(file.data(), file.size(), image, error)) << error;
        EXPECT_EQ(image.width, static_cast<int>(c.picture.width));
        EXPECT_EQ(image.height, static_cast<int>(c.picture.height));
        EXPECT_EQ(image.transparent, c.transparent);
        ASSERT_EQ(image.pixels.size(), c.expected.size());
        // Expected values are straight alpha and go through premultiply before the comparison.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(image.pixels[i], platform::premultiply(c.expected[i])) << "pixel " << i;
    }
}

TEST(ImageDecoderTest, DecodesJpegVariants) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::uint32_t expected;
    };
    // For CMYK, ink 200, 100 and 50 times black 128 over 255 gives about 100.4, 50.2 and 25.1,
    // that is 0x64, 0x32 and 0x19.
    const std::vector<Case> cases = {
        {"grey", makeJpeg(16, 16, 1, JCS_GRAYSCALE, solid(256, {0x80})), 0xFF808080},
        {"progressive",
         makeJpeg(16, 16, 3, JCS_RGB, solid(256, {0x33, 0x66, 0xCC}),
                  [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); }),
         0xFF3366CC},
        {"progressive without subsampling",
         makeJpeg(16, 16, 3, JCS_RGB, solid(256, {0xC0, 0x20, 0x60}),
                  [](jpeg_compress_struct& info) {
                      noSubsampling(info);
                      jpeg_simple_progression(&info);
                  }),
         0xFFC02060},
        // Ink stored inverted, the usual way for CMYK files: each channel is ink times black.
        {"CMYK", makeJpeg(8, 8, 4, JCS_CMYK, solid(64, {200, 100, 50, 128})), 0xFF643219},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(ImageDecoder::decode(c.file.data(), c.file.size(), image, error)) << error;
        EXPECT_FALSE(image.transparent);
        ASSERT_FALSE(image.pixels.empty());
        // Only the first and last pixels are checked, each channel within 3 of the expected value
        // to allow for lossy coding.
        for (std::uint32_t pixel : {image.pixels.front(), image.pixels.back()})
            EXPECT_LE(channelDistance(pixel, c.expected), 3u) << std::hex << pixel;
    }
}

TEST(ImageDecoderTest, RefusesCraftedFilesWithTheirReason) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string error;
    };
    std::vector<Case> cases;

    // Huffman table counts that add up to more than the 256 codes a table can hold.
    auto longHuffman = bytes(solidJpeg);
    // In the first DHT segment, bytes 5 to 20 after the marker are its 16 code-length counts;
    // setting each to 0x20 claims 16 x 32 = 512 codes.
    for (std::size_t i = 0; i + 21 <= longHuffman.size(); ++i)
        if (longHuffman[i] == 0xFF && longHuffman[i + 1] == 0xC4) {
            std::fill(longHuffman.begin() + i + 5, longHuffman.begin() + i + 21, 0x20);
            break;
        }
    cases.push_back(
        {"huffman counts over 256", longHuffman, "the image data is damaged (Bogus Huffman table definition)"});

    // Image data that claims 1.7 GB in a file of a hundred bytes.
    auto hugeData = bytes(rgbaPng);
    std::size_t idat = chunkAt(hugeData, "IDAT");
    // The IDAT length becomes 0x6553F100, which is 1700000000. The bytes left are those after the
    // chunk's length and type, less its 4-byte CRC.
    hugeData[idat] = 0x65, hugeData[idat + 1] = 0x53, hugeData[idat + 2] = 0xF1, hugeData[idat + 3] = 0x00;
    cases.push_back({"image data longer than the file", hugeData,
                     "the image data is damaged (the IDAT chunk claims 1700000000 bytes, only " +
                         std::to_string(hugeData.size() - idat - 12) + " are left)"});

    // A text chunk claiming 1 GiB among 10 KB of real chunks.
    PngPicture padded{2, 2, 8, 6, false, std::vector<std::uint16_t>(16, 0x80)};
    padded.chunks = pngChunk("tEXt", std::vector<std::uint8_t>(10000, 'x'));
    auto hugeText = padded.file();
    // Setting the top byte of the 10000-byte tEXt length adds 0x40000000: 1073741824 + 10000 =
    // 1073751824.
    hugeText[chunkAt(hugeText, "tEXt")] = 0x40;
    cases.push_back({"a text chunk longer than the file", hugeText, "the tEXt chunk claims 1073751824 bytes"});

    // The JPEG marker segments are held to the data too.
    auto hugeSegment = bytes(solidJpeg);
    // Bytes 4 and 5 are the length of the segment that follows the start marker and the 0xFF 0xE0
    // marker. 0xFFFF claims 65535 bytes, against the file size less those first 4 bytes.
    hugeSegment[4] = 0xFF, hugeSegment[5] = 0xFF;
    cases.push_back({"a segment longer than the file", hugeSegment,
                     "the image data is damaged (the segment of marker 0xE0 claims 65535 bytes, only " +
                         std::to_string(hugeSegment.size() - 4) + " are left)"});

    auto badChecksum = bytes(rgbaPng);
    badChecksum[chunkAt(badChecksum, "IEND") - 1] ^= 1;  // the last byte of the IDAT chunk's CRC
    cases.push_back({"image data with a wrong checksum", badChecksum, "the image data is damaged (IDAT: CRC error)"});

    // A width of 0 is reported as damaged data, not refused for size.
    cases.push_back({"a picture of zero width", pngClaiming(0, 2), "the image data is damaged ("});

    // A real progressive file in more scans than the cap: a scan for each coefficient.
    static jpeg_scan_info scans[1 + 3 * 63];
    // One DC scan of all three components, then one AC scan per component per coefficient from 1
    // to 63: 1 + 189 = 190 scans, past the 100 the message names. Each entry gives the number of
    // components in the scan, their indexes, then Ss, Se, Ah and Al.
    scans[0] = {3, {0, 1, 2, 0}, 0, 0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= 63; ++k) scans[c * 63 + k] = {1, {c, 0, 0, 0}, k, k, 0, 0};
    cases.push_back({"more scans than allowed",
                     makeJpeg(16, 16, 3, JCS_RGB, pattern(),
                              [](jpeg_compress_struct& info) {
                                  // The lambda captures nothing, so the scan table is static to be
                                  // reachable from it and to outlive the call.
                                  info.scan_info = scans;
                                  info.num_scans = 1 + 3 * 63;
                              }),
                     "the image data is damaged (more than 100 scans)"});

    cases.push_back(
        {"arithmetic coding",
         makeJpeg(8, 8, 3, JCS_RGB, solid(64, {1, 2, 3}), [](jpeg_compress_struct& info) { info.arith_code = TRUE; }),
         "it is an arithmetic-coded JPEG, which this program does not read"});

    // All of a progressive picture's coefficients stay in memory: without subsampling, 6 bytes a
    // pixel, over the working cap for 6000 x 5000 although the pixels themselves are within theirs.
    auto fullProgressive = makeJpeg(16, 16, 3, JCS_RGB, pattern(), [](jpeg_compress_struct& info) {
        noSubsampling(info);
        jpeg_simple_progression(&info);
    });
    // Full-resolution colour means 3 components at 2 bytes a coefficient, 6 bytes a pixel: 6000 x
    // 5000 x 6 = 180000000 bytes of coefficients. Its 30000000 pixels are still fewer than the
    // 33554432 of 8192 x 4096.
    cases.push_back({"progressive coefficients over the working cap", withFrameSize(fullProgressive, 6000, 5000),
                     "the image is too large (6000 x 5000) to decode in several scans"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(ImageDecoder::decode(c.file.data(), c.file.size(), image, error));
        // Each expected reason is matched as a substring, so an opening such as "the image data is
        // damaged (" covers whatever detail follows it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(image.pixels.empty());
    }
    // Zero bytes behind a valid pointer.
    const std::uint8_t nothing[1] = {};
    DecodedImage image;
    std::string error;
    // A valid pointer with zero size is refused with exactly "no data".
    EXPECT_FALSE(ImageDecoder::decode(nothing, 0, image, error));
    EXPECT_EQ(error, "no data");
}

TEST(ImageDecoderTest, EveryPrefixOfAFileIsRefusedOrGivesTheWholePicture) {
    PngPicture interlaced{9, 9, 8, 6, true, {}};
    // Samples i x 37 mod 256 vary from pixel to pixel and channel to channel, so a misplaced pass
    // would show.
    for (int i = 0; i < 81 * 4; ++i) interlaced.samples.push_back(static_cast<std::uint16_t>(i * 37 % 256));
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"PNG", bytes(rgbaPng)},
        {"interlaced PNG", interlaced.file()},
        {"JPEG", bytes(solidJpeg)},
        {"progressive JPEG", progressiveJpeg()},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        DecodedImage whole;
        std::string error;
        ASSERT_TRUE(ImageDecoder::decode(file.data(), file.size(), whole, error)) << error;
        // At most 12 prefixes may decode. Cutting a PNG anywhere within its 12-byte IEND chunk, or
        // a JPEG within its 2-byte end marker, loses no pixel, and the whole picture must then
        // come out.
        int decoded = 0;
        for (std::size_t size = 0; size < file.size(); ++size) {
            std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            DecodedImage image;
            // Each prefix either decodes to exactly the whole picture or is refused with a reason
            // and no pixels; a partial picture passes neither branch.
            if (ImageDecoder::decode(prefix.data(), prefix.size(), image, error)) {
                ++decoded;
                EXPECT_EQ(image.pixels, whole.pixels) << size << " bytes";
            } else {
                EXPECT_FALSE(error.empty()) << size << " bytes";
                EXPECT_TRUE(image.pixels.empty()) << size << " bytes";
            }
        }
        // Only what follows the last pixel (a PNG's end chunk, a JPEG's end marker) may be missing.
        EXPECT_LE(decoded, 12) << "prefixes decoded";
    }
}

// --- memory -------------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define TESSALINES_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer with __SANITIZE_ADDRESS__ and Clang through __has_feature;
// either one turns on the heap hooks below.
#define TESSALINES_HEAP_HOOKS 1
#endif
#endif

#ifdef TESSALINES_HEAP_HOOKS
// Sanitizer runtime entry points, declared here. The first installs allocation and free callbacks
// and is treated as successful when it returns nonzero; the second gives a live block's size.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);

// Set only around the measured work; the hooks ignore every allocation while it is false.
std::atomic<bool> metering{false};
// Allocations from any other thread are not counted.
pthread_t meteredThread;
// The running heap total and its maximum since metering began. heapNow can go below zero when
// blocks allocated before metering are freed during it.
std::int64_t heapNow = 0, heapPeak = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (!metering.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), meteredThread)) return;
    heapNow += static_cast<std::int64_t>(size);
    heapPeak = std::max(heapPeak, heapNow);
}

// The free hook gets no size, so the block's size is asked of the sanitizer; null frees are
// skipped.
void onFree(const volatile void* block) {
    if (!block || !metering.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), meteredThread)) return;
    heapNow -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(block));
}
#endif

// The most heap one thread holds at once while work runs, from the address sanitizer's allocation
// hooks: exact, where the process's resident size would also count the sanitizer's quarantine and
// what other tests left. Below zero without the sanitizer.
std::int64_t heapPeakOf(const std::function<void()>& work) {
#ifdef TESSALINES_HEAP_HOOKS
    // Hooks are installed once per process, on the first call; a failed install makes every later
    // call return -1 too.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) return -1;
    // The counters are reset and the thread is recorded before metering is switched on, with
    // release ordering so the hooks see them.
    heapNow = heapPeak = 0;
    meteredThread = pthread_self();
    metering.store(true, std::memory_order_release);
    work();
    metering.store(false, std::memory_order_release);
    return heapPeak;
#else
    (void)work;
    return -1;
#endif
}

TEST(ImageDecoderTest, DecompressionBombsCostNoMoreThanTheCapsAllow) {
    // 1 MiB of slack over each budget. pixelBytes is a full pixel buffer at the cap at 4 bytes a
    // pixel, and working is the JPEG working cap.
    const std::int64_t slack = 1 << 20, pixelBytes = static_cast<std::int64_t>(ImageDecoder::maxPixels) * 4,
                       working = static_cast<std::int64_t>(ImageDecoder::maxJpegWorkingBytes);
    // heapPeakOf of no work returns below zero when no hooks are available, and the test is then
    // skipped.
    if (heapPeakOf([] {}) < 0) GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";

    // 1-bit grey at 8 KB for 8192 x 8192, and within the caps at 5792 x 5792 (4 KB).
    auto blackRows = [](std::uint32_t side) {
        // Each row is a filter byte plus one bit per pixel, rounded up to bytes. 8192 wide gives 1
        // + 1024 = 1025 bytes and 8396800 in all; 5792 wide gives 725 bytes and 4199200 in all.
        // Every byte is zero, so the picture is black.
        return std::vector<std::uint8_t>(static_cast<std::size_t>(side) * (1 + (side + 7) / 8), 0);
    };
    auto overCap = pngFromRows(8192, 8192, 1, 0, false, blackRows(8192));
    auto withinCap = pngFromRows(5792, 5792, 1, 0, false, blackRows(5792));
    // Millions of zero bytes compress into files under 10000 and 6000 bytes that claim large
    // pictures.
    EXPECT_LT(overCap.size(), 10000u);
    EXPECT_LT(withinCap.size(), 6000u);
    // Half the compressed stream, then a well-formed end: libpng runs out of image data midway.
    auto halfStream = withinCap;
    std::size_t idat = chunkAt(halfStream, "IDAT");
    // IDAT is followed directly by IEND here, so the distance between them less 12 is IDAT's data
    // length, and half of that zlib stream is kept.
    std::uint32_t half = static_cast<std::uint32_t>(chunkAt(halfStream, "IEND") - idat - 12) / 2;
    // The data starts 8 bytes into the chunk, past its length and type.
    std::vector<std::uint8_t> stream(halfStream.begin() + idat + 8, halfStream.begin() + idat + 8 + half);
    // Dropping IDAT and IEND, then appending a new IDAT with a correct CRC and a fresh IEND,
    // leaves every chunk valid: only the stream ends early.
    halfStream.resize(idat);
    for (const auto& part : {pngChunk("IDAT", stream), pngChunk("IEND", {})})
        halfStream.insert(halfStream.end(), part.begin(), part.end());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string error;  // empty: the picture decodes
        std::int64_t peak;
    };
    // Budgets: refused headers may cost only the slack, as may a file cut through its IDAT chunk,
    // which the length check refuses. Pictures whose data fails after the header may cost one
    // pixel buffer, and the progressive one may cost the working cap.
    const std::vector<Case> cases = {
        {"PNG over the caps", overCap, "the image is too large (8192 x 8192)", slack},
        {"JPEG over the caps", jpegClaiming(8192, 8192), "the image is too large (8192 x 8192)", slack},
        {"PNG within the caps", withinCap, "", pixelBytes + slack},
        {"PNG within the caps, cut short", std::vector<std::uint8_t>(withinCap.begin(), withinCap.end() - 2000),
         "the image data is damaged (the IDAT chunk claims", slack},
        {"PNG within the caps, its data ending midway", halfStream, "the image data is damaged (", pixelBytes + slack},
        {"JPEG within the caps, with the data of 8 x 8", jpegClaiming(5792, 5792), "the image data is damaged (",
         pixelBytes + slack},
        {"progressive JPEG within the caps, with the data of 16 x 16", withFrameSize(progressiveJpeg(), 5792, 5792),
         "the image data is damaged (", working + slack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        std::string error;
        bool decoded = false;
        std::int64_t peak =
            heapPeakOf([&] { decoded = ImageDecoder::decode(c.file.data(), c.file.size(), image, error); });
        EXPECT_LE(peak, c.peak);
        // Prints each peak, so the margin under each budget shows in the output even when the
        // check passes.
        std::printf("%s: %lld bytes at the heap's peak\n", c.name, static_cast<long long>(peak));
        if (c.error.empty()) {
            ASSERT_TRUE(decoded) << error;
            // 5792 x 5792 = 33547264 pixels, the largest square within 8192 x 4096 = 33554432. The
            // rows are all zero, so every pixel is opaque black.
            ASSERT_EQ(image.pixels.size(), 5792u * 5792u);
            EXPECT_FALSE(image.transparent);
            for (std::size_t i : {std::size_t{0}, image.pixels.size() / 2, image.pixels.size() - 1})
                EXPECT_EQ(image.pixels[i], 0xFF000000u);
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(BitmapDataLoadTest, LoadsAFileOrReportsWhyNot) {
    harness::ScopedDirectory dir;
    harness::TraceCapture traces;
    dir.write("ok.png", bytes(rgbaPng));
    dir.write("photo.jpg", bytes(solidJpeg));
    dir.write("broken.png", std::string("\x89PNG but nothing else"));
    std::filesystem::create_directory(dir.path() / "folder.png");

    auto bitmap = BitmapData::load("ok.png");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->get_width(), 2);
    // getPixel32 returns straight alpha: the pixel the decoder stored as premultiply(0x8000FF00)
    // reads back as 0x8000FF00.
    EXPECT_EQ(bitmap->getPixel32(1, 0), 0x8000FF00u);
    EXPECT_EQ(bitmap->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_FALSE(BitmapData::load("photo.jpg")->get_transparent());
    EXPECT_TRUE(traces.lines().empty());

    // Each failure returns null and writes one trace line naming the file and the cause: a missing
    // file, bytes that are neither PNG nor JPEG, a directory, or an empty path.
    EXPECT_EQ(BitmapData::load("missing.png"), nullptr);
    EXPECT_EQ(BitmapData::load("broken.png"), nullptr);
    EXPECT_EQ(BitmapData::load("folder.png"), nullptr);
    EXPECT_EQ(BitmapData::load(""), nullptr);
    auto lines = traces.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Could not load image \"missing.png\": the file is missing"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Could not load image \"broken.png\": it is no PNG or JPEG image"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("\"folder.png\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("no file path was given"), std::string::npos) << lines[3];
}

TEST(BitmapDataLoadTest, ASurfaceReplacementRefreshesTheBitmap) {
    BitmapData bitmap(5, 5, false, 0xFF000000);
    auto before = bitmap.version();
    // setSurface replaces size, transparency and premultiplied pixels at once and raises version;
    // in the new 1 x 2 surface, pixel (0, 1) is the second value.
    bitmap.setSurface(1, 2, true, {0u, platform::premultiply(0x80FFFFFFu)});
    EXPECT_EQ(bitmap.get_width(), 1);
    EXPECT_EQ(bitmap.get_height(), 2);
    EXPECT_TRUE(bitmap.get_transparent());
    EXPECT_GT(bitmap.version(), before);
    EXPECT_EQ(bitmap.getPixel32(0, 1) >> 24, 0x80u);
}

TEST(ByteArrayTest, ReadsRegularFilesOnly) {
    harness::ScopedDirectory dir;
    dir.write("data.bin", std::string("a\0b", 3));
    std::filesystem::create_directory(dir.path() / "folder");
    // readFile keeps embedded zero bytes, and it refuses anything but a regular file: a directory,
    // a missing name, an empty path and a device.
    auto data = ByteArray::readFile("data.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bytes(), (std::vector<std::uint8_t>{'a', 0, 'b'}));
    EXPECT_EQ(ByteArray::readFile("folder"), nullptr);
    EXPECT_EQ(ByteArray::readFile("missing"), nullptr);
    EXPECT_EQ(ByteArray::readFile(""), nullptr);
    EXPECT_EQ(ByteArray::readFile("/dev/zero"), nullptr);  // a device would never end
}

}  // namespace
