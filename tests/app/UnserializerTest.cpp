#include <gtest/gtest.h>

#include "app/Unserializer.hpp"
#include "platform/Error.hpp"

using Kind = Unserializer::Value::Kind;

namespace {

std::string errorOf(const std::string& text) {
    try {
        Unserializer reader(text);
        reader.unserialize();
    } catch (const platform::Error& error) {
        return error.what();
    }
    return "";
}

TEST(UnserializerTest, ReadsTheCanonicalManifest) {
    Unserializer reader("aoy2:idy17:graphics%2Fbg.pngy4:pathR1y4:typey5:IMAGEgh");
    auto list = reader.unserialize();
    ASSERT_EQ(list.kind, Kind::List);
    ASSERT_EQ(list.items.size(), 1u);
    const auto& record = list.items[0];
    ASSERT_EQ(record.kind, Kind::Record);
    EXPECT_EQ(reader.text(*reader.field(record, "id")), "graphics/bg.png");
    EXPECT_EQ(reader.text(*reader.field(record, "path")), "graphics/bg.png");
    EXPECT_EQ(reader.text(*reader.field(record, "type")), "IMAGE");
    EXPECT_EQ(reader.field(record, "other"), nullptr);
}

TEST(UnserializerTest, ReferencesDecodeToTheSameTextsAsWrittenOut) {
    Unserializer full("aoy2:idy1:ay4:pathy1:bgoy2:idy1:cy4:pathy1:dgh");
    Unserializer short_("aoy2:idy1:ay4:pathy1:bgoR0y1:cR2y1:dgh");
    auto a = full.unserialize(), b = short_.unserialize();
    ASSERT_EQ(a.items.size(), 2u);
    ASSERT_EQ(b.items.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (const char* name : {"id", "path"})
            EXPECT_EQ(full.text(*full.field(a.items[i], name)), short_.text(*short_.field(b.items[i], name)));
}

TEST(UnserializerTest, DecodesPlusPercentAndLonePercent) {
    struct Case {
        std::string text, decoded;
    };
    for (const auto& c : std::vector<Case>{{"y3:a+b", "a b"},
                                           {"y7:%41%2f.", "A/."},
                                           {"y1:%", "%"},
                                           {"y2:%4", "%4"},
                                           {"y7:x%C3%A9", "x\xC3\xA9"},
                                           {"y0:", ""},
                                           {"y:", ""}}) {
        Unserializer reader(c.text);
        auto value = reader.unserialize();
        ASSERT_EQ(value.kind, Kind::Text) << c.text;
        EXPECT_EQ(reader.text(value), c.decoded) << c.text;
    }
}

TEST(UnserializerTest, AFieldReadTwiceKeepsTheLaterValue) {
    Unserializer reader("oy2:idy1:aR0y1:bg");
    auto record = reader.unserialize();
    EXPECT_EQ(reader.text(*reader.field(record, "id")), "b");
}

TEST(UnserializerTest, NullRunsAreCountedNotAllocated) {
    Unserializer reader("au3nu999999999999999999999hz");
    auto list = reader.unserialize();
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].kind, Kind::Nulls);
    EXPECT_EQ(list.items[0].count, 3u);
    EXPECT_EQ(list.items[1].kind, Kind::Null);
    EXPECT_EQ(list.items[2].kind, Kind::Nulls);
    EXPECT_GT(list.items[2].count, 1000000000u);
    // "u" with no digits stands for no items.
    Unserializer none("auh");
    EXPECT_TRUE(none.unserialize().items.empty());
}

TEST(UnserializerTest, BadTextGivesTheFormatsMessages) {
    struct Case {
        std::string text, error;
    };
    for (const auto& c : std::vector<Case>{
             {"y5:abc", "Invalid string length"},
             {"y3abc", "Invalid string length"},
             {"y-1:abc", "Invalid string length"},
             {"y99999999999999999999999:a", "Invalid string length"},
             {"y", "Invalid string length"},
             {"R0", "Invalid string reference"},
             {"ay1:aR1h", "Invalid string reference"},
             {"ay1:aR-1h", "Invalid string reference"},
             {"oy2:id", "Invalid char  at position 6"},
             {"oy2:idy1:a", "Invalid object"},
             {"o", "Invalid object"},
             {"onng", "Invalid object key"},
             {"oahy1:ag", "Invalid object key"},
             {"", "Invalid char  at position 0"},
             {"x", "Invalid char x at position 0"},
             {"ay1:az", "Invalid char z at position 5"},
             {"a", "Invalid char  at position 1"},
             {"a\n", "Invalid char \\x0A at position 1"},
             {"i42", "Invalid char i at position 0"},
             {"au-2h", "Invalid null count -2"},
             {"y3:%zz", "Invalid escape \"%zz\" at position 3"},
             {"y4:a%4g", "Invalid escape \"%4g\" at position 4"},
         }) {
        EXPECT_EQ(errorOf(c.text), c.error) << "text: " << c.text;
    }
}

TEST(UnserializerTest, DeepNestingIsAnErrorNotACrash) {
    EXPECT_EQ(errorOf(std::string(Unserializer::maxDepth, 'a') + std::string(Unserializer::maxDepth, 'h')), "");
    std::string deep(100000, 'a');
    EXPECT_NE(errorOf(deep).find("Invalid nesting"), std::string::npos);
    std::string records;
    for (int i = 0; i < 100000; ++i) records += "oy1:k";
    EXPECT_NE(errorOf(records).find("Invalid nesting"), std::string::npos);
}

TEST(UnserializerTest, TextAfterTheValueIsLeftUnread) {
    Unserializer reader("ahgarbage");
    EXPECT_EQ(reader.unserialize().kind, Kind::List);
}

}  // namespace
