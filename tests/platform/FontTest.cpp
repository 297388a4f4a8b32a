/*
 * Checks Font's naming, its static registry and familyName on bytes that are no font; resetStatics
 * empties the registry before and after each test so registrations do not carry over.
 */
#include <gtest/gtest.h>

#include "platform/ByteArray.hpp"
#include "platform/Font.hpp"

using platform::Font;

namespace {

// A font that names itself and loads no file, for registering without data.
class DescribedFont : public Font {
public:
    DescribedFont() { fontName = "Described"; }
};

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { Font::resetStatics(); }
    void TearDown() override { Font::resetStatics(); }
};

TEST_F(FontTest, AFileFontIsNamedAfterItsPath) {
    Font font("font/Serif-Regular.ttf");
    EXPECT_EQ(font.fontName, "font/Serif-Regular.ttf");
    EXPECT_EQ(font._fontPath, "font/Serif-Regular.ttf");
    EXPECT_EQ(font.data(), nullptr);
    Font empty;
    EXPECT_EQ(empty.fontName, "");
}

TEST_F(FontTest, RegisteringAFontWithoutResourceOnlyListsIt) {
    auto font = Font::registerFont<DescribedFont>();
    auto fonts = Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0], font);
    EXPECT_EQ(Font::registeredData("Described"), nullptr);
}

TEST_F(FontTest, DataThatIsNoFontHasNoFamilyName) {
    // Empty bytes and plain text both give no family name.
    EXPECT_EQ(Font::familyName(platform::ByteArray()), std::nullopt);
    EXPECT_EQ(Font::familyName(platform::ByteArray({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'})), std::nullopt);
}

}  // namespace
