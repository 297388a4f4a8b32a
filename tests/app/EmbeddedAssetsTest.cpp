/*
 * Checks the generated asset classes against the embedded resource table. Each bitmap class is
 * default-constructed to read its size, and one is compared pixel by pixel with its own resource
 * bytes decoded separately. The font classes are checked for their names, paths and data, and for
 * what the font registry stores for them. The last test adds up every entry's size, so a missing
 * or extra resource changes the total.
 */
#include <gtest/gtest.h>

#include "app/EmbeddedFont.hpp"
#include "app/EmbeddedImages.hpp"
#include "app/EmbeddedResources.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/media/Font.hpp"
#include "platform/render/BitmapData.hpp"

namespace {

struct Size {
    int width, height;
};

// Default-constructs T, so each image class must decode its picture with no arguments; the size
// read is the decoded one.
template <class T>
Size sizeOf() {
    T bitmap;
    return {bitmap.get_width(), bitmap.get_height()};
}

TEST(EmbeddedAssetsTest, EachImageHasTheSizeOfItsRole) {
    struct Case {
        const char* name;
        Size size;
        Size expected;
    };
    // Each case carries a name, streamed after every EXPECT, so a failure says which image is
    // wrong.
    for (const auto& c : std::vector<Case>{
             {"debug", sizeOf<ASSET_graphics_debug_console_debug_png>(), {20, 20}},
             {"hidden", sizeOf<ASSET_graphics_debug_console_hidden_png>(), {20, 20}},
             {"output", sizeOf<ASSET_graphics_debug_console_output_png>(), {20, 20}},
             {"pause", sizeOf<ASSET_graphics_debug_console_pause_png>(), {20, 20}},
             {"play", sizeOf<ASSET_graphics_debug_console_play_png>(), {20, 20}},
             {"step", sizeOf<ASSET_graphics_debug_console_step_png>(), {20, 20}},
             {"visible", sizeOf<ASSET_graphics_debug_console_visible_png>(), {20, 20}},
             {"logo", sizeOf<ASSET_graphics_debug_console_logo_png>(), {256, 256}},
             {"preloader", sizeOf<ASSET_graphics_preloader_quorvel_png>(), {274, 362}},
             // The glyph sheet: the 95 printable ASCII characters in one row of 6 x 11 cells.
             {"glyph sheet", sizeOf<ASSET_font_pixel_ttf_png>(), {570, 11}},
         }) {
        EXPECT_EQ(c.size.width, c.expected.width) << c.name;
        EXPECT_EQ(c.size.height, c.expected.height) << c.name;
    }
}

TEST(EmbeddedAssetsTest, AnImageClassHoldsThePixelsOfItsPng) {
    ASSET_graphics_debug_console_play_png play;
    // Decodes the resource bytes apart from the class, so the loop compares the class with its
    // PNG, not with itself.
    auto decoded = platform::BitmapData::fromBytes(*EmbeddedResources::get(play.resourceName));
    // Stops here so that decoded is never dereferenced as null in the loop.
    ASSERT_NE(decoded, nullptr);
    int opaque = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(play.getPixel32(x, y), decoded->getPixel32(x, y));
            // Alpha is the top byte of the 32-bit pixel; a pixel counts only when it is exactly
            // 0xFF.
            opaque += play.getPixel32(x, y) >> 24 == 0xFF;
        }
    // The play icon is a solid triangle on a clear background.
    EXPECT_GT(opaque, 40);
    // The corner pixel must be all zero: no alpha and no colour.
    EXPECT_EQ(play.getPixel32(0, 0), 0u);
    EXPECT_TRUE(play.get_transparent());
}

TEST(EmbeddedAssetsTest, TheDecodedPictureDecidesTheSize) {
    // Asks for a 5 x 5 bitmap filled with a colour; the checks below show the decoded PNG's size
    // wins over these arguments.
    ASSET_graphics_preloader_quorvel_png preloader(5, 5, false, 0xFF00FF00);
    EXPECT_EQ(preloader.get_width(), 274);
    EXPECT_EQ(preloader.get_height(), 362);
}

TEST(EmbeddedAssetsTest, FontClassesDescribeThePixelAndSerifFonts) {
    ASSET_font_5 pixel;
    EXPECT_EQ(pixel.fontName, "pixel");
    EXPECT_EQ(pixel._fontPath, "font/pixel.ttf");
    ASSET_font_serif_regular_ttf serif;
    EXPECT_EQ(serif.fontName, "Serif-Regular");
    EXPECT_EQ(serif._fontPath, "font/Serif-Regular.ttf");

    ASSET_font_pixel_ttf font;
    EXPECT_EQ(font.fontName, "ProggyTinyTT");
    ASSERT_NE(font.data(), nullptr);
    // The class's data must hold the same bytes as the table's entry under its resource name.
    EXPECT_EQ(font.data()->bytes(), EmbeddedResources::get(font.resourceName)->bytes());
    // With a file name it is a plain description of that file.
    ASSET_font_pixel_ttf file("font/other.ttf");
    EXPECT_EQ(file.fontName, "font/other.ttf");
    EXPECT_EQ(file.data(), nullptr);
}

TEST(EmbeddedAssetsTest, RegisteringThePixelFontGivesTheTextEngineItsData) {
    // Clears registrations left by earlier tests so the count of 2 holds; cleared again at the end
    // for later tests.
    platform::Font::resetStatics();
    auto font = platform::Font::registerFont<ASSET_font_pixel_ttf>();
    platform::Font::registerFont<ASSET_font_5>();
    EXPECT_EQ(platform::Font::registeredData("ProggyTinyTT"), font->data());
    // ASSET_font_5 registers under "pixel" but carries no data, so the lookup gives null while it
    // still counts among the registered fonts.
    EXPECT_EQ(platform::Font::registeredData("pixel"), nullptr);
    EXPECT_EQ(platform::Font::enumerateFonts().size(), 2u);
    platform::Font::resetStatics();
}

TEST(EmbeddedAssetsTest, TheResourceTableHoldsElevenResourcesAndNothingElse) {
    const char* names[] = {"__ASSET__:bitmap___ASSET__graphics_debug_console_output_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_play_png",
                           "FONT___ASSET__font_pixel_ttf",
                           "__ASSET__:bitmap___ASSET__font_pixel_ttf_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_logo_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_step_png",
                           "__ASSET__:bitmap___ASSET__graphics_preloader_quorvel_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_visible_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_hidden_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_pause_png",
                           "__ASSET__:bitmap___ASSET__graphics_debug_console_debug_png"};
    std::size_t total = 8;  // the end marker
    for (const char* name : names) {
        auto bytes = EmbeddedResources::get(name);
        ASSERT_NE(bytes, nullptr) << name;
        EXPECT_GT(bytes->get_length(), 0u) << name;
        // Each entry adds 8 fixed bytes plus its name and its data: a 40-character name with 100
        // bytes of data adds 148.
        total += 8 + std::string(name).size() + bytes->get_length();
    }
    // An equal total leaves no room for any entry beyond the eleven names listed.
    EXPECT_EQ(total, EmbeddedResources::tableSize);
    EXPECT_EQ(EmbeddedResources::get("__ASSET__:bitmap___ASSET__graphics_debug_console_missing_png"), nullptr);
    // An unknown name and an empty name both find nothing.
    EXPECT_EQ(EmbeddedResources::get(""), nullptr);
}

}  // namespace
