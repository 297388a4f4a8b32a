// Named-region atlases and their XML description.
#include <gtest/gtest.h>

#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TextureAtlas.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics::atlas;
using graphics_test::solid;

namespace {

// Fixture that, before each test, registers a fresh image library as the "default" asset library.
// The library holds one 256 by 256 image named "sheet.png", so every description can name that
// sheet. Each description's XML goes into the same library under the text name "atlas.xml".
class Descriptions : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_shared<graphics_test::Images>();
        library->images["sheet.png"] = solid(256, 256, 0xFFFFFFFF);
        platform::Assets::registerLibrary("default", library);
    }
    // Replaces the text asset "atlas.xml" with the given XML and loads it, so each call reads only
    // its own description.
    std::shared_ptr<TextureAtlas> load(const std::string& xml) {
        library->texts["atlas.xml"] = xml;
        return TextureAtlas::loadTexturePacker("atlas.xml");
    }
    // Returns the message of the platform::Error that the load throws, or "no error" when loading
    // succeeds, so cases can compare messages as plain strings.
    std::string errorOf(const std::string& xml) {
        try {
            load(xml);
        } catch (const platform::Error& e) {
            return e.what();
        }
        return "no error";
    }
    harness::Harness h;
    harness::TraceCapture traces;
    std::shared_ptr<graphics_test::Images> library;
};

// Any child element of the root counts as a region. The short attribute names "n", "w" and "h"
// take precedence over the long ones. A region with no size keeps the size of the region read
// before it, so "c" and "d" get 32 by 8 from the first "b". Only a lowercase "y" in "r" marks a
// turn, so "Y" and "yes" do not.
TEST_F(Descriptions, RegionsReadTheirRectangleNameAndTurn) {
    auto atlas = load(R"(<?xml version="1.0"?>
<TextureAtlas imagePath="sheet.png">
  <!-- any element name is a region -->
  <sprite n="a" x="1" y="2" w="30" width="99" h="40" r="y"/>
  <SubTexture name="b" x="12.9" y="0x10" width="32" height="8"><inner n="deep"/></SubTexture>
  <c name="c" x="letters" y=" -3" r="Y"/>
  <d n="d" r="yes"/>
  <e n="b" x="5" y="5" w="1" h="1"/>
</TextureAtlas>)");
    struct Case {
        const char* name;
        platform::Rectangle rect;
        bool rotated;
    } cases[] = {
        {"a", {1, 2, 30, 40}, true},   // "w" wins over "width"
        {"c", {0, -3, 32, 8}, false},  // size of the region before; only "y" turns
        {"d", {0, 0, 32, 8}, false},
        {"b", {5, 5, 1, 1}, false},  // the later of two regions of one name
    };
    // Each region, including the "b" that replaced an earlier one, must point at the sheet pooled
    // under its imagePath.
    for (const Case& c : cases) {
        auto region = atlas->getRegion(c.name);
        EXPECT_EQ(region->_rect, c.rect) << c.name;
        EXPECT_EQ(region->rotated, c.rotated) << c.name;
        EXPECT_EQ(region->_parent, AtlasData::getAtlasDataByName("sheet.png")) << c.name;
    }
    // Five direct children give four regions because the second "b" replaces the first instead of
    // adding an entry.
    EXPECT_EQ(atlas->_regions.size(), 4u);  // nested elements are no regions
    // Asking for a name that no element defined throws instead of returning null.
    EXPECT_THROW(atlas->getRegion("deep"), platform::Error);
}

// Numbers are read as leading integers. "12.9" stops at the dot, giving 12, and "+7px" gives 7.
// Hex prefixes work in either case (0x10 = 16, 0X1f = 31), leading spaces are skipped, and text
// with no digits or an empty value gives 0.
TEST_F(Descriptions, NumbersReadAsTheRuntimesIntegerParse) {
    auto atlas = load(R"(<a imagePath="sheet.png">
  <r n="dec" x="12.9" y="+7px" w="0x10" h="0X1f"/>
  <r n="junk" x="abc" y="" w="  42" h="-0x10"/>
  <r n="huge" x="99999999999" y="-99999999999" w="1" h="1"/>
</a>)");
    EXPECT_EQ(atlas->getRegion("dec")->_rect, platform::Rectangle(12, 7, 16, 31));
    // "-0x10" is a sign, the digit 0, then a stop.
    EXPECT_EQ(atlas->getRegion("junk")->_rect, platform::Rectangle(0, 0, 42, 0));
    // Values beyond the 32-bit range clamp to 2147483647 and -2147483648 instead of wrapping.
    EXPECT_EQ(atlas->getRegion("huge")->_rect.x, 2147483647);
    EXPECT_EQ(atlas->getRegion("huge")->_rect.y, -2147483648.0);
}

// A region without a name, a negative size, a root without imagePath and an image missing from the
// library each give their own message. An empty text and a document that holds only a comment both
// count as unreadable XML.
TEST_F(Descriptions, BrokenDescriptionsNameTheirProblem) {
    struct Case {
        const char* xml;
        const char* error;
    } cases[] = {
        {R"(<a imagePath="sheet.png"><r x="1"/></a>)", "Unable to find the region's name."},
        {R"(<a imagePath="sheet.png"><r n="x" w="-1" h="2"/></a>)",
         "Region \"x\" cannot have a negative size (-1 x 2)"},
        {R"(<a><r n="x"/></a>)", "Cannot load the texture atlas \"atlas.xml\": its first element has no \"imagePath\""},
        {R"(<a imagePath="nothing.png"/>)",
         "Cannot load the texture atlas \"atlas.xml\": no image \"nothing.png\" for its sheet"},
        {"", "Cannot read the texture atlas \"atlas.xml\" as XML: "},
        {"<!-- only a comment -->", "Cannot read the texture atlas \"atlas.xml\" as XML: "},
        {R"(<a imagePath="sheet.png"><r n="x"></a>)",
         "Cannot read the texture atlas \"atlas.xml\" as XML: Start-end tags mismatch at byte "},
        {R"(<a imagePath="sheet.png" <r/></a>)", "Cannot read the texture atlas \"atlas.xml\" as XML: "},
    };
    // The parser's own words and offset follow the prefix.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.xml).substr(0, std::string(c.error).size()), c.error) << c.xml;
    // A description absent from the library has its own message, checked in full rather than as a
    // prefix.
    try {
        TextureAtlas::loadTexturePacker("missing.xml");
        ADD_FAILURE() << "no error for a missing description";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot load the texture atlas \"missing.xml\": no text asset of that name");
    }
}

// Two loads that name the same imagePath share one AtlasData, the same one the pool returns for
// "sheet.png".
TEST_F(Descriptions, TheSheetIsPooledUnderItsImagePathAndReused) {
    auto first = load(R"(<a imagePath="sheet.png"><r n="x" w="1" h="1"/></a>)");
    auto second = load(R"(<a imagePath="sheet.png"><r n="x" w="1" h="1"/></a>)");
    EXPECT_EQ(first->_data, second->_data);
    EXPECT_EQ(first->_data, AtlasData::getAtlasDataByName("sheet.png"));
}

// defineRegion stores a copy of the rectangle, so moving rect to x = 5 afterwards leaves the first
// region at x = 1. Defining the same name again replaces the stored region.
TEST_F(Descriptions, DefiningARegionKeepsACopyAndReplacesTheName) {
    TextureAtlas atlas(AtlasData::create(solid(8, 8, 0xFFFFFFFF)));
    platform::Rectangle rect(1, 1, 2, 2);
    auto first = atlas.defineRegion("r", rect);
    rect.x = 5;
    EXPECT_EQ(first->_rect.x, 1);
    auto second = atlas.defineRegion("r", rect);
    EXPECT_EQ(atlas.getRegion("r"), second);
    // An unknown name throws an error that quotes the name.
    try {
        atlas.getRegion("nope");
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Region has not been defined yet \"nope\".");
    }
}

}  // namespace
