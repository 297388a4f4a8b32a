/*
 * Checks how BitmapData reports what changed since a version, and how it keeps textures.
 * changesSince fills a PixelRect (left, top, right, bottom, the last two exclusive) with the union
 * of writes after the given version, and returns false once lost history or a resize leaves that
 * unknown; textures are kept per back-end id until the size changes.
 */
#include <gtest/gtest.h>

#include "platform/BitmapData.hpp"
#include "platform/TextureCache.hpp"

using namespace platform;

TEST(BitmapDataChanges, WritesBetweenTwoReadsCollectIntoOneRectangle) {
    BitmapData bitmap(32, 16, true, 0);
    std::uint64_t start = bitmap.version();
    PixelRect changed;
    // A fresh bitmap has no writes since its own version: true, with an empty rectangle.
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    EXPECT_TRUE(changed.empty());

    bitmap.setPixel32(3, 4, 0xFFFF0000);
    bitmap.fillRect({10, 2, 5, 3}, 0xFF00FF00);
    std::uint64_t next = bitmap.version();
    EXPECT_GT(next, start);
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    // setPixel32(3, 4) covers {3,4,4,5} and fillRect {10,2,5,3} covers {10,2,15,5}; their union is
    // {3,2,15,5}.
    EXPECT_EQ(changed, (PixelRect{3, 2, 15, 5}));
    // Nothing new since: an empty rectangle, and the version stays.
    ASSERT_TRUE(bitmap.changesSince(next, changed));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(bitmap.version(), next);

    // A later burst: since `next` only that one, since `start` both.
    bitmap.markChanged(30, 14, 100, 100);  // clipped to the bitmap
    std::uint64_t last = bitmap.version();
    ASSERT_TRUE(bitmap.changesSince(next, changed));
    EXPECT_EQ(changed, (PixelRect{30, 14, 32, 16}));
    ASSERT_TRUE(bitmap.changesSince(start, changed));
    // Since start both bursts merge: {3,2,15,5} with {30,14,32,16} gives {3,2,32,16}.
    EXPECT_EQ(changed, (PixelRect{3, 2, 32, 16}));
    EXPECT_GT(last, next);
}

TEST(BitmapDataChanges, LostHistoryAndResizesAskForEverything) {
    BitmapData bitmap(8, 8, true, 0);
    std::uint64_t start = bitmap.version();
    PixelRect changed;
    for (int i = 0; i < 20; ++i) {
        // Reading version() after each write makes twenty separate versions, more than the bitmap
        // keeps history for, so start is lost.
        bitmap.setPixel32(i % 8, 0, 0xFF000000u + static_cast<std::uint32_t>(i));
        bitmap.version();
    }
    EXPECT_FALSE(bitmap.changesSince(start, changed));
    std::uint64_t recent = bitmap.version();
    // Going from 8 × 8 to 4 × 4 is a resize: an earlier version can no longer be answered, the
    // current one can.
    bitmap.setSurface(4, 4, true, std::vector<std::uint32_t>(16, 0));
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
struct CountedTexture : TextureCache {
    explicit CountedTexture(int& alive) : alive(alive) { ++alive; }
    ~CountedTexture() override { --alive; }
    int& alive;
};
}  // namespace

TEST(BitmapDataChanges, EachBackEndKeepsItsOwnTextureUntilTheBitmapChangesSize) {
    int alive = 0;
    auto bitmap = std::make_shared<BitmapData>(4, 4);
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));
    bitmap->setTexture(2, std::make_unique<CountedTexture>(alive));
    EXPECT_EQ(alive, 2);
    EXPECT_NE(bitmap->texture(1), bitmap->texture(2));
    EXPECT_EQ(bitmap->texture(3), nullptr);
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));  // replaces, frees the old one
    EXPECT_EQ(alive, 2);
    bitmap->setSurface(2, 2, true, std::vector<std::uint32_t>(4, 0));
    EXPECT_EQ(alive, 0);
    bitmap->setTexture(1, std::make_unique<CountedTexture>(alive));
    bitmap.reset();
    EXPECT_EQ(alive, 0);
}
