/*
 * Tests QVL's bitmap cache against a counting asset library registered under "default". Loaded
 * bitmaps are fetched once and shared, misses are not cached, removing disposes and forces a
 * reload, overwriting replaces and disposes, and createBitmap makes bitmaps that never touch the
 * library. A last test checks that log and watch only reach the console once get_console has
 * created it. Each fixture test gets a fresh library, so its request count starts at zero.
 */
#include <gtest/gtest.h>

#include "engine/QVL.hpp"
#include "engine/debug/Console.hpp"
#include "platform/media/AssetLibrary.hpp"
#include "platform/media/Assets.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/TestSupport.hpp"

using com::quorvel::QVL;

namespace {

// Holds one image id and counts how often it is asked for a bitmap.
class CountingLibrary : public platform::AssetLibrary {
public:
    // Incremented by every getBitmapData call, so the tests can count how many loads QVL actually
    // made.
    int requests = 0;
    // Only "hero.png" exists, and only when no type or IMAGE is asked for. Any other id is a miss,
    // which is why the villain test expects zero requests.
    bool exists(const std::string& id, std::optional<platform::AssetType> type) const override {
        return id == "hero.png" && (!type || *type == platform::AssetType::IMAGE);
    }
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string&) override {
        ++requests;
        // Each call builds a new 3x2 bitmap, so two loads give two distinct pointers; the removal
        // test relies on that to see a reload.
        return std::make_shared<platform::BitmapData>(3, 2);
    }
};

class QVLBitmapCacheTest : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so the harness exists before the new library is
    // registered.
    void SetUp() override {
        library = std::make_shared<CountingLibrary>();
        platform::Assets::registerLibrary("default", library);
    }
    harness::Harness h;
    std::shared_ptr<CountingLibrary> library;
};

// The second get must answer the very same pointer without asking the library again (requests
// stays at 1).
TEST_F(QVLBitmapCacheTest, AnAssetIsLoadedOnceAndSharedByEveryUser) {
    auto first = QVL::getBitmap("hero.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QVL::getBitmap("hero.png"), first);
    EXPECT_EQ(library->requests, 1);
    // The registry's own cache is not used: removing from QVL's cache loads afresh.
    EXPECT_TRUE(platform::Assets::cache.bitmapData.empty());
}

TEST_F(QVLBitmapCacheTest, AMissingNameIsAskedForEveryTimeAndNotCached) {
    harness::TraceCapture traces;
    // Both misses go to the registry; the trace capture sees one line for each, so nothing about
    // the miss is remembered.
    EXPECT_EQ(QVL::getBitmap("villain.png"), nullptr);
    EXPECT_EQ(QVL::getBitmap("villain.png"), nullptr);
    // The registry reports each miss itself.
    EXPECT_EQ(traces.lines().size(), 2u);
    EXPECT_EQ(library->requests, 0);
    // Removing a name that was never cached answers false.
    EXPECT_FALSE(QVL::removeBitmap("villain.png"));
}

TEST_F(QVLBitmapCacheTest, RemovingDisposesAndTheNextGetLoadsAFreshBitmap) {
    auto first = QVL::getBitmap("hero.png");
    // Trace: the get loads (request 1); remove answers true and disposes the bitmap it held; a
    // second remove answers false; the next get loads a new bitmap (request 2).
    EXPECT_TRUE(QVL::removeBitmap("hero.png"));
    EXPECT_TRUE(first->disposed());
    EXPECT_FALSE(QVL::removeBitmap("hero.png"));
    auto second = QVL::getBitmap("hero.png");
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->disposed());
    EXPECT_EQ(library->requests, 2);
}

TEST_F(QVLBitmapCacheTest, OverwritingReplacesAndDisposesTheOldBitmap) {
    auto mine = std::make_shared<platform::BitmapData>(1, 1);
    // Overwriting a name that is not yet cached answers false but still stores the bitmap, so the
    // following get returns it without loading.
    EXPECT_FALSE(QVL::overwriteBitmapCache("hero.png", mine));
    EXPECT_EQ(QVL::getBitmap("hero.png"), mine);
    EXPECT_EQ(library->requests, 0);

    auto other = std::make_shared<platform::BitmapData>(2, 2);
    // This time something was replaced, so the call answers true and disposes the old bitmap.
    EXPECT_TRUE(QVL::overwriteBitmapCache("hero.png", other));
    EXPECT_TRUE(mine->disposed());
    EXPECT_EQ(QVL::getBitmap("hero.png"), other);
}

TEST_F(QVLBitmapCacheTest, CreatedBitmapsAreOpaqueBlackByDefaultAndNotCached) {
    auto plain = QVL::createBitmap(4, 3);
    EXPECT_EQ(plain->get_width(), 4);
    EXPECT_EQ(plain->get_height(), 3);
    EXPECT_FALSE(plain->get_transparent());
    // The defaults are opaque with fill 0xFF000000, so every pixel reads opaque black.
    EXPECT_EQ(plain->getPixel32(2, 1), 0xFF000000u);
    auto clear = QVL::createBitmap(2, 2, true, 0x40FF0000);
    EXPECT_TRUE(clear->get_transparent());
    // With transparency on, the alpha byte of the fill (0x40) survives into the pixels.
    EXPECT_EQ(clear->getPixel32(0, 0) >> 24, 0x40u);
    EXPECT_EQ(library->requests, 0);
}

TEST(QVLConsoleTest, LogAndWatchReachTheConsoleOnlyOnceItExists) {
    harness::Harness h;
    QVL::log("lost", 1);
    EXPECT_FALSE(QVL::consoleEnabled());
    // The first get_console creates the console; later calls return that same object.
    auto& console = QVL::get_console();
    EXPECT_TRUE(QVL::consoleEnabled());
    EXPECT_EQ(QVL::get_console(), console);
    auto before = console->LOG.size();
    QVL::log("ideas", 3, 0.5, true);
    EXPECT_GT(console->LOG.size(), before);
    EXPECT_NE(console->LOG.back().find("ideas"), std::string::npos);
    QVL::watch("x", "y");
    // The watch list starts with x and y; watched names follow them.
    EXPECT_EQ(console->WATCH_LIST, (std::vector<std::string>{"x", "y", "x", "y"}));
}

}  // namespace
