/*
 * Checks TextField layout, measuring, drawing and property access, and TextFormat's named
 * properties, mostly on fields built by field() with one default format and a text. Sizes come
 * from get_textWidth, get_textHeight and get_numLines after set_width and set_wordWrap. Pictures
 * come from drawInto on a transparent BitmapData, and inkBounds reduces each one to its inked box.
 * The tests expect a 2-pixel gutter on each side of the text. Font failures are counted through
 * harness::TraceCapture, one line per failing font. The broken-font test registers a fallback font
 * and calls Font::resetStatics at its end, so the registration does not outlive it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Error.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/TextField.hpp"
#include "platform/media/TextFormat.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::BitmapData;
using platform::Float;
using platform::Int;
using platform::TextField;
using platform::TextFormat;

namespace {

// A Debian font file (fonts-dejavu-core), found by its path.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The default font of field(), so a text's width is its letter count times one advance, which the
// measuring and wrapping arithmetic relies on.
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Builds a field in opaque black at the given font and size; CharacterFormatsColourTheirOwnRange
// expects that black, 0xFF000000, outside its red range.
std::unique_ptr<TextField> field(const std::string& text, const char* font = kMono, Float size = 20) {
    auto f = std::make_unique<TextField>();
    f->set_defaultTextFormat(TextFormat(font, size, 0x000000));
    f->set_text(text);
    return f;
}

// Columns and rows of the bitmap that hold any non-transparent pixel: {left, top, right, bottom}.
std::array<Int, 4> inkBounds(const BitmapData& b) {
    // Starts inverted, with left and top at the bitmap's size and right and bottom at -1, so a
    // bitmap with no ink keeps right at -1: tests read box[2] >= 0 as "something drawn" and -1 as
    // "nothing".
    std::array<Int, 4> box{b.get_width(), b.get_height(), -1, -1};
    for (Int y = 0; y < b.get_height(); ++y)
        for (Int x = 0; x < b.get_width(); ++x)
            if (b.getPixel32(x, y) >> 24) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    return box;
}

TEST(TextFieldTest, MeasuresTextWithoutTheGutter) {
    auto one = field("M");
    auto four = field("MMMM");
    // Guards the ratio check below: a font that failed to load would measure 0, and 4 × 0 == 0
    // would pass it.
    ASSERT_GT(one->get_textWidth(), 5);
    // A monospaced font: four letters are four advances, with no gutter counted in.
    EXPECT_NEAR(four->get_textWidth(), 4 * one->get_textWidth(), 0.01);
    EXPECT_EQ(four->get_textHeight(), one->get_textHeight());
    // At size 20 one line is at least 20 and under 30 pixels high, whatever the letters.
    EXPECT_GE(one->get_textHeight(), 20);
    EXPECT_LT(one->get_textHeight(), 30);
    // Empty text measures 0 in both directions, not the height of one empty line.
    EXPECT_EQ(field("")->get_textWidth(), 0);
    EXPECT_EQ(field("")->get_textHeight(), 0);
}

TEST(TextFieldTest, LinesBreakAtNewlinesAndWrapAtSpaces) {
    auto oneLine = field("aaaa bbbb cccc");
    Float lineHeight = oneLine->get_textHeight();
    // One four-letter word's width in the monospaced font, the unit for the widths in the cases
    // below.
    Float word = field("aaaa")->get_textWidth();
    EXPECT_EQ(oneLine->get_numLines(), 1) << "no wrapping unless asked";

    struct Case {
        std::string text;
        bool wrap;
        Float width;
        Int lines;
    };
    // Widths add 4 for the 2-pixel gutter on each side. word + 5 holds one word. 2.6 × word + 4
    // holds "aaaa bbbb", 9 letters or 2.25 words, but not all 14 letters, 3.5 words. "aaaa\n"
    // counts an empty second line. "\r\n" is one break and a lone "\r" another, so the second case
    // has 3 lines.
    const Case cases[] = {
        {"aaaa\nbbbb", false, 100, 2},
        {"aaaa\r\nbbbb\rcccc", false, 100, 3},
        {"aaaa\n", false, 100, 2},
        {"aaaa bbbb cccc", true, word + 4 + 1, 3},    // one word per line
        {"aaaa bbbb cccc", true, 2.6 * word + 4, 2},  // two words fit, the third wraps
        {"aaaa bbbb cccc", true, 10 * word, 1},
        {"aaaaaaaaaaaa", true, word + 4 + 1, 3},  // a word longer than the line is cut
    };
    for (const auto& c : cases) {
        auto f = field(c.text);
        f->set_width(c.width);
        f->set_wordWrap(c.wrap);
        EXPECT_EQ(f->get_numLines(), c.lines) << c.text << " at " << c.width;
        // Height is the line count times one line's height, so there is no spacing between lines
        // unless leading is set.
        EXPECT_NEAR(f->get_textHeight(), c.lines * lineHeight, 0.01) << c.text;
    }
    // Spaces a line broke at take no room.
    auto wrapped = field("aaaa bbbb");
    wrapped->set_width(word + 4 + 1);
    wrapped->set_wordWrap(true);
    EXPECT_NEAR(wrapped->get_textWidth(), word, 0.01);
}

TEST(TextFieldTest, LeadingGoesBetweenLinesOnly) {
    auto plain = field("a\nb\nc");
    auto spaced = field("a\nb\nc");
    TextFormat leading;
    leading.leading = 5;
    // Only leading is set on this format, and it goes to the whole text.
    spaced->setTextFormat(leading);
    // Three lines have two gaps, so leading 5 adds 10, not 15.
    EXPECT_NEAR(spaced->get_textHeight(), plain->get_textHeight() + 10, 0.01);
}

TEST(TextFieldTest, TextLandsInsideTheGutterAlignedAsAsked) {
    for (const char* align : {"left", "center", "right"}) {
        auto f = field("MM");
        f->set_width(100);
        f->set_height(40);
        TextFormat a;
        a.align = align;
        f->setTextFormat(a);
        BitmapData target(100, 40, true, 0);
        f->drawInto(target);
        auto ink = inkBounds(target);
        ASSERT_GE(ink[2], 0) << align << ": nothing drawn";
        Float w = f->get_textWidth();
        // The expected left edge in a 100-pixel box with a 2-pixel gutter. For w = 24: left 2,
        // right 98 − 24 = 74, centre (100 − 24) / 2 = 38.
        Float expectedLeft = std::string(align) == "left" ? 2 : std::string(align) == "right" ? 98 - w : (100 - w) / 2;
        // The glyphs' ink sits within their advances.
        EXPECT_GE(ink[0], std::floor(expectedLeft) - 1) << align;
        EXPECT_LE(ink[2], std::ceil(expectedLeft + w) + 1) << align;
        EXPECT_GE(ink[1], 2) << align;
        EXPECT_LE(ink[3], 2 + f->get_textHeight()) << align;
    }
}

TEST(TextFieldTest, CharacterFormatsColourTheirOwnRange) {
    auto f = field("MMM");
    f->set_width(200);
    TextFormat red;
    red.color = 0xFF0000;
    // Only character 1 turns red: the range runs from 1 up to, but not including, 2, as the black
    // first letter below shows.
    f->setTextFormat(red, 1, 2);
    BitmapData target(200, 40, true, 0);
    f->drawInto(target);
    // The monospaced font makes each of the three letters one third of the width.
    Float advance = f->get_textWidth() / 3;
    // Picks the most opaque pixel in a column range, so antialiased edge pixels do not decide the
    // colour read.
    auto strongest = [&](Int from, Int to) {
        std::uint32_t best = 0;
        for (Int y = 0; y < 40; ++y)
            for (Int x = from; x < to; ++x) {
                auto p = target.getPixel32(x, y);
                if ((p >> 24) > (best >> 24)) best = p;
            }
        return best;
    };
    auto first = strongest(2, 2 + platform::toInt(advance));
    // Starts one column past the first advance, to skip ink that straddles the boundary between
    // the two letters.
    auto middle = strongest(2 + platform::toInt(advance) + 1, 2 + platform::toInt(2 * advance));
    EXPECT_EQ(first, 0xFF000000u);
    EXPECT_EQ(middle, 0xFFFF0000u);
    EXPECT_EQ(f->getTextFormat(1, 2).color, 0xFF0000);
    // getTextFormat leaves a property unset where it varies over the range, and reports it where
    // it is uniform, as with size.
    EXPECT_EQ(f->getTextFormat(0, 3).color, std::nullopt) << "a colour that differs over the range";
    EXPECT_EQ(f->getTextFormat(0, 3).size, 20);
}

TEST(TextFieldTest, DrawingIsClippedToTheBoxAndTheTarget) {
    auto f = field("MMMMMMMMMM");
    f->set_width(30);
    f->set_height(10);
    BitmapData target(100, 100, true, 0);
    f->drawInto(target, 50, 50);
    auto ink = inkBounds(target);
    ASSERT_GE(ink[2], 0);
    EXPECT_GE(ink[0], 50);
    // A 30 × 10 box placed at (50, 50) inks at most columns 50..79 and rows up to 59.
    EXPECT_LE(ink[2], 79);
    EXPECT_LE(ink[3], 59);
    // Off the target's edges: nothing to check but that nothing breaks.
    f->drawInto(target, -1000, 95);
    // Coordinates near the int limit, where adding the box size could overflow.
    f->drawInto(target, 1 << 30, 1 << 30);
}

TEST(TextFieldTest, FormatPropertiesByName) {
    TextFormat f;
    f.setProperty("size", Float(12));
    f.setProperty("color", Float(0x00FF00));
    f.setProperty("bold", true);
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.color, 0x00FF00);
    EXPECT_EQ(f.getProperty("bold"), platform::TextValue(true));
    // An unset property reads as std::monostate, not as a default value.
    EXPECT_EQ(f.getProperty("font"), platform::TextValue(std::monostate{}));
    try {
        f.setProperty("colour", Float(1));
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "\"colour\" is not a TextFormat property");
    }
    // A value of the wrong type for a property throws rather than being converted.
    EXPECT_THROW(f.setProperty("size", std::string("big")), platform::Error);

    TextField t;
    t.setProperty("textColor", Float(0x123456));
    EXPECT_EQ(t.get_textColor(), 0x123456);
    // TextField's getProperty answers an unknown name with nullopt, but its setProperty throws for
    // the same name.
    EXPECT_EQ(t.getProperty("nothing"), std::nullopt);
    EXPECT_THROW(t.setProperty("nothing", true), platform::Error);
}

TEST(TextFieldTest, AnUnknownFontIsReportedOnceAndMalformedTextDoesNotBreakLayout) {
    harness::TraceCapture traces;
    auto f = field("abc", "no such font");
    // With no font registered in this test, text in a missing font measures 0.
    EXPECT_EQ(f->get_textWidth(), 0);
    f->set_text("abcd");
    EXPECT_EQ(f->get_textWidth(), 0);
    // Changing the text lays it out again in the same font without a second report.
    EXPECT_EQ(traces.lines().size(), 1u);

    auto broken = field(std::string("a\xC3") + "\xFF" + "b\xE2\x82");
    // Malformed byte sequences still lay out to a positive width.
    EXPECT_GT(broken->get_textWidth(), 0);
    auto accents = field("\xC3\xA9t\xC3\xA9");  // "été": three characters
    // The accented text measures as three characters, not as its five bytes.
    EXPECT_NEAR(accents->get_textWidth(), field("ete")->get_textWidth(), 0.01);
}

TEST(TextFieldTest, OnTheDisplayListItShowsItsTextThroughItsBitmap) {
    auto f = std::make_shared<TextField>();
    f->set_defaultTextFormat(TextFormat(kSans, 16, 0xFFFFFF));
    f->set_text("Hi");
    // bitmapData stays null until the field is on the display list.
    EXPECT_EQ(f->bitmapData, nullptr) << "nothing is drawn while it is off the list";
    auto parent = std::make_shared<platform::Sprite>();
    parent->addChild(f);
    ASSERT_NE(f->bitmapData, nullptr);
    // 100 is the field's width, not the text's.
    EXPECT_EQ(f->bitmapData->get_width(), 100);
    EXPECT_GE(inkBounds(*f->bitmapData)[2], 0);
    f->set_text("");
    // Setting empty text redraws the bitmap empty.
    EXPECT_EQ(inkBounds(*f->bitmapData)[2], -1) << "old text left behind";
}

}  // namespace

namespace {

// A file that cannot be opened reads as empty; the size assertion at the caller catches that.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names a test font file by bit depth in the test font directory defined at build time, e.g.
// strike-4.ttf.
std::filesystem::path strikeFont(int bits) {
    return std::filesystem::path(TESSALINES_TEST_FONTS) / ("strike-" + std::to_string(bits) + ".ttf");
}

}  // namespace

// Fonts whose "A" at 16 pixels is an embedded 5 × 3 bitmap of 1, 2, 4 or 8 bits a pixel (made by
// tools/make-strike-fonts.py): levels M 0 M 0 M / 1 M 0 M 1 / 0 0 M 0 0 of the strike's largest M.
// Read as one byte a pixel, the narrow ones were read past FreeType's buffer.
TEST(TextFieldTest, EmbeddedBitmapsOfEveryDepthAreDrawnAtTheirLevels) {
    for (int bits : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(bits) + " bits a pixel");
        // The largest level a pixel can hold: 1, 3, 15 or 255 for 1, 2, 4 or 8 bits.
        const int top = (1 << bits) - 1;
        // The rows of the glyph bitmap that the fonts' comment describes.
        const int levels[3][5] = {{top, 0, top, 0, top}, {1, top, 0, top, 1}, {0, 0, top, 0, 0}};
        auto f = field("A", strikeFont(bits).c_str(), 16);
        BitmapData target(30, 30, true, 0);
        f->drawInto(target);
        const auto box = inkBounds(target);
        // The ink must be exactly 5 × 3 pixels. A reader that took one byte per pixel from a
        // narrow strike would draw a different shape.
        ASSERT_EQ(box[2] - box[0] + 1, 5);
        ASSERT_EQ(box[3] - box[1] + 1, 3);
        for (Int r = 0; r < 3; ++r)
            for (Int c = 0; c < 5; ++c)
                EXPECT_EQ(target.getPixel32(box[0] + c, box[1] + r) >> 24,
                          static_cast<std::uint32_t>(levels[r][c] * 255 / top))
                    << "row " << r << ", column " << c;
    }
}

// A text font that cannot be read says so once, naming the file and why, and its text is shown in
// the first registered font.
TEST(TextFieldTest, ABrokenFontIsReportedOnceWithItsCauseAndFallsBack) {
    struct SansFont : platform::Font {
        SansFont() : Font(kSans) {}
    };
    platform::Font::registerFont<SansFont>();
    const std::string strike = readFile(strikeFont(8));
    // The cuts at 400 and 20 bytes below must really shorten the file.
    ASSERT_GT(strike.size(), 400u);
    struct Case {
        const char* file;
        std::string bytes;  // none written for "missing"
        const char* cause;
    };
    const Case cases[] = {
        {"empty.ttf", "", "the file is empty"},
        {"garbage.ttf", "this is no font at all, only words", "it is not a font file"},
        {"picture.ttf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\0'),
         "it is not a font file"},
        {"cut-in-tables.ttf", strike.substr(0, 400), "the file is cut short: its \""},
        {"cut-in-directory.ttf", strike.substr(0, 20), "the file is cut short: its table directory"},
        {"missing.ttf", "", "there is no file at that path"},
    };
    // One temporary directory for all cases; each case writes its own file into it.
    harness::ScopedDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir.path() / c.file).string();
        // The missing case writes nothing, so its path does not exist.
        if (std::string(c.file) != "missing.ttf") dir.write(c.file, c.bytes);
        // A fresh capture per case, so each case's count of reports starts at zero.
        harness::TraceCapture traces;
        auto f = field("abc", path.c_str());
        EXPECT_GT(f->get_textWidth(), 0) << "shown in the registered font";
        // A second layout and a drawing must not report the same font again.
        f->set_text("abcd");
        BitmapData target(100, 40, true, 0);
        f->drawInto(target);
        const auto lines = traces.lines();
        ASSERT_EQ(lines.size(), 1u);
        // The report names the file's path in quotes, the cause of the failure and the fallback
        // font's path.
        EXPECT_NE(lines[0].find("\"" + path + "\""), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(kSans), std::string::npos) << lines[0];
    }
    // Removes the registered fallback so it does not reach the tests run after this one.
    platform::Font::resetStatics();
}
