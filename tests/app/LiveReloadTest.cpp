/*
 * Tests that a DefaultAssetLibrary started with the "-livereload" argument polls its manifest's
 * modification time on a 2000 ms timer of the harness clock, and rereads the manifest when that
 * time grows. Each test writes the manifest into a scoped directory with a chosen time, then
 * advances the clock past poll boundaries. The Assets registry hears of a reread through a CHANGE
 * event and loses its cached bitmaps. The fixture sets the arguments before any library is built,
 * so SetUp must run before a library's constructor reads them.
 */
#include <gtest/gtest.h>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/media/Assets.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/EventDispatcher.hpp"
#include "platform/system/System.hpp"
#include "platform/system/Timer.hpp"
#include "tests/app/ManifestText.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::AssetType;

using manifesttext::record;

namespace {

// Each id serves as both its id and its path, with kind TEXT. Only the manifest is written, not
// the files, so the tests check existence and never content.
std::string manifestOf(const std::vector<std::string>& ids) {
    std::string text = "a";
    for (const auto& id : ids) text += record(id, id, "TEXT");
    return text + "h";
}

// Takes the list by value so the program name can be put first as argv[0] without touching the
// caller's list.
void setArgs(std::vector<const char*> args) {
    args.insert(args.begin(), "tessalines");
    platform::System::setArgs(static_cast<int>(args.size()), args.data());
}

class LiveReloadTest : public ::testing::Test {
protected:
    void SetUp() override { setArgs({"-livereload"}); }
    // Clears the flag so later tests in the same process build libraries without a timer.
    void TearDown() override { setArgs({}); }

    // Writes the manifest and dates it `ms` milliseconds after the epoch.
    void writeManifest(const std::string& text, long long ms) {
        dir.write("manifest", text);
        dir.touch("manifest", ms);
    }

    harness::ScopedDirectory dir;
    harness::Harness h;
    harness::TraceCapture traces;
};

TEST_F(LiveReloadTest, AChangedManifestIsReadAtTheNextPoll) {
    writeManifest(manifestOf({"first"}), 1'000'000);
    auto lib = std::make_shared<DefaultAssetLibrary>();
    ASSERT_NE(lib->timer, nullptr);
    EXPECT_EQ(lib->timer->period(), 2000);
    EXPECT_EQ(lib->lastModified, 1'000'000);

    writeManifest(manifestOf({"second"}), 2'000'000);
    // With a 2000 ms period, 1999 ms leaves the first poll unfired; the single extra millisecond
    // below reaches it.
    h.advance(1999);
    EXPECT_FALSE(lib->exists("second", std::nullopt));
    h.advance(1);
    EXPECT_TRUE(lib->exists("second", AssetType::TEXT));
    // Entries dropped from the manifest stay known.
    EXPECT_TRUE(lib->exists("first", AssetType::TEXT));
    EXPECT_EQ(lib->lastModified, 2'000'000);
    EXPECT_TRUE(traces.lines().empty());
}

TEST_F(LiveReloadTest, AManifestCreatedLaterIsPickedUp) {
    auto lib = std::make_shared<DefaultAssetLibrary>();
    // A missing manifest reads as time 0, so a file written later at 5000 ms counts as newer at
    // the next poll.
    EXPECT_EQ(lib->lastModified, 0);
    h.advance(2000);
    EXPECT_FALSE(lib->exists("late", std::nullopt));
    writeManifest(manifestOf({"late"}), 5'000);
    h.advance(2000);
    EXPECT_TRUE(lib->exists("late", AssetType::TEXT));
}

TEST_F(LiveReloadTest, ASameOrOlderTimeIsNotNoticed) {
    writeManifest(manifestOf({"first"}), 1'000'000);
    auto lib = std::make_shared<DefaultAssetLibrary>();
    // Same time as the one read at construction: only a strictly later time triggers a reread.
    writeManifest(manifestOf({"same"}), 1'000'000);
    h.advance(2000);
    writeManifest(manifestOf({"older"}), 999'999);
    h.advance(2000);
    EXPECT_FALSE(lib->exists("same", std::nullopt));
    EXPECT_FALSE(lib->exists("older", std::nullopt));
    writeManifest(manifestOf({"newer"}), 1'000'001);
    h.advance(2000);
    // 1,000,001 is one millisecond past the last time read, which is enough.
    EXPECT_TRUE(lib->exists("newer", std::nullopt));
}

TEST_F(LiveReloadTest, TheRegistryIsToldAndEmptiesItsCache) {
    writeManifest(manifestOf({"first"}), 1'000'000);
    platform::Assets::initialize<DefaultAssetLibrary>();
    // The registry holds the library it made under the name "default".
    auto lib = std::dynamic_pointer_cast<DefaultAssetLibrary>(platform::Assets::getLibrary("default"));
    ASSERT_NE(lib, nullptr);
    int changes = 0;
    platform::Assets::events().addEventListener(platform::Assets::CHANGE, [&](platform::Event&) { ++changes; });
    auto logo = platform::Assets::getBitmapData("graphics/debug/console_logo.png");
    ASSERT_EQ(platform::Assets::getBitmapData("graphics/debug/console_logo.png"), logo);

    // A poll that finds an unchanged time must send no CHANGE event.
    h.advance(2000);
    EXPECT_EQ(changes, 0);
    writeManifest(manifestOf({"second"}), 2'000'000);
    h.advance(2000);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(platform::Assets::getBitmapData("graphics/debug/console_logo.png"), logo);
    EXPECT_TRUE(platform::Assets::exists("second", AssetType::TEXT));
}

TEST_F(LiveReloadTest, ABrokenManifestWrittenWhileRunningWarnsAndKeepsWhatWasKnown) {
    writeManifest(manifestOf({"kept"}), 1'000'000);
    auto lib = std::make_shared<DefaultAssetLibrary>();
    std::string broken = manifestOf({"new"});
    // Cutting the last ten characters drops the closing "h" and part of the record, so parsing
    // fails.
    writeManifest(broken.substr(0, broken.size() - 10), 2'000'000);
    h.advance(2000);
    ASSERT_EQ(traces.lines().size(), 1u);
    // rfind at position 0 returning 0 checks that the trace starts with this text.
    EXPECT_EQ(traces.lines()[0].rfind("DefaultAssetLibrary:524: Warning: Could not load asset manifest (", 0), 0u)
        << traces.lines()[0];
    EXPECT_TRUE(lib->exists("kept", AssetType::TEXT));
    EXPECT_FALSE(lib->exists("new", std::nullopt));
    // A deleted manifest reads as time 0: nothing happens.
    std::filesystem::remove(dir.path() / "manifest");
    h.advance(2000);
    EXPECT_EQ(traces.lines().size(), 1u);
}

TEST_F(LiveReloadTest, WithoutTheFlagTheManifestIsReadOnce) {
    // Neither "-livereloadx" nor a bare "livereload" counts as the flag, so no timer is made.
    setArgs({"-livereloadx", "livereload"});
    writeManifest(manifestOf({"first"}), 1'000'000);
    auto lib = std::make_shared<DefaultAssetLibrary>();
    EXPECT_EQ(lib->timer, nullptr);
    writeManifest(manifestOf({"second"}), 2'000'000);
    h.advance(10'000);
    EXPECT_FALSE(lib->exists("second", std::nullopt));
}

}  // namespace
