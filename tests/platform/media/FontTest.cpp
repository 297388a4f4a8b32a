/*
 * Exercises Font. A font built from a path takes the path as its name and holds no data, and a
 * registered font with no resource is listed but has no data. familyName and problemWith judge raw
 * bytes alone. Font::resetStatics runs around each test, so registrations never leak between
 * tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/ByteArray.hpp"
#include "platform/media/Font.hpp"

using platform::Font;

namespace {

// Names itself and carries no resource, so registering it goes through the list-only path.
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
    // Listed, yet no data is registered under its name.
    EXPECT_EQ(Font::registeredData("Described"), nullptr);
}

TEST_F(FontTest, DataThatIsNoFontHasNoFamilyName) {
    EXPECT_EQ(Font::familyName(platform::ByteArray()), std::nullopt);
    EXPECT_EQ(Font::familyName(platform::ByteArray({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'})), std::nullopt);
}

platform::ByteArray bytesOf(const std::string& text) { return platform::ByteArray({text.begin(), text.end()}); }

// What registration and the text engine refuse a font for, from its data alone.
TEST_F(FontTest, FontDataIsCheckedForWhatMakesItUnusable) {
    auto strike = platform::ByteArray::readFile(std::string(TESSALINES_TEST_FONTS) + "/strike-2.ttf");
    ASSERT_NE(strike, nullptr);
    const std::string whole(strike->data(), strike->data() + strike->get_length());
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> cause;  // none: usable
    };
    // Cutting at half the file stops inside the table data, and the message then goes on with a
    // quoted name; cutting at 20 bytes stops inside the table directory.
    const Case cases[] = {
        {"a whole font", whole, std::nullopt},
        {"no bytes", "", "the data is empty"},
        {"words", "not a font", "it is not a font file"},
        {"a font cut in its tables", whole.substr(0, whole.size() / 2), "the file is cut short: its \""},
        {"a font cut in its directory", whole.substr(0, 20), "the file is cut short: its table directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = Font::problemWith(bytesOf(c.bytes));
        if (!c.cause) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem);
        // rfind at position 0 matches only at the start, so each cause needs only the message's
        // opening words.
        EXPECT_EQ(problem->rfind(*c.cause, 0), 0u) << *problem;
    }
}

}  // namespace
