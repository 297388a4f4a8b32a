#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/BitmapData.hpp"
#include "platform/ByteArray.hpp"
#include "platform/Error.hpp"
#include "platform/Font.hpp"
#include "platform/Sound.hpp"
#include "tests/app/ManifestText.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/TestSupport.hpp"

using manifesttext::record;

namespace {

class LoadingWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("poem.txt", std::string("Zuv hesite"));
        dir.write("manifest", "a" + record("poem", "poem.txt", "TEXT") + record("gone", "gone.txt", "TEXT") +
                                  record("audio/0.mp3", "audio/0.mp3", "SOUND") + "h");
        lib = std::make_shared<DefaultAssetLibrary>();
    }

    // Steps the application clock (which polls the worker's results) until done() holds, for at
    // most five seconds of real time.
    template <class Done>
    bool pumpUntil(Done done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            h.advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    harness::ScopedDirectory dir;
    harness::Harness h;
    std::shared_ptr<DefaultAssetLibrary> lib;
};

TEST_F(LoadingWorkerTest, ResultsComeBackOnTheMainThreadInQueueOrder) {
    auto main = std::this_thread::get_id();
    std::vector<std::string> order;
    lib->loadBitmapData("graphics/debug/console_play.png", [&](std::shared_ptr<platform::BitmapData> bitmap) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->get_width(), 20);
        order.push_back("play");
    });
    lib->loadBitmapData("graphics/debug/console_logo.png", [&](std::shared_ptr<platform::BitmapData> bitmap) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        EXPECT_EQ(bitmap->get_width(), 256);
        order.push_back("logo");
    });
    EXPECT_EQ(DefaultAssetLibrary::loading, 2);
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    EXPECT_TRUE(order.empty());

    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"play", "logo"}));
    EXPECT_EQ(DefaultAssetLibrary::loaded, 2);
    EXPECT_NE(DefaultAssetLibrary::workerThread, nullptr);

    // With nothing outstanding the next poll stops the worker; a later load starts a fresh one.
    h.advance(1);
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    bool again = false;
    lib->loadFont("font/pixel.ttf",
                  [&](std::shared_ptr<platform::Font> font) { again = font && font->fontName == "ProggyTinyTT"; });
    ASSERT_TRUE(pumpUntil([&] { return again; }));
}

TEST_F(LoadingWorkerTest, TextBytesAndSoundsLoadAsTheirLookupsAnswer) {
    std::optional<std::string> poem, gone = "unset";
    std::shared_ptr<platform::Sound> sound;
    int delivered = 0;
    lib->loadText("poem", [&](std::optional<std::string> text) { poem = text, ++delivered; });
    lib->loadText("gone", [&](std::optional<std::string> text) { gone = text, ++delivered; });
    lib->loadSound("audio/0.mp3", [&](std::shared_ptr<platform::Sound> s) { sound = s, ++delivered; });
    // A load without a handler is served and skipped at delivery.
    lib->loadText("poem", nullptr);
    lib->loadBytes("poem", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return DefaultAssetLibrary::loaded == 5; }));
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(poem, "Zuv hesite");
    EXPECT_EQ(gone, std::nullopt);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->get_url(), "audio/0.mp3");
}

TEST_F(LoadingWorkerTest, ALoaderThatFailsHandsBackNoAssetAndTheProcessGoesOn) {
    harness::TraceCapture traces;
    bool called = false, empty = false;
    lib->_load([](const std::string&) -> std::any { throw platform::Error("the disk caught fire"); }, "doomed",
               [&](const std::any& asset) { called = true, empty = !asset.has_value(); });
    // An embedded image asked for as bytes fails inside the loader too.
    std::shared_ptr<platform::ByteArray> bytes = std::make_shared<platform::ByteArray>();
    lib->loadBytes("graphics/debug/console_play.png", [&](std::shared_ptr<platform::ByteArray> b) { bytes = b; });
    ASSERT_TRUE(pumpUntil([&] { return DefaultAssetLibrary::loaded == 2; }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(empty);
    EXPECT_EQ(bytes, nullptr);
    auto lines = traces.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Could not load asset \"doomed\": the disk caught fire"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"graphics/debug/console_play.png\": Invalid Cast"), std::string::npos) << lines[1];
}

TEST_F(LoadingWorkerTest, LiveReloadAndTheWorkerDoNotTouchTheMapsTogether) {
    // The worker looks ids up while the main thread rewrites the maps with fresh manifests; any
    // unguarded access shows up under the sanitizers as a use of freed map nodes.
    int delivered = 0, readable = 0;
    for (int i = 0; i < 300; ++i)
        lib->loadText("poem", [&](std::optional<std::string> text) { ++delivered, readable += text.has_value(); });
    for (int round = 0; round < 60; ++round) {
        std::string text = "a";
        for (int i = 0; i < 40; ++i) text += record("r" + std::to_string(round) + "-" + std::to_string(i), "x", "TEXT");
        text += "h";
        auto bytes = std::make_shared<platform::ByteArray>(std::vector<std::uint8_t>(text.begin(), text.end()));
        lib->loadManifestBytes(bytes);
        h.advance(1);
    }
    ASSERT_TRUE(pumpUntil([&] { return delivered == 300; }));
    EXPECT_EQ(readable, 300);
    EXPECT_TRUE(lib->exists("r59-39", platform::AssetType::TEXT));
}

}  // namespace
