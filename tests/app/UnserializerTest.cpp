/*
 * Tests a reader that parses a compact text encoding into `Value` handles, which are queried
 * through `kind`, `text`, `field`, `children` and `count`. In the inputs, "a…h" is a list, "o…g" a
 * record of key/value pairs, "y<length>:" a percent-escaped text, "R<n>" a reference to the n-th
 * distinct text read so far, "n" a null and "u<n>" a run of n nulls. Malformed input throws
 * `platform::Error`, whose message the tests compare word for word.
 */
#include <gtest/gtest.h>

#include "app/Unserializer.hpp"
#include "platform/core/Error.hpp"

using Kind = Unserializer::Kind;
using Value = Unserializer::Value;

namespace {

// Returns "" when parsing succeeds. Only `platform::Error` is caught, so any other exception
// escapes and fails the test.
std::string errorOf(const std::string& text) {
    try {
        Unserializer reader(text);
        reader.unserialize();
    } catch (const platform::Error& error) {
        return error.what();
    }
    return "";
}

// Copies the children range into a vector so the tests can take its size and index it.
std::vector<Value> itemsOf(const Unserializer& reader, Value value) {
    auto children = reader.children(value);
    return {children.begin(), children.end()};
}

TEST(UnserializerTest, ReadsTheCanonicalManifest) {
    // Texts are numbered from 0 as they first appear: "id" 0, "graphics/bg.png" 1, "path" 2,
    // "type" 3, "IMAGE" 4. So "R1" gives path the same text as id, and five texts are counted in
    // all.
    Unserializer reader("aoy2:idy17:graphics%2Fbg.pngy4:pathR1y4:typey5:IMAGEgh");
    auto list = reader.unserialize();
    ASSERT_EQ(reader.kind(list), Kind::List);
    auto items = itemsOf(reader, list);
    ASSERT_EQ(items.size(), 1u);
    Value record = items[0];
    ASSERT_EQ(reader.kind(record), Kind::Record);
    EXPECT_EQ(reader.text(*reader.field(record, "id")), "graphics/bg.png");
    EXPECT_EQ(reader.text(*reader.field(record, "path")), "graphics/bg.png");
    EXPECT_EQ(reader.text(*reader.field(record, "type")), "IMAGE");
    EXPECT_FALSE(reader.field(record, "other"));
    EXPECT_EQ(reader.textCount(), 5u) << "a reference is no new text";
}

TEST(UnserializerTest, NestedValuesStayInsideTheirContainer) {
    // A record holding a list holding a record, followed by a sibling: the walk over the outer
    // list must skip over everything nested in its first item.
    Unserializer reader("aoy1:kaoy1:xy1:ygnhgy1:zahh");
    auto list = reader.unserialize();
    auto items = itemsOf(reader, list);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(reader.kind(items[0]), Kind::Record);
    EXPECT_EQ(reader.text(items[1]), "z");
    EXPECT_EQ(reader.kind(items[2]), Kind::List);
    EXPECT_TRUE(reader.children(items[2]).empty());
    auto inner = reader.field(items[0], "k");
    ASSERT_TRUE(inner);
    auto innerItems = itemsOf(reader, *inner);
    ASSERT_EQ(innerItems.size(), 2u);
    EXPECT_EQ(reader.text(*reader.field(innerItems[0], "x")), "y");
    EXPECT_EQ(reader.kind(innerItems[1]), Kind::Nulls);
    EXPECT_TRUE(reader.children(items[1]).empty()) << "a text has nothing inside";
}

TEST(UnserializerTest, ReferencesDecodeToTheSameTextsAsWrittenOut) {
    // In `short_`, R0 is "id" and R2 is "path". A reference adds no number of its own, so the
    // later texts keep the same indices as in `full`.
    Unserializer full("aoy2:idy1:ay4:pathy1:bgoy2:idy1:cy4:pathy1:dgh");
    Unserializer short_("aoy2:idy1:ay4:pathy1:bgoR0y1:cR2y1:dgh");
    auto a = itemsOf(full, full.unserialize()), b = itemsOf(short_, short_.unserialize());
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (const char* name : {"id", "path"})
            EXPECT_EQ(full.text(*full.field(a[i], name)), short_.text(*short_.field(b[i], name)));
}

TEST(UnserializerTest, DecodesPlusPercentAndLonePercent) {
    struct Case {
        std::string text, decoded;
    };
    // The length counts the encoded characters ("a+b" is 3 and "%41%2f." is 7), and hex digits may
    // be lower case. A "%" with fewer than two characters after it stays as it is. The escaped
    // bytes pass through raw, and "y:" with no digits reads as length 0.
    for (const auto& c : std::vector<Case>{{"y3:a+b", "a b"},
                                           {"y7:%41%2f.", "A/."},
                                           {"y1:%", "%"},
                                           {"y2:%4", "%4"},
                                           {"y7:x%C3%A9", "x\xC3\xA9"},
                                           {"y0:", ""},
                                           {"y:", ""}}) {
        Unserializer reader(c.text);
        auto value = reader.unserialize();
        ASSERT_EQ(reader.kind(value), Kind::Text) << c.text;
        EXPECT_EQ(reader.text(value), c.decoded) << c.text;
    }
}

TEST(UnserializerTest, AFieldReadTwiceKeepsTheLaterValue) {
    // R0 is the key "id" again, so the second pair overwrites the first.
    Unserializer reader("oy2:idy1:aR0y1:bg");
    auto record = reader.unserialize();
    EXPECT_EQ(reader.text(*reader.field(record, "id")), "b");
}

TEST(UnserializerTest, NullsInARowAreOneCountedRun) {
    struct Case {
        std::string text;
        std::vector<std::uint64_t> counts;  // per item; 0 for an item that is no null
    };
    // Nulls next to each other merge into one item, whether they are written as "n" or as "u":
    // "u3nu2" counts 3+1+2 = 6. A "u0" between nulls does not split them, and a zero run alone
    // gives no item. `count` is 0 for an item that is not a null.
    for (const auto& c : std::vector<Case>{
             {"au3nu2h", {6}},
             {"annnnnh", {5}},
             {"annahnu4h", {2, 0, 5}},
             {"ay0:nR0nh", {0, 1, 0, 1}},
             {"au0h", {}},
             {"auh", {}},  // "u" with no digits stands for no items
             {"anu0nh", {2}},
         }) {
        Unserializer reader(c.text);
        auto list = reader.unserialize();
        std::vector<std::uint64_t> counts;
        for (Value item : reader.children(list)) counts.push_back(reader.count(item));
        EXPECT_EQ(counts, c.counts) << c.text;
    }
    // Each 21-digit run is larger than 64 bits can hold. The test asks only that the two runs
    // become one item whose count stays above 10^18.
    Unserializer huge("au999999999999999999999u999999999999999999999nh");
    auto items = itemsOf(huge, huge.unserialize());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(huge.kind(items[0]), Kind::Nulls);
    EXPECT_GT(huge.count(items[0]), 1000000000000000000u) << "a run counts up without allocating its nulls";
    // Outside a list a null is a value of its own.
    Unserializer record("oy1:kng");
    auto value = record.field(record.unserialize(), "k");
    ASSERT_TRUE(value);
    EXPECT_EQ(record.kind(*value), Kind::Null);
}

TEST(UnserializerTest, BadTextGivesTheFormatsMessages) {
    struct Case {
        std::string text, error;
    };
    // A text length that is wrong, has no colon, is negative, overflows or is missing gives one
    // message. "Invalid char" names the character at the position where it stopped: empty at the
    // end of the input, and a control character written as \x with two hex digits. Keys must be
    // texts. An escape error quotes three characters from the "%" on, and gives the position of
    // the "%".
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
    // Exactly `maxDepth` nested lists still parse. Deeper input, whether of lists or of records
    // nested as field values, fails with "Invalid nesting" instead of exhausting the stack.
    EXPECT_EQ(errorOf(std::string(Unserializer::maxDepth, 'a') + std::string(Unserializer::maxDepth, 'h')), "");
    std::string deep(100000, 'a');
    EXPECT_NE(errorOf(deep).find("Invalid nesting"), std::string::npos);
    std::string records;
    for (int i = 0; i < 100000; ++i) records += "oy1:k";
    EXPECT_NE(errorOf(records).find("Invalid nesting"), std::string::npos);
}

TEST(UnserializerTest, TextAfterTheValueIsLeftUnread) {
    // Parsing stops after the first complete value, and the trailing characters raise no error.
    Unserializer reader("ahgarbage");
    EXPECT_EQ(reader.kind(reader.unserialize()), Kind::List);
}

}  // namespace
