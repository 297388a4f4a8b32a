// Texts: the options record and its defaults, the box and its growth, plain and rich text with
// their styles and the spans the tag pattern refuses, properties by name, the bitmap and region
// kept while the text fits, pixels in both render modes, and debug text.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Draw.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics;
using com::quorvel::utils::Draw;
using graphics_test::expectError;
using graphics_test::solid;

namespace {

// The tests need these font files on disk; the fixture maps asset ids to them.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Font type registered first by the fixture, which unknown font ids fall back to.
struct SansFont : platform::Font {
    SansFont() : Font(kSans) {}
};

// A text that counts its redraws.
class CountingText : public Text {
public:
    using Text::Text;
    // Tests zero this after construction so that only later redraws count.
    int redraws = 0;
    // Counts, then draws as usual, so the text still shows what the tests read back.
    void updateTextBuffer() override {
        ++redraws;
        Text::updateTextBuffer();
    }
};

// Each test gets a 160 × 60 stage in the chosen render mode, and brightest scans exactly that
// area.
class Texts : public graphics_test::Stage {
protected:
    explicit Texts(RenderMode mode = RenderMode::BUFFER) : Stage(mode, 160, 60) {
        // Asset ids map to file paths; set_font returns and stores the path, not the id.
        library->fonts["font/pixel.ttf"] = kSans;
        library->fonts["font/serif.ttf"] = kSerif;
        // What the program registers first (its pixel font) is the fallback of unknown fonts.
        platform::Font::registerFont<SansFont>();
    }
    // The field shows what is drawn, which in rich mode can still hold unreduced tags, while
    // get_text gives the reduced text.
    static std::string fieldText(const Text& t) { return t.field().get_text(); }
    // The brightest pixel of the frame in the given channel (0 blue, 8 green, 16 red).
    Int brightest(int shift) {
        // Channel values run from 0 to 255, so 0 means the channel never lit anywhere.
        Int best = 0;
        for (Int y = 0; y < 60; ++y)
            for (Int x = 0; x < 160; ++x) best = std::max<Int>(best, (pixel(x, y) >> shift) & 0xFF);
        return best;
    }
};

// The same stage on the hardware (tile) path.
class HardwareTexts : public Texts {
protected:
    HardwareTexts() : Texts(RenderMode::HARDWARE) {}
};

// Without an options record the text keeps size 16, white and resizable but stores no font or
// alignment. A given record is completed in place with defaults, while the fields set by the
// caller are kept.
TEST_F(Texts, MissingOptionsAreFilledIntoTheGivenRecord) {
    Text bare("Bonjour");
    EXPECT_EQ(bare.size, 16);
    EXPECT_FALSE(bare.font);  // the constructor stores neither font nor alignment
    EXPECT_FALSE(bare.align);
    EXPECT_EQ(bare.get_color(), 0xFFFFFF);
    EXPECT_TRUE(bare.resizable);

    auto options = std::make_shared<TextOptions>();
    options->size = 30;
    options->color = 0x102030;
    Text given("Bonjour", 5, 7, 0, 0, options);
    EXPECT_EQ(options->font, "font/pixel.ttf");
    EXPECT_EQ(options->size, 30);
    EXPECT_EQ(options->align, "left");
    EXPECT_EQ(options->color, 0x102030);
    EXPECT_EQ(options->resizable, true);
    EXPECT_EQ(options->wordWrap, false);
    EXPECT_EQ(options->leading, 0);
    EXPECT_EQ(given.size, 30);
    EXPECT_EQ(given.get_color(), 0x102030);
    EXPECT_EQ(given.x, 5);
    EXPECT_EQ(given.y, 7);
    EXPECT_GT(given.textHeight, bare.textHeight);  // the size took effect
}

// The box is the field's measured size plus 4, rounded up: a width of 50.3 gives 55. The bitmap
// may be larger than the box.
TEST_F(Texts, TheBoxIsTheMeasuredTextGrownToItsCeiling) {
    Text t("Bonjour");
    const platform::TextField& f = t.field();
    EXPECT_EQ(t.textWidth, static_cast<Int>(std::ceil(f.get_textWidth() + 4)));
    EXPECT_EQ(t.textHeight, static_cast<Int>(std::ceil(f.get_textHeight() + 4)));
    EXPECT_EQ(t.get_width(), t.textWidth);
    EXPECT_EQ(t.get_height(), t.textHeight);
    EXPECT_GE(t.source()->get_width(), t.get_width());
}

// A width of 50 is only a starting size: resizable text widens to textWidth, while fixed text
// keeps 50 for both itself and its field, though the measure exceeds it.
TEST_F(Texts, AFixedWidthGrowsOnlyWhenResizable) {
    const std::string longText = "Une phrase bien plus longue que cinquante pixels";
    Text grows(longText, 0, 0, 50, 0);
    EXPECT_GT(grows.get_width(), 50);
    EXPECT_EQ(grows.get_width(), grows.textWidth);

    auto options = std::make_shared<TextOptions>();
    options->resizable = false;
    Text fixed(longText, 0, 0, 50, 0, options);
    EXPECT_EQ(fixed.get_width(), 50);
    EXPECT_EQ(fixed.field().get_width(), 50);
    EXPECT_GT(fixed.textWidth, 50);
}

// Shorter text reuses the box and the very same bitmap; only text wider than the box brings a
// larger box and a new bitmap at least that wide.
TEST_F(Texts, AShrinkingTextKeepsItsBoxAndBitmap) {
    Text t("Une assez longue phrase");
    const Int width = t.get_width(), height = t.get_height();
    const auto bitmap = t.source();
    t.set_text("Oui");
    EXPECT_EQ(t.get_width(), width);
    EXPECT_EQ(t.get_height(), height);
    EXPECT_EQ(t.source(), bitmap);
    t.set_text("Une phrase encore bien plus longue que la toute première");
    EXPECT_GT(t.get_width(), width);
    EXPECT_NE(t.source(), bitmap);
    EXPECT_GE(t.source()->get_width(), t.get_width());
}

// Tags are stripped from the field even when their name has no registered style.
TEST_F(Texts, RichTextColoursTheSpansOfRegisteredStyles) {
    Text t("");
    t.addStyle("red", platform::TextFormat(std::nullopt, std::nullopt, 0xFF0000));
    t.set_richText(std::string("one <red>two</red> three"));
    EXPECT_EQ(fieldText(t), "one two three");
    EXPECT_EQ(t.get_text(), "one two three");
    EXPECT_EQ(t.get_richText(), "one <red>two</red> three");
    // Bytes 4 to 7 are "two"; the rest keeps the default white.
    EXPECT_EQ(t.field().getTextFormat(4, 7).color, 0xFF0000);
    EXPECT_EQ(t.field().getTextFormat(0, 3).color, 0xFFFFFF);
    EXPECT_EQ(t.field().getTextFormat(8, 13).color, 0xFFFFFF);

    Text unstyled("");
    // Closing names are not matched against opening ones, so </x> still closes <red>; with no
    // style registered, nothing is coloured.
    unstyled.set_richText(std::string("one <red>two</x> three"));
    EXPECT_EQ(fieldText(unstyled), "one two three");
    EXPECT_EQ(unstyled.field().getTextFormat(0, 13).color, 0xFFFFFF);

    // Two spans: the second's position counts in the text the first already lost its tags in.
    Text two("");
    two.addStyle("b", platform::TextFormat(std::nullopt, std::nullopt, 0x0000FF));
    // The second span's position 6 counts in "ab cd <b>ef</b>", where the first span has already
    // lost its tags, so it lands on "ef" in the field text.
    two.set_richText(std::string("<b>ab</b> cd <b>ef</b>"));
    EXPECT_EQ(fieldText(two), "ab cd ef");
    EXPECT_EQ(two.field().getTextFormat(6, 8).color, 0x0000FF);
    EXPECT_EQ(two.field().getTextFormat(3, 5).color, 0xFFFFFF);
}

TEST_F(Texts, SpansWithForbiddenCharactersKeepTheirTags) {
    // A span holding any of these characters is left unreduced, so the field shows the markup
    // unchanged.
    for (const char* words : {"a?b", "a(b", "a)b", "a:b", "a<b", "a/b"}) {
        const std::string rich = std::string("x <red>") + words + "</red> y";
        Text t("");
        t.set_richText(rich);
        EXPECT_EQ(fieldText(t), rich) << words;
    }
}

// Tricky markup: nesting (the field shows the outer tags, coloured where each reduction's position
// falls in the reduced text), unknown, unclosed and mismatched tags, tags holding "<", closing names
// of any kind, spans holding ">", new lines and multi-byte characters. Colours per byte of the field
// text: '.' unstyled, else the style's tag.
TEST_F(Texts, RichMarkupCasesKeepTheirFieldTextReducedTextAndColours) {
    struct Case {
        const char* rich;
        const char* field;
        const char* reduced;
        const char* colours;
    };
    // Take "<r><b>x</b></r>": the field is stripped once to "<r>x</r>". b is reduced at position 3
    // of that text and r at position 0 of "x", each one byte long. Bytes 0 and 3 of the field are
    // therefore coloured r and b.
    const Case cases[] = {
        {"one <r>two</r> three", "one two three", "one two three", "....rrr......"},
        {"<r><b>x</b></r>", "<r>x</r>", "x", "r..b...."},
        {"<r>a<b>x</b>c</r>", "<r>axc</r>", "axc", "rrr.b....."},
        {"<r><b><g>x</g></b></r>", "<r><b>x</b></r>", "x", "r..b..g........"},
        {"<r>a<b>x</b>c<g>y</g>d</r>e", "<r>axcyd</r>e", "axcyde", "rrrrr.g......"},
        {"<r><b>x</b>y</r>z</g>", "<r>xyz", "xyz</g>", "rr.b.."},
        {"<r>a<b>c</r>d</b>", "<r>acd</b>", "acd", "rrr.b....."},
        {"<r>a<b>x</b>(</r>", "<r>ax(</r>", "<r>ax(</r>", "....b....."},
        {"<x>a</x> <r>b</r>", "a b", "a b", "..r"},
        {"<b a=1>x</b>", "x", "x", "."},
        {"<r>abc", "<r>abc", "<r>abc", "......"},
        {"<r>abc</r", "<r>abc</r", "<r>abc</r", "........."},
        {"<r>abc</>", "<r>abc</>", "<r>abc</>", "........."},
        {"<>a</r>", "<>a</r>", "<>a</r>", "......."},
        {"<r></r>", "<r></r>", "<r></r>", "......."},
        {"<r>a<</r>", "<r>a<</r>", "<r>a<</r>", "........."},
        {"<r><>x</b></r>", "<r><>x</b></r>", "<r><>x</b></r>", ".............."},
        {"</r>a</b>", "a", "a", "."},
        {"<<r>a</r>", "a", "a", "."},
        {"<<<r>a</r>", "a", "a", "."},
        {"<r>a</<b>c</b>", "ac</b>", "ac</b>", "r....."},
        {"<r>a</r</b>", "a", "a", "r"},
        {"<r>a</ r >", "a", "a", "r"},
        {"<r>a</b>", "a", "a", "r"},
        {"<r>a</r>b</g>", "ab</g>", "ab</g>", "r....."},
        {"<r>a>b</r>", "a>b", "a>b", "rrr"},
        {"<r>>a</r>", ">a", ">a", "rr"},
        {"<r>a</r>>", "a>", "a>", "r."},
        {"<r>a</r><b>c</b>", "ac", "ac", "rb"},
        {"<r>a?b</r> <b>c</b>", "<r>a?b</r> c", "<r>a?b</r> c", "...........b"},
        {"<r>a\nb</r>", "a\nb", "a\nb", "rrr"},
        {"<r>\xc3\xa9</r>\xc3\xbc<b>\xc3\xa0</b>", "\xc3\xa9\xc3\xbc\xc3\xa0", "\xc3\xa9\xc3\xbc\xc3\xa0", "rr..bb"},
    };
    const std::pair<char, Int> styles[] = {{'r', 0xFF0000}, {'b', 0x0000FF}, {'g', 0x00FF00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rich);
        Text t("");
        for (const auto& [tag, colour] : styles)
            t.addStyle(std::string(1, tag), platform::TextFormat(std::nullopt, std::nullopt, colour));
        t.set_richText(std::string(c.rich));
        ASSERT_EQ(fieldText(t), c.field);
        EXPECT_EQ(t.get_text(), c.reduced);
        std::string colours;
        // Colours are read per byte, so each two-byte character yields two letters, as in the last
        // case.
        for (Int i = 0; i < static_cast<Int>(fieldText(t).size()); ++i) {
            // A byte with no colour gives -1 and stays '?', which no case expects.
            const Int colour = t.field().getTextFormat(i, i + 1).color.value_or(-1);
            char shown = '?';
            if (colour == 0xFFFFFF) shown = '.';
            for (const auto& [tag, styleColour] : styles)
                if (colour == styleColour) shown = tag;
            colours += shown;
        }
        EXPECT_EQ(colours, c.colours);
    }
}

TEST_F(Texts, EmptyAndNullRichText) {
    Text t("plain");
    t.set_richText(std::string("un <i>mot</i>"));
    // Empty rich text empties both the text and the field.
    t.set_richText(std::string(""));
    EXPECT_EQ(t.get_text(), "");
    EXPECT_EQ(fieldText(t), "");

    Text back("plain");
    back.set_richText(std::string("un <i>mot</i>"));
    // Null rich text leaves the field showing the reduced text as plain text, and get_richText
    // then returns that same text.
    back.set_richText(std::nullopt);
    EXPECT_EQ(fieldText(back), "un mot");
    EXPECT_EQ(back.get_richText(), "un mot");
    back.set_text("encore");  // plain again: the text redraws
    EXPECT_EQ(fieldText(back), "encore");
}

// Repeated or unchanged values draw nothing, while each of the four changed values draws once: 1 +
// 4 = 5.
TEST_F(Texts, SettersRedrawOnlyOnChange) {
    CountingText t("Bonjour");
    t.redraws = 0;
    t.set_align("center");
    t.set_align("center");
    EXPECT_EQ(t.redraws, 1);
    EXPECT_EQ(t.align, "center");
    EXPECT_EQ(t.format().align, "center");
    t.set_size(16);
    t.set_leading(0);
    t.set_wordWrap(false);
    t.set_text("Bonjour");
    EXPECT_EQ(t.redraws, 1);
    t.set_size(20);
    t.set_leading(3);
    t.set_wordWrap(true);
    t.set_text("Salut");
    EXPECT_EQ(t.redraws, 5);
    EXPECT_EQ(t.format().size, 20);
    EXPECT_EQ(t.format().leading, 3);
}

// set_font resolves the id through the library, and the text is measured again in the new face, so
// its width changes.
TEST_F(Texts, FontsAreLookedUpByAssetId) {
    Text t("Bonjour");
    const Int sansWidth = t.textWidth;
    EXPECT_EQ(t.set_font("font/serif.ttf"), kSerif);
    EXPECT_EQ(t.font, kSerif);
    EXPECT_EQ(t.format().font, kSerif);
    EXPECT_NE(t.textWidth, sansWidth);

    // An unknown id is reported and the text still lays out in a fallback font.
    harness::TraceCapture traces;
    // An unknown id writes a trace. A width above the 4-pixel padding shows that glyphs were
    // measured in the fallback font.
    Text missing("Bonjour", 0, 0, 0, 0, std::make_shared<TextOptions>(TextOptions{.font = "font/none.ttf"}));
    EXPECT_FALSE(traces.lines().empty());
    EXPECT_GT(missing.textWidth, 4);
}

// A name is looked up on the text, then on its field, then on its format. A name known nowhere, or
// a format field left unset such as bold, gives monostate.
TEST_F(Texts, PropertiesByNameReachTheTextThenItsFieldThenItsFormat) {
    Text t("Bonjour");
    EXPECT_EQ(std::get<Float>(t.getTextProperty("size")), 16);
    EXPECT_EQ(std::get<std::string>(t.getTextProperty("text")), "Bonjour");
    EXPECT_EQ(std::get<std::string>(t.getTextProperty("font")), kSans);  // from the format
    EXPECT_EQ(std::get<bool>(t.getTextProperty("multiline")), false);    // from the field
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.getTextProperty("bold")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.getTextProperty("nothing")));

    EXPECT_TRUE(t.setTextProperty("text", std::string("Salut")));
    EXPECT_EQ(fieldText(t), "Salut");
    EXPECT_TRUE(t.setTextProperty("size", Float{24}));
    EXPECT_EQ(t.size, 24);

    CountingText c("Bonjour");
    c.redraws = 0;
    // Setting through the field or through the format redraws once each; an unknown name returns
    // false and draws nothing.
    EXPECT_TRUE(c.setTextProperty("textColor", Float{0x00FF00}));
    EXPECT_EQ(c.redraws, 1);
    EXPECT_TRUE(c.setTextProperty("bold", true));  // the format's
    EXPECT_EQ(c.format().bold, true);
    EXPECT_EQ(c.redraws, 2);
    EXPECT_FALSE(c.setTextProperty("nothing", Float{1}));
    EXPECT_EQ(c.redraws, 2);
}

// Records are checked name by name: an unknown key throws, with that key in the message.
TEST_F(Texts, StylesFromRecordsCheckEveryName) {
    platform::TextFormat f = StyleType::fromDynamic({{"color", Float{0xFF0000}}, {"bold", true}});
    EXPECT_EQ(f.color, 0xFF0000);
    EXPECT_EQ(f.bold, true);
    EXPECT_FALSE(f.size);

    expectError([] { StyleType::fromDynamic({{"colour", Float{1}}}); }, "\"colour\" is not a TextFormat property");
    TextOptions options;
    options.size = 12;
    // Only the options that are set carry over. With size alone it succeeds, but once resizable,
    // which is not a TextFormat property, is set, it throws.
    EXPECT_EQ(StyleType::fromTextOptions(options).size, 12);
    options.resizable = true;
    expectError([&] { StyleType::fromTextOptions(options); }, "\"resizable\" is not a TextFormat property");
}

// A red text 30 pixels high must light the red channel strongly somewhere on the stage while green
// and blue stay dark.
TEST_F(Texts, BufferModeShowsTheTextInItsColour) {
    auto options = std::make_shared<TextOptions>(TextOptions{.size = 30, .color = 0xFF0000});
    add(4, 4, std::make_shared<Text>("HH", 0, 0, 0, 0, options));
    frame();
    EXPECT_GT(brightest(16), 200);
    EXPECT_LT(brightest(8), 40);
    EXPECT_LT(brightest(0), 40);
}

// On the tile path the text draws from an atlas region. Shrinking to "H" keeps that region, a
// blank text must darken the screen, and only text that no longer fits gets a new region.
TEST_F(HardwareTexts, TheTilePathShowsTheTextAndKeepsItsRegionWhileItFits) {
    auto options = std::make_shared<TextOptions>(TextOptions{.size = 30, .color = 0x00FF00});
    auto text = std::make_shared<Text>("HH", 0, 0, 0, 0, options);
    ASSERT_TRUE(text->region());
    add(4, 4, text);
    frame();
    EXPECT_GT(brightest(8), 200);
    EXPECT_LT(brightest(16), 40);

    const auto region = text->region();
    text->set_text("H");
    EXPECT_EQ(text->region(), region);
    // A redraw within the same bitmap reaches the screen: its texture is uploaded again.
    text->set_text(" ");
    frame();
    EXPECT_LT(brightest(8), 40);
    text->set_text("HHHHHHHH");
    EXPECT_NE(text->region(), region);
    frame();
    EXPECT_GT(brightest(8), 200);
}

// Draw::text renders into the target set just before it. Counting pixels with alpha above 128
// shows that glyphs were drawn.
TEST_F(Texts, DebugTextDrawsIntoTheTarget) {
    auto target = solid(80, 40, 0);
    Draw::setTarget(target);
    Draw::text("HH", 2, 2, std::make_shared<TextOptions>(TextOptions{.size = 24}));
    Int lit = 0;
    for (Int y = 0; y < 40; ++y)
        for (Int x = 0; x < 80; ++x) lit += (target->getPixel32(x, y) >> 24) > 128;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(target->getPixel32(0, 0), 0u);  // drawn at its position, not at the corner
}

}  // namespace
