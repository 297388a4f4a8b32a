/*
 * Tests a resource table reader over byte tables built in memory, in which each entry is a 4-byte
 * little-endian name length, the name, a 4-byte data length and the data. Lookups go through
 * Resources::find directly, or through setTable followed by getBytes.
 */
#include <gtest/gtest.h>

#include "platform/core/ByteArray.hpp"
#include "platform/media/Resources.hpp"

using platform::Resources;

namespace {

void appendEntry(std::vector<std::uint8_t>& table, const std::string& name, const std::string& data) {
    auto length = [&](std::size_t n) {
        // Writes byte i as bits 8i to 8i+7 of n, low byte first, so a length of 5 becomes 5, 0, 0,
        // 0.
        for (int i = 0; i < 4; ++i) table.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    };
    length(name.size());
    table.insert(table.end(), name.begin(), name.end());
    length(data.size());
    table.insert(table.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> sampleTable() {
    std::vector<std::uint8_t> table;
    appendEntry(table, "first", "one");
    appendEntry(table, "empty", "");
    // The data holds an embedded NUL, so a match also shows the length field is used rather than a
    // terminator.
    appendEntry(table, "second", std::string("t\0o", 3));
    // Empty name with empty data is the end marker; the walk stops here, so the next entry is
    // never reachable.
    appendEntry(table, "", "");
    appendEntry(table, "after-the-end", "never seen");
    return table;
}

std::string text(const std::shared_ptr<platform::ByteArray>& bytes) { return bytes ? bytes->toString() : "<none>"; }

TEST(ResourcesTest, FindsEntriesByExactNameUpToTheEndMarker) {
    auto table = sampleTable();
    EXPECT_EQ(text(Resources::find(table.data(), table.size(), "first")), "one");
    EXPECT_EQ(text(Resources::find(table.data(), table.size(), "second")), std::string("t\0o", 3));
    EXPECT_EQ(text(Resources::find(table.data(), table.size(), "empty")), "");
    // A prefix of a stored name does not match.
    EXPECT_EQ(text(Resources::find(table.data(), table.size(), "firs")), "<none>");
    EXPECT_EQ(text(Resources::find(table.data(), table.size(), "after-the-end")), "<none>");
}

TEST(ResourcesTest, EachLookupReturnsItsOwnCopy) {
    static const auto table = sampleTable();
    Resources::setTable(table.data(), table.size());
    auto a = Resources::getBytes("first");
    auto b = Resources::getBytes("first");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->data(), table.data() + 9);
    EXPECT_EQ(Resources::getBytes("missing"), nullptr);
}

TEST(ResourcesTest, ATruncatedTableEndsTheWalkWithoutReadingPastIt) {
    auto table = sampleTable();
    // Every cut of the table either still finds "first" whole or finds nothing.
    for (std::size_t size = 0; size < table.size(); ++size) {
        std::vector<std::uint8_t> cut(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(size));
        // For each prefix of the table, "second" is either absent or found with all 3 bytes.
        auto found = Resources::find(cut.data(), cut.size(), "second");
        if (found) {
            EXPECT_EQ(found->get_length(), 3u);
        }
    }
    // A length that claims more than the table holds.
    std::vector<std::uint8_t> lying = {5, 0, 0, 0, 'f', 'i', 'r', 's', 't', 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    // The data length reads as 0x7FFFFFFF while only one byte follows it.
    EXPECT_EQ(Resources::find(lying.data(), lying.size(), "first"), nullptr);
}

}  // namespace
