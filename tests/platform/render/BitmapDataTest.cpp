/*
 * Checks BitmapData's pixel operations (copyPixels, fillRect, draw of bitmaps and display objects,
 * colorTransform), along with change tracking, per-back-end textures and Batch. Small pictures are
 * written as strings of palette letters: bitmap() turns one into a BitmapData, and picture() turns
 * a result back into text so that a mismatch shows as letters. Change tracking is read through
 * version() and changesSince(). changesSince gives the rectangle written since a version, or false
 * once that history is gone or the size changed. The batch tests run one list of operations on a
 * batched target and again directly, then compare the two pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Error.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/TextureCache.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace platform;

namespace {

// Small pictures written as text: one character per pixel, rows separated by '|'.
const std::map<char, std::uint32_t> PALETTE = {
    {'.', 0x00000000}, {'R', 0xFFFF0000}, {'G', 0xFF00FF00}, {'B', 0xFF0000FF},
    {'W', 0xFFFFFFFF}, {'K', 0xFF000000}, {'r', 0x80FF0000}, {'g', 0x8000FF00},
};

// Splits on '|'. It starts with one empty row, so "" gives a single empty row and a trailing '|'
// adds an empty one.
std::vector<std::string> rowsOf(const std::string& picture) {
    std::vector<std::string> rows(1);
    for (char c : picture) {
        if (c == '|')
            rows.emplace_back();
        else
            rows.back() += c;
    }
    return rows;
}

std::shared_ptr<BitmapData> bitmap(const std::string& picture, bool transparent = true) {
    const auto rows = rowsOf(picture);
    // Width comes from the first row and height from the row count; the bitmap starts fully
    // transparent.
    auto data =
        std::make_shared<BitmapData>(static_cast<Int>(rows[0].size()), static_cast<Int>(rows.size()), transparent, 0);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            data->setPixel32(static_cast<Int>(x), static_cast<Int>(y), PALETTE.at(rows[y][x]));
    return data;
}

// The picture back as text; a pixel not in the palette shows as '?'.
std::string picture(const BitmapData& data) {
    std::string out;
    for (Int y = 0; y < data.get_height(); ++y) {
        if (y) out += '|';
        for (Int x = 0; x < data.get_width(); ++x) {
            char c = '?';
            // '?' stays for any pixel whose exact value is not in the palette, such as a colour
            // that rounding moved by one.
            for (const auto& [key, value] : PALETTE)
                if (data.getPixel32(x, y) == value) c = key;
            out += c;
        }
    }
    return out;
}

// NaN and infinity feed the non-finite rectangle, point, matrix and transform cases.
constexpr Float NaN = std::numeric_limits<Float>::quiet_NaN();
constexpr Float INF = std::numeric_limits<Float>::infinity();

}  // namespace

TEST(BitmapDataSize, ABitmapTooLargeForMemorySaysSoAndNamesItsSize) {
    struct Case {
        Int width, height;
        // Whether the allocator is asked at all: the largest sizes are refused before that.
        bool reachesTheAllocator;
    };
    constexpr Int MOST = std::numeric_limits<Int>::max();
    // More pixels than a vector can count, square and not (the fewest rows that take MOST columns
    // past 2^61 pixels: a message that swapped width and height fails here under the sanitizers
    // too), and 16 TiB.
    const Case cases[] = {{MOST, MOST, false}, {MOST, (1 << 30) + 1, false}, {1 << 30, 1 << 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        // The sanitizers end the process where the ordinary allocator fails.
        if (c.reachesTheAllocator && harness::SANITIZED) continue;
        try {
            // Only OutOfMemory is caught; any other exception escapes and fails the test.
            BitmapData data(c.width, c.height);
            ADD_FAILURE() << "made a bitmap of " << data.get_width() << " × " << data.get_height();
        } catch (const OutOfMemory& error) {
            // The message gives width before height; the non-square case would catch the two
            // swapped.
            EXPECT_STREQ(error.what(), ("out of memory while making a " + std::to_string(c.width) + " × " +
                                        std::to_string(c.height) + " bitmap")
                                           .c_str());
        }
    }
}

struct CopyCase {
    const char* name;
    Rectangle sourceRect;
    Point destPoint;
    bool mergeAlpha;
    const char* expected;
};

TEST(BitmapDataCopyPixels, CopiesClipsAndRoundsRectangles) {
    // Fractional edges round to the nearest pixel: {0.4, 0.6, 0.7, 1.0} becomes x 0, y 1, 1 × 1,
    // which is the B texel, and destination (1.6, 0.4) becomes (2, 0), giving "KKBK". A NaN
    // destination copies to the origin, while a NaN or infinite rectangle copies nothing.
    const CopyCase cases[] = {
        {"whole source", {0, 0, 2, 2}, {1, 1}, false, "KKKK|KRGK|KBWK|KKKK"},
        {"part of the source", {1, 0, 1, 2}, {0, 0}, false, "GKKK|WKKK|KKKK|KKKK"},
        {"rectangle larger than the source", {-1, -1, 4, 4}, {0, 0}, false, "KKKK|KRGK|KBWK|KKKK"},
        {"negative destination", {0, 0, 2, 2}, {-1, -1}, false, "WKKK|KKKK|KKKK|KKKK"},
        {"past the right and bottom edges", {0, 0, 2, 2}, {3, 3}, false, "KKKK|KKKK|KKKK|KKKR"},
        {"fractional edges round to whole pixels", {0.4, 0.6, 0.7, 1.0}, {1.6, 0.4}, false, "KKBK|KKKK|KKKK|KKKK"},
        {"empty rectangle", {0, 0, 0, 2}, {0, 0}, false, "KKKK|KKKK|KKKK|KKKK"},
        {"NaN rectangle", {NaN, 0, 2, 2}, {0, 0}, false, "KKKK|KKKK|KKKK|KKKK"},
        {"NaN destination", {0, 0, 2, 2}, {NaN, NaN}, false, "RGKK|BWKK|KKKK|KKKK"},
        {"infinite rectangle", {-INF, -INF, INF, INF}, {0, 0}, false, "KKKK|KKKK|KKKK|KKKK"},
        {"huge destination", {0, 0, 2, 2}, {1e300, -1e300}, false, "KKKK|KKKK|KKKK|KKKK"},
    };
    auto source = bitmap("RG|BW");
    for (const auto& c : cases) {
        auto dest = bitmap("KKKK|KKKK|KKKK|KKKK");
        dest->copyPixels(*source, c.sourceRect, c.destPoint, nullptr, nullptr, c.mergeAlpha);
        EXPECT_EQ(picture(*dest), c.expected) << c.name;
    }
}

TEST(BitmapDataCopyPixels, ReplacesWithoutMergingAndCompositesWithIt) {
    auto source = bitmap("r.");
    auto transparent = bitmap("BB");
    // Without merging, each source pixel replaces the destination's, alpha included.
    transparent->copyPixels(*source, source->get_rect(), {0, 0});
    EXPECT_EQ(transparent->getPixel32(0, 0), 0x80FF0000u) << "replaced, alpha kept";
    EXPECT_EQ(transparent->getPixel32(1, 0), 0x00000000u) << "a transparent pixel replaces too";

    auto opaque = bitmap("BB", false);
    opaque->copyPixels(*source, source->get_rect(), {0, 0});
    // On an opaque destination the colour arrives at full alpha, and a transparent source pixel
    // arrives as opaque black.
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFFFF0000u) << "an opaque destination takes the colour, opaque";
    EXPECT_EQ(opaque->getPixel32(1, 0), 0xFF000000u);

    auto merged = bitmap("BB", false);
    merged->copyPixels(*source, source->get_rect(), {0, 0}, nullptr, nullptr, true);
    // Premultiplied: 0x80 of red over blue keeps 127/255 of the blue.
    EXPECT_EQ(merged->getPixel32(0, 0), 0xFF80007Fu);
    EXPECT_EQ(merged->getPixel32(1, 0), 0xFF0000FFu) << "a transparent pixel leaves the destination alone";

    auto mergedTransparent = bitmap("..");
    mergedTransparent->copyPixels(*source, source->get_rect(), {0, 0}, nullptr, nullptr, true);
    // Merged onto a transparent pixel, the source arrives unchanged.
    EXPECT_EQ(mergedTransparent->getPixel32(0, 0), 0x80FF0000u);
}

TEST(BitmapDataCopyPixels, AlphaBitmapMultipliesAlphaAndClips) {
    auto source = bitmap("RGB|RGB");
    auto alpha = std::make_shared<BitmapData>(2, 2, true, 0);
    alpha->setPixel32(0, 0, 0xFF000000);
    alpha->setPixel32(1, 0, 0x80000000);
    alpha->setPixel32(0, 1, 0x00000000);
    // Only the alpha bitmap's alpha counts; its white colour bits do not tint the copy.
    alpha->setPixel32(1, 1, 0xFFFFFFFF);

    auto dest = bitmap("KKK|KKK");
    dest->copyPixels(*source, source->get_rect(), {0, 0}, alpha.get(), nullptr, true);
    EXPECT_EQ(dest->getPixel32(0, 0), 0xFFFF0000u);
    // Green at alpha 0x80 over black gives green 0x80.
    EXPECT_EQ(dest->getPixel32(1, 0), 0xFF008000u) << "half the green's alpha";
    EXPECT_EQ(dest->getPixel32(0, 1), 0xFF000000u) << "alpha 0 draws nothing";
    EXPECT_EQ(dest->getPixel32(1, 1), 0xFF00FF00u);
    // The source is 3 pixels wide but the alpha bitmap 2, so column 2 has no alpha to read.
    EXPECT_EQ(dest->getPixel32(2, 0), 0xFF000000u) << "outside the alpha bitmap nothing is copied";

    // alphaPoint picks where in the alpha bitmap the source's top-left corner reads.
    auto shifted = bitmap("KKK|KKK");
    const Point alphaPoint(1, 1);
    shifted->copyPixels(*source, source->get_rect(), {0, 0}, alpha.get(), &alphaPoint, true);
    // With alphaPoint (1, 1), source (0, 0) reads alpha (1, 1), which is opaque, so R is copied.
    // Source (1, 0) reads (2, 1) and the second row reads row 2, both outside the alpha bitmap, so
    // nothing else is copied.
    EXPECT_EQ(picture(*shifted), "RKK|KKK");
}

TEST(BitmapDataCopyPixels, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
    auto data = bitmap("RGBW");
    data->copyPixels(*data, {0, 0, 3, 1}, {1, 0});
    // Reads come from the picture as it was before the copy: a pixel-by-pixel forward copy over
    // itself would give "RRRR".
    EXPECT_EQ(picture(*data), "RRGB");
    data = bitmap("RGBW");
    data->copyPixels(*data, {1, 0, 3, 1}, {0, 0}, nullptr, nullptr, true);
    EXPECT_EQ(picture(*data), "GBWW");
}

TEST(BitmapDataCopyPixels, DisposedBitmapsAndTheVersion) {
    auto source = bitmap("RG");
    auto dest = bitmap("KK");
    const auto before = dest->version();
    dest->copyPixels(*source, source->get_rect(), {0, 0});
    // Back ends compare versions to know that a texture needs uploading again.
    EXPECT_GT(dest->version(), before) << "textures must see the change";

    source->dispose();
    dest->copyPixels(*source, {0, 0, 2, 1}, {0, 0});  // nothing to read: no change, no crash
    EXPECT_EQ(picture(*dest), "RG");
    auto live = bitmap("BB");
    dest->dispose();
    dest->copyPixels(*live, live->get_rect(), {0, 0});
    // A disposed bitmap ignores writes and reads as 0.
    EXPECT_EQ(dest->getPixel32(0, 0), 0u);
}

TEST(BitmapDataFillRect, NonFiniteRectanglesFillNothingOrClip) {
    auto data = bitmap("KK|KK");
    data->fillRect({NaN, 0, 1, 1}, 0xFFFF0000);
    data->fillRect({0, 0, NaN, 1}, 0xFFFF0000);
    EXPECT_EQ(picture(*data), "KK|KK");
    data->fillRect({-INF, 1, INF, 1}, 0xFFFF0000);
    EXPECT_EQ(picture(*data), "KK|KK") << "-inf + inf is NaN";
    // Huge but finite edges clip to the bitmap and fill the whole of row 1.
    data->fillRect({-1e300, 1, 2e300, 1}, 0xFFFF0000);
    EXPECT_EQ(picture(*data), "KK|RR");
}

TEST(BitmapDataFillRect, LargeRectanglesFilledInBandsStopAtTheirEdges) {
    // Big enough to be spread over threads, with edges that fall inside bands.
    BitmapData data(400, 300, true, 0);
    // Covers x 7..386 and y 5..287. The sampled points sit on both sides of each edge.
    data.fillRect({7, 5, 380, 283}, 0x80FF0000);
    for (int y : {0, 4, 5, 17, 150, 287, 288, 299})
        for (int x : {0, 6, 7, 200, 386, 387, 399}) {
            const bool inside = x >= 7 && x < 387 && y >= 5 && y < 288;
            EXPECT_EQ(data.getPixel32(x, y), inside ? 0x80FF0000u : 0u) << x << ", " << y;
        }
}

TEST(BitmapDataDraw, IdentityAndTranslationCopyExactlyInBothSamplings) {
    auto source = bitmap("Rg|rB");
    for (bool smooth : {false, true}) {
        auto dest = bitmap("...|...|...");
        // A whole-pixel translation keeps texel centres on pixel centres, so bilinear sampling
        // blends nothing.
        const Matrix shift(1, 0, 0, 1, 1, 1);
        dest->draw(*source, &shift, nullptr, BlendMode::NORMAL, nullptr, smooth);
        EXPECT_EQ(picture(*dest), "...|.Rg|.rB") << (smooth ? "bilinear" : "nearest");
    }
}

struct MatrixCase {
    const char* name;
    Matrix matrix;
    const char* expected;
};

TEST(BitmapDataDraw, MatrixPlacesTexelsWherePixelCentresMap) {
    // A pixel takes the texel its centre maps back to. In the quarter turn, texel R's centre (0.5,
    // 0.5) maps to x = −0.5 + 2 = 1.5, y = 0.5, which is pixel (1, 0), hence "BR" in the first
    // row.
    const MatrixCase cases[] = {
        {"identity", {}, "RG..|BW..|....|...."},
        {"scale 2", {2, 0, 0, 2, 0, 0}, "RRGG|RRGG|BBWW|BBWW"},
        {"mirrored in x", {-1, 0, 0, 1, 2, 0}, "GR..|WB..|....|...."},
        {"mirrored in y", {1, 0, 0, -1, 0, 2}, "BW..|RG..|....|...."},
        {"quarter turn", {0, 1, -1, 0, 2, 0}, "BR..|WG..|....|...."},
        {"half turn", {-1, 0, 0, -1, 4, 4}, "....|....|..WB|..GR"},
        {"scale 1.5 nearest", {1.5, 0, 0, 1, 0, 0}, "RRG.|BBW.|....|...."},
        {"half scale", {0.5, 0, 0, 0.5, 1, 1}, "....|.W..|....|...."},
        {"partly outside", {1, 0, 0, 1, -1, 3}, "....|....|....|G..."},
        {"huge scale: the first texel covers everything", {1e30, 0, 0, 1e30, 0, 0}, "RRRR|RRRR|RRRR|RRRR"},
    };
    auto source = bitmap("RG|BW");
    for (const auto& c : cases) {
        auto dest = bitmap("....|....|....|....");
        dest->draw(*source, &c.matrix);
        EXPECT_EQ(picture(*dest), c.expected) << c.name;
    }
}

TEST(BitmapDataDraw, DegenerateMatricesDrawNothing) {
    // Zero or singular matrices, non-finite entries, translations that move the sprite off the 4 ×
    // 4 target, and a scale too small to cover a pixel centre.
    const Matrix cases[] = {
        {0, 0, 0, 0, 1, 1},         {0, 0, 0, 1, 1, 1},   {NaN, 0, 0, 1, 0, 0},       {1, 0, 0, 1, NaN, 0},
        {INF, 0, 0, 1, 0, 0},       {1, 0, 0, 1, INF, 0}, {1, 0, 0, 1, 1e30, 1e30},   {1, 0, 0, 1, -1e30, 0},
        {1e-30, 0, 0, 1e-30, 1, 1}, {1, 1, 1, 1, 0, 0},   {INF, INF, INF, INF, 0, 0}, {1, 0, 0, 1, 5, -5},
    };
    auto source = bitmap("RG|BW");
    for (const auto& m : cases) {
        for (bool smooth : {false, true}) {
            auto dest = bitmap("....|....|....|....");
            dest->draw(*source, &m, nullptr, BlendMode::NORMAL, nullptr, smooth);
            EXPECT_EQ(picture(*dest), "....|....|....|....")
                << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " " << m.ty;
        }
    }
}

TEST(BitmapDataDraw, ClipRectangleLimitsTheDrawing) {
    auto source = bitmap("RR|RR");
    auto dest = bitmap("...|...|...");
    const Matrix scale(3, 0, 0, 3, 0, 0);
    const Rectangle clip(0.6, 1, 1.2, 5);  // rounds to columns 1..1, rows 1..2
    dest->draw(*source, &scale, nullptr, BlendMode::NORMAL, &clip);
    EXPECT_EQ(picture(*dest), "...|.R.|.R.");
    const Rectangle nan(NaN, NaN, NaN, NaN);
    // A NaN clip draws nothing rather than drawing unclipped.
    dest->draw(*bitmap("BB|BB"), &scale, nullptr, BlendMode::NORMAL, &nan);
    EXPECT_EQ(picture(*dest), "...|.R.|.R.");
}

TEST(BitmapDataDraw, BilinearSamplingBlendsNeighboursAndClampsAtEdges) {
    auto source = std::make_shared<BitmapData>(2, 1, true, 0);
    source->setPixel32(0, 0, 0xFF000000);
    source->setPixel32(1, 0, 0xFFFFFFFF);
    auto dest = std::make_shared<BitmapData>(4, 1, true, 0);
    const Matrix scale(2, 0, 0, 1, 0, 0);
    dest->draw(*source, &scale, nullptr, BlendMode::NORMAL, nullptr, true);
    // Centres map to texel positions 0.25, 0.75, 1.25, 1.75: the outer ones clamp to the edge.
    EXPECT_EQ(dest->getPixel32(0, 0), 0xFF000000u);
    // Position 0.75 lies a quarter of the way from texel 0's centre to texel 1's: 0.25 × 255 ≈ 63
    // = 0x3F, and 1.25 gives 0.75 × 255 ≈ 191 = 0xBF.
    EXPECT_EQ(dest->getPixel32(1, 0), 0xFF3F3F3Fu);
    EXPECT_EQ(dest->getPixel32(2, 0), 0xFFBFBFBFu);
    EXPECT_EQ(dest->getPixel32(3, 0), 0xFFFFFFFFu);
}

// Straight colours in 0..255 through the blend formulas, premultiplied, for the expectations.
std::uint32_t reference(std::uint32_t src, std::uint32_t dst, BlendMode mode) {
    // Reads channel p >> shift as a fraction of 255.
    auto ch = [](std::uint32_t p, int shift) { return ((p >> shift) & 0xFF) / 255.0; };
    const double sa = ch(src, 24), da = ch(dst, 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Alpha blends as itself and colours as colour × alpha, so every formula below works on
        // premultiplied values.
        const double s = shift == 24 ? sa : ch(src, shift) * sa, d = shift == 24 ? da : ch(dst, shift) * da;
        double v = 0;
        switch (mode) {
            case BlendMode::NORMAL:
                v = s + d * (1 - sa);
                break;
            case BlendMode::ADD:
                v = std::min(1.0, s + d);
                break;
            case BlendMode::MULTIPLY:
                v = s * d + s * (1 - da) + d * (1 - sa);
                break;
            case BlendMode::SCREEN:
                v = s + d - s * d;
                break;
            case BlendMode::COUNT:
                ADD_FAILURE() << "not a mode";
                break;
        }
        // Clamped at 1 before rounding, since ADD, SCREEN and MULTIPLY can exceed 1 in
        // intermediate sums.
        out |= static_cast<std::uint32_t>(std::lround(std::min(1.0, v) * 255)) << shift;
    }
    // Turned back into straight colour to compare with what getPixel32 returns.
    return unpremultiply(out);
}

TEST(BitmapDataDraw, BlendModesFollowTheirFormulas) {
    // Sources and destinations include opaque, translucent and fully transparent pixels, so each
    // formula meets alpha 0, 1 and the values between.
    const std::uint32_t sources[] = {0xFFFF8000, 0x80FF8000, 0x00FFFFFF, 0xC0204060};
    const std::uint32_t dests[] = {0xFF404080, 0xFFFFFFFF, 0x80008040, 0x00000000};
    for (std::size_t m = 0; m < BLEND_MODE_COUNT; ++m) {
        const auto mode = static_cast<BlendMode>(m);
        for (std::uint32_t s : sources) {
            for (std::uint32_t d : dests) {
                auto source = std::make_shared<BitmapData>(1, 1, true, s);
                auto dest = std::make_shared<BitmapData>(1, 1, true, d);
                dest->draw(*source, nullptr, nullptr, mode);
                const std::uint32_t got = dest->getPixel32(0, 0), want = reference(s, d, mode);
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 2)
                        << "mode " << static_cast<int>(mode) << std::hex << " src " << s << " dst " << d << " got "
                        << got << " want " << want;
            }
        }
    }
}

struct ColorCase {
    const char* name;
    ColorTransform transform;
    std::uint32_t source;
    std::uint32_t expected;  // straight, on a transparent destination
};

TEST(BitmapDataDraw, ColourTransformActsOnTheStraightColour) {
    const ColorCase cases[] = {
        {"none", {}, 0x80FF8040, 0x80FF8040},
        {"alpha halved", {1, 1, 1, 0.5}, 0xFFFF8040, 0x80FF8040},
        {"channels scaled", {0.5, 0.25, 0, 1}, 0xFFFF8040, 0xFF802000},
        {"multiplier above 1 clamps", {2, 2, 2, 1}, 0xFF80C040, 0xFFFFFF80},
        {"offsets", {1, 1, 1, 1, 16, -32, 300, 0}, 0xFF80C040, 0xFF90A0FF},
        {"alpha offset shows a transparent pixel as the offset colour",
         {1, 1, 1, 1, 255, 0, 0, 255},
         0x00000000,
         0xFFFF0000},
        {"multipliers above 1 on a translucent pixel", {2, 1, 1, 1}, 0x80804020, 0x80FF4020},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<BitmapData>(1, 1, true, c.source);
        auto dest = std::make_shared<BitmapData>(1, 1, true, 0);
        dest->draw(*source, nullptr, &c.transform);
        const std::uint32_t got = dest->getPixel32(0, 0);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 2)
                << c.name << std::hex << " got " << got;
    }
    auto source = bitmap("R");
    auto dest = bitmap("K");
    const ColorTransform nan(NaN, 1, 1, 1);
    dest->draw(*source, nullptr, &nan);
    EXPECT_EQ(picture(*dest), "K") << "a non-finite transform draws nothing";
}

TEST(BitmapDataDraw, DrawingABitmapIntoItselfReadsTheOriginal) {
    auto data = bitmap("RGBW");
    const Matrix shift(1, 0, 0, 1, 1, 0);
    data->draw(*data, &shift);
    EXPECT_EQ(picture(*data), "RRGB");
}

TEST(BitmapDataColorTransform, AppliesToTheRoundedRectangleOnly) {
    auto data = std::make_shared<BitmapData>(3, 1, true, 0xFFFF8040);
    // The rectangle rounds to column 1 only. There red × 0.5 gives 0x80, blue + 64 gives 0x40 +
    // 0x40 = 0x80, and alpha × 0.5 gives 0x80.
    data->colorTransform({0.6, 0, 1, 1}, ColorTransform(0.5, 1, 1, 0.5, 0, 0, 64, 0));
    EXPECT_EQ(data->getPixel32(0, 0), 0xFFFF8040u);
    const std::uint32_t changed = data->getPixel32(1, 0);
    EXPECT_EQ(changed >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((changed >> 16) & 0xFF), 0x80, 2);
    EXPECT_NEAR(static_cast<int>(changed & 0xFF), 0x80, 2);
    EXPECT_EQ(data->getPixel32(2, 0), 0xFFFF8040u);

    auto opaque = std::make_shared<BitmapData>(1, 1, false, 0xFFFF8040);
    opaque->colorTransform(opaque->get_rect(), ColorTransform(0.5, 1, 1, 0, 0, 0, 0, -255));
    // Red is halved to 0x80, but alpha multiplier 0 and offset −255 leave an opaque bitmap opaque.
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFF808040u) << "an opaque bitmap keeps its alpha";

    const auto before = opaque->version();
    opaque->colorTransform({NaN, NaN, 1, 1}, ColorTransform(0, 0, 0, 1));
    // A NaN rectangle changes no pixel; the version may stay or advance.
    EXPECT_GE(opaque->version(), before);
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFF808040u);
}

// --- change tracking and textures ------------------------------------------------------------

TEST(BitmapDataChanges, WritesBetweenTwoReadsCollectIntoOneRectangle) {
    BitmapData bitmap(32, 16, true, 0);
    std::uint64_t start = bitmap.version();
    PixelRect changed;
    // Right after a read of the version, changesSince succeeds with an empty rectangle.
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    EXPECT_TRUE(changed.empty());

    bitmap.setPixel32(3, 4, 0xFFFF0000);
    bitmap.fillRect({10, 2, 5, 3}, 0xFF00FF00);
    std::uint64_t next = bitmap.version();
    EXPECT_GT(next, start);
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    // PixelRect is {left, top, right, bottom}, with right and bottom exclusive. Pixel (3, 4) and
    // the fill over x 10..14 and y 2..4 join into {3, 2, 15, 5}.
    EXPECT_EQ(changed, (PixelRect{3, 2, 15, 5}));
    // Nothing new since: an empty rectangle, and the version stays.
    ASSERT_TRUE(bitmap.changesSince(next, changed));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(bitmap.version(), next);

    // A later burst: since `next` only that one, since `start` both.
    bitmap.markChanged(30, 14, 100, 100);  // clipped to the bitmap
    std::uint64_t last = bitmap.version();
    ASSERT_TRUE(bitmap.changesSince(next, changed));
    // markChanged takes x, y, width and height; 100 × 100 at (30, 14) clips to the 32 × 16 bitmap.
    EXPECT_EQ(changed, (PixelRect{30, 14, 32, 16}));
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    EXPECT_EQ(changed, (PixelRect{3, 2, 32, 16}));
    EXPECT_GT(last, next);
}

TEST(BitmapDataChanges, LostHistoryAndResizesAskForEverything) {
    BitmapData bitmap(8, 8, true, 0);
    std::uint64_t start = bitmap.version();
    PixelRect changed;
    for (int i = 0; i < 20; ++i) {
        bitmap.setPixel32(i % 8, 0, 0xFF000000u + static_cast<std::uint32_t>(i));
        // Each read of the version ends one group of writes, so twenty reads leave twenty separate
        // groups behind.
        bitmap.version();
    }
    // Too many groups since start: changesSince reports false, and a caller must treat the whole
    // bitmap as changed.
    EXPECT_FALSE(bitmap.changesSince(start, changed));
    std::uint64_t recent = bitmap.version();
    bitmap.setSurface(4, 4, true, std::vector<std::uint32_t>(16, 0));
    // A size change also answers false for any version from before it.
    EXPECT_FALSE(bitmap.changesSince(recent, changed));
    EXPECT_TRUE(bitmap.changesSince(bitmap.version(), changed));
    // Writes far outside, or of huge extent, are clipped without overflow.
    bitmap.markChanged(2147483000, 2147483000, 2147483000, 10);
    bitmap.markChanged(-5, -5, 2, 2);
    std::uint64_t before = bitmap.version();
    EXPECT_TRUE(bitmap.changesSince(before, changed));
    EXPECT_TRUE(changed.empty());
}

namespace {
// Its renderer lives as long as the test: a live entry.
const auto g_renderer = std::make_shared<int>(0);
// Counts live instances through the shared counter, to show when a bitmap frees its textures.
struct CountedTexture : TextureCache {
    explicit CountedTexture(int& alive) : TextureCache(g_renderer), alive(alive) { ++alive; }
    ~CountedTexture() override { --alive; }
    int& alive;
};
}  // namespace

TEST(BitmapDataChanges, EachBackEndKeepsItsOwnTextureUntilTheBitmapChangesSize) {
    int alive = 0;
    auto bitmap = std::make_shared<BitmapData>(4, 4);
    // Textures are kept per key, one for each back end; an unknown key gives null.
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));
    bitmap->setTexture(2, std::make_unique<CountedTexture>(alive));
    EXPECT_EQ(alive, 2);
    EXPECT_NE(bitmap->texture(1), bitmap->texture(2));
    EXPECT_EQ(bitmap->texture(3), nullptr);
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));  // replaces, frees the old one
    EXPECT_EQ(alive, 2);
    bitmap->setSurface(2, 2, true, std::vector<std::uint32_t>(4, 0));
    // Changing the size frees every back end's texture.
    EXPECT_EQ(alive, 0);
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));
    bitmap.reset();
    // Destroying the bitmap frees the texture it still held.
    EXPECT_EQ(alive, 0);
}

TEST(BitmapDataDraw, DisplayObjectsDrawWithTheirChildrenAndWithoutTheirOwnTransform) {
    auto container = std::make_shared<Sprite>();
    container->set_x(100);  // left out: the call's matrix alone places the object
    auto child = std::make_shared<Bitmap>(bitmap("RG|BW"));
    child->set_x(1);
    container->addChild(child);
    auto dest = bitmap("....|....|....");
    const Matrix down(1, 0, 0, 1, 0, 1);
    dest->draw(*container, &down);
    // The child's own x of 1 is kept and the matrix moves everything down one row.
    EXPECT_EQ(picture(*dest), "....|.RG.|.BW.");

    child->visible = false;
    auto hidden = bitmap("..|..");
    // Nothing is drawn for an invisible child, and the container has no picture of its own.
    hidden->draw(*container);
    EXPECT_EQ(picture(*hidden), "..|..");
}

TEST(BitmapDataDrawDisplayObject, DrawsTheTreeFromItsOwnSpaceThroughTheMatrix) {
    auto sprite = std::make_shared<Sprite>();
    sprite->set_x(100);  // the object's own transform is left out
    sprite->graphics->beginFill(0xFF0000);
    sprite->graphics->drawRect(0, 0, 2, 2);
    sprite->graphics->endFill();
    auto child = std::make_shared<Bitmap>(std::make_shared<BitmapData>(1, 1, false, 0xFF0000FF));
    child->set_x(3);
    sprite->addChild(child);
    auto hidden = std::make_shared<Bitmap>(std::make_shared<BitmapData>(1, 1, false, 0xFF00FF00));
    hidden->visible = false;
    sprite->addChild(hidden);

    BitmapData target(6, 3, true, 0);
    Matrix shift(1, 0, 0, 1, 1, 1);
    ColorTransform halfAlpha(1, 1, 1, 0.5);
    target.draw(*sprite, &shift, &halfAlpha);
    // The half-alpha transform turns the red fill into 0x80FF0000. The 2 × 2 fill shifted by (1,
    // 1) covers pixels 1..2.
    EXPECT_EQ(target.getPixel32(1, 1), 0x80FF0000u);
    EXPECT_EQ(target.getPixel32(2, 2), 0x80FF0000u);
    // The child at x 3 lands at column 4, shifted by 1; column 3 stays empty between the fill and
    // the child.
    EXPECT_EQ(target.getPixel32(4, 1), 0x800000FFu);
    EXPECT_EQ(target.getPixel32(0, 0), 0u);
    EXPECT_EQ(target.getPixel32(3, 1), 0u);

    // A clip rectangle limits it; a bitmap drawing a picture of itself reads its old pixels.
    BitmapData clipped(6, 3, true, 0);
    Rectangle clip(0, 0, 2, 3);
    clipped.draw(*sprite, &shift, nullptr, BlendMode::NORMAL, &clip);
    EXPECT_EQ(clipped.getPixel32(1, 1), 0xFFFF0000u);
    // The clip {0, 0, 2, 3} keeps columns 0..1, so column 2 of the fill is left out.
    EXPECT_EQ(clipped.getPixel32(2, 1), 0u);
    auto self = std::make_shared<BitmapData>(2, 1, true, 0);
    self->setPixel32(0, 0, 0xFFFFFFFF);
    auto view = std::make_shared<Bitmap>(self);
    Matrix right(1, 0, 0, 1, 1, 0);
    self->draw(*view, nullptr);  // own transform ignored: drawn over itself, unchanged
    self->draw(*view, &right);
    // The shifted draw reads the old white pixel (0, 0) and writes it to (1, 0).
    EXPECT_EQ(self->getPixel32(1, 0), 0xFFFFFFFFu);
}

// Draws gathered by a batch land exactly as the same draws done one by one: every kind of draw
// that a batch gathers, with the reads and writes in between that must see (or must not disturb)
// the draws gathered before them. The same operations run on two copies of the sources: in a batch,
// then one by one.
TEST(BitmapDataBatch, GatheredDrawsLandAsIfDoneAtOnce) {
    using Sources = std::vector<std::shared_ptr<BitmapData>>;
    // A fixed seed, so both calls give identical sources. Source 1 keeps its random alpha and is
    // translucent; the others are forced opaque.
    auto makeSources = [] {
        std::mt19937 rng(3);
        Sources sources;
        for (int s = 0; s < 3; ++s) {
            auto source = std::make_shared<BitmapData>(6 + s * 5, 5 + s * 4, true, 0);
            for (Int y = 0; y < source->get_height(); ++y)
                for (Int x = 0; x < source->get_width(); ++x)
                    source->setPixel32(x, y, static_cast<std::uint32_t>(rng()) | (s == 1 ? 0u : 0xFF000000u));
            sources.push_back(source);
        }
        return sources;
    };
    // Operations are drawn from their own fixed seed and capture their values by copy, so both
    // runs replay the same list.
    std::mt19937 rng(11);
    auto unit = [&] { return std::uniform_real_distribution<Float>(0, 1)(rng); };
    std::vector<std::function<void(BitmapData&, Sources&, std::vector<std::uint32_t>&)>> operations;
    for (int i = 0; i < 300; ++i) {
        const std::size_t which = rng() % 3;
        if (i % 3 == 0) {
            // Every third operation is a merged copyPixels whose rectangle may start at x −1 and
            // run past the source, which exercises clipping.
            const Rectangle rect(Float(rng() % 3) - 1, Float(rng() % 3), 9, 40);
            const Point at(unit() * 110 - 10, unit() * 75 - 10);
            operations.push_back([=](BitmapData& target, Sources& sources, auto&) {
                target.copyPixels(*sources[which], rect, at, nullptr, nullptr, true);
            });
        } else {
            // The other operations draw turned and scaled at a random angle, scale, blend mode and
            // sampling, with a colour transform in every fourth.
            const Float angle = unit() * 7, scale = 0.4 + unit() * 3;
            const Matrix m(std::cos(angle) * scale, std::sin(angle) * scale, -std::sin(angle) * scale,
                           std::cos(angle) * scale, unit() * 97, unit() * 61);
            const ColorTransform tint(unit() * 2, unit(), unit(), unit(), unit() * 100 - 50);
            const auto blend = static_cast<BlendMode>(rng() % BLEND_MODE_COUNT);
            const bool smooth = rng() & 1, tinted = i % 4 == 1;
            operations.push_back([=](BitmapData& target, Sources& sources, auto&) {
                target.draw(*sources[which], &m, tinted ? &tint : nullptr, blend, nullptr, smooth);
            });
        }
        // A read sees every draw gathered so far.
        if (i % 100 == 50)
            operations.push_back(
                [](BitmapData& target, Sources&, auto& reads) { reads.push_back(target.getPixel32(40, 30)); });
        // A source changed after it was drawn: the draws before keep its old pixels.
        if (i == 200)
            operations.push_back([](BitmapData&, Sources& sources, auto&) {
                // Changes source 0 after draws of it were gathered; the batched run must show its
                // earlier pixels in those draws.
                sources[0]->fillRect({0, 0, 3, 3}, 0xFF00FF00);
            });
        // A source freed right after its draw.
        if (i == 250)
            operations.push_back([](BitmapData& target, Sources&, auto&) {
                // The temporary source is destroyed when this operation returns, while its draw
                // may still be gathered.
                auto temporary = std::make_shared<BitmapData>(8, 8, true, 0xFFFF00FF);
                target.draw(*temporary, nullptr, nullptr, BlendMode::NORMAL, nullptr, false);
            });
    }
    BitmapData batched(97, 61, true, 0xFF336699), direct(97, 61, true, 0xFF336699);
    Sources batchedSources = makeSources(), directSources = makeSources();
    std::vector<std::uint32_t> batchedReads, directReads;
    {
        // The batch gathers draws on the target until it goes out of scope at the closing brace;
        // the direct run below uses no batch.
        BitmapData::Batch batch(batched);
        for (const auto& operation : operations) operation(batched, batchedSources, batchedReads);
    }
    for (const auto& operation : operations) operation(direct, directSources, directReads);
    // Reads made while draws were gathered equal the direct run's, so a read sees every draw
    // gathered before it.
    EXPECT_EQ(batchedReads, directReads);
    int differing = 0;
    for (Int y = 0; y < direct.get_height(); ++y)
        for (Int x = 0; x < direct.get_width(); ++x) differing += batched.getPixel32(x, y) != direct.getPixel32(x, y);
    EXPECT_EQ(differing, 0);
    // And the batch told the back ends that the picture changed.
    PixelRect changed;
    // After the batch, changesSince reports a non-empty changed rectangle.
    EXPECT_TRUE(batched.changesSince(1, changed));
    EXPECT_FALSE(changed.empty());
}

TEST(BitmapDataBatch, ATargetFreedOrDisposedWhileOpenEndsQuietly) {
    auto source = std::make_shared<BitmapData>(4, 4, true, 0xFFFF0000);
    {
        auto target = std::make_shared<BitmapData>(8, 8, true, 0);
        BitmapData::Batch batch(*target);
        target->draw(*source);
        // Releasing the last owner of the target while the batch is open must not crash when the
        // batch ends.
        target.reset();  // the gathered draw goes into the target before it goes
        source->setPixel32(0, 0, 0xFF00FF00);
    }
    BitmapData disposed(8, 8, true, 0);
    {
        BitmapData::Batch batch(disposed);
        disposed.draw(*source);
        disposed.dispose();
        disposed.draw(*source);  // ignored, as every write to a disposed bitmap
    }
    // Disposing while the batch is open drops the draws gathered before it: the pixel reads 0.
    EXPECT_EQ(disposed.getPixel32(0, 0), 0u);
}
