/*
 * Drives the static Assets front end against FakeLibrary, which knows a fixed set of ids, each as
 * one kind, builds a new object on every get and logs each exists and get call. Lookups split a
 * prefixed id into a library name and an id. They ask exists with the wanted kind before any get,
 * report failures as trace lines and return null. When asked to, they keep bitmaps, fonts and
 * sounds in Assets::cache. SetUp and TearDown both call Assets::resetStatics, so libraries, cache
 * and listeners from one test never reach the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/core/ByteArray.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/EventDispatcher.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::AssetLibrary;
using platform::Assets;
using platform::AssetType;

namespace {

// Knows each id as one kind, builds a fresh object per request and records what it was asked.
class FakeLibrary : public AssetLibrary {
public:
    std::map<std::string, AssetType> known;
    mutable std::vector<std::string> asked;  // "exists id KIND" and "get id"

    // An id passes when it is known and no kind was asked, or the kind matches, or BINARY was
    // asked: any known asset can be read as bytes.
    bool exists(const std::string& id, std::optional<AssetType> type) const override {
        asked.push_back("exists " + id + " " + (type ? std::string(platform::AssetTypes::name(*type)) : "null"));
        auto it = known.find(id);
        return it != known.end() && (!type || it->second == *type || *type == AssetType::BINARY);
    }
    // Each get returns a new object, so the cache tests can tell a reused result from a fresh one
    // by pointer.
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string& id) override {
        asked.push_back("get " + id);
        return std::make_shared<platform::BitmapData>(1, 1);
    }
    std::shared_ptr<platform::ByteArray> getBytes(const std::string& id) override {
        asked.push_back("get " + id);
        // These two bytes are the only source of the text "hi" that getText returns below.
        return std::make_shared<platform::ByteArray>(std::vector<std::uint8_t>{'h', 'i'});
    }
    std::shared_ptr<platform::Font> getFont(const std::string& id) override {
        asked.push_back("get " + id);
        return std::make_shared<platform::Font>(id);
    }
    std::shared_ptr<platform::Sound> getSound(const std::string& id) override {
        asked.push_back("get " + id);
        return std::make_shared<platform::Sound>(id, false);
    }
    std::shared_ptr<platform::Sound> getMusic(const std::string& id) override {
        asked.push_back("get " + id);
        return std::make_shared<platform::Sound>(id, true);
    }
    // Answers for any id, known or not, and is not logged.
    std::optional<std::string> getPath(const std::string& id) const override { return "files/" + id; }
};

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::resetStatics();
        library = std::make_shared<FakeLibrary>();
        library->known = {{"a.png", AssetType::IMAGE},
                          {"f.ttf", AssetType::FONT},
                          {"s.wav", AssetType::SOUND},
                          {"m.ogg", AssetType::MUSIC},
                          {"t.txt", AssetType::TEXT}};
        // Unprefixed ids, and ids with an empty library name, resolve to the library registered
        // under "default".
        Assets::registerLibrary("default", library);
    }
    void TearDown() override { Assets::resetStatics(); }
    std::shared_ptr<FakeLibrary> library;
    // Collects the trace lines written during a test; success is expected to leave it empty, and
    // each failed lookup to add one line.
    harness::TraceCapture traces;
};

TEST_F(AssetsTest, AsksTheLibraryWithTheKindOfEachLookup) {
    Assets::getBitmapData("a.png", false);
    Assets::getFont("f.ttf", false);
    Assets::getSound("s.wav", false);
    Assets::getMusic("m.ogg", false);
    Assets::getText("t.txt");
    Assets::getBytes("t.txt");
    // Every typed getter asks exists with its own kind right before its get; getBytes asks for
    // BINARY and getText for TEXT.
    EXPECT_EQ(library->asked,
              (std::vector<std::string>{"exists a.png IMAGE", "get a.png", "exists f.ttf FONT", "get f.ttf",
                                        "exists s.wav SOUND", "get s.wav", "exists m.ogg MUSIC", "get m.ogg",
                                        "exists t.txt TEXT", "get t.txt", "exists t.txt BINARY", "get t.txt"}));
    EXPECT_EQ(Assets::getText("t.txt"), "hi");
    EXPECT_TRUE(traces.lines().empty());
}

TEST_F(AssetsTest, SplitsTheIdAtItsFirstColon) {
    auto other = std::make_shared<FakeLibrary>();
    other->known = {{"x:y.png", AssetType::IMAGE}};
    Assets::registerLibrary("lib", other);
    // "lib:x:y.png" splits at the first colon only, giving library "lib" and id "x:y.png", which
    // keeps its own colon.
    EXPECT_NE(Assets::getBitmapData("lib:x:y.png"), nullptr);
    EXPECT_EQ(other->asked.front(), "exists x:y.png IMAGE");
    // An empty library name means "default".
    EXPECT_NE(Assets::getBitmapData(":a.png"), nullptr);
    // getPath goes through the same split and hands the bare id to the library's getPath.
    EXPECT_EQ(Assets::getPath("lib:x:y.png"), "files/x:y.png");
}

TEST_F(AssetsTest, ReportsAMissingIdOrLibraryItselfAndAnswersNull) {
    EXPECT_EQ(Assets::getBitmapData("nothing.png"), nullptr);
    EXPECT_EQ(Assets::getFont("a.png"), nullptr);  // known, but not as a font
    EXPECT_EQ(Assets::getSound("nowhere:s.wav"), nullptr);
    EXPECT_EQ(Assets::getText("a.png"), std::nullopt);
    auto lines = traces.lines();
    // One line per failed lookup, in call order: missing id, wrong kind, unknown library, then
    // text asked of an image. Since exists refused each of them, no get reached the default
    // library.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("There is no IMAGE asset with the id \"nothing.png\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("There is no FONT asset with the id \"a.png\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("There is no asset library named \"nowhere\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("There is no TEXT asset with the id \"a.png\""), std::string::npos) << lines[3];
    // The library never saw the ids it does not know.
    for (const auto& entry : library->asked) EXPECT_EQ(entry.rfind("get ", 0), std::string::npos) << entry;
}

TEST_F(AssetsTest, CachesBitmapsFontsAndSoundsOnlyWhenAsked) {
    auto first = Assets::getBitmapData("a.png");
    EXPECT_EQ(Assets::getBitmapData("a.png"), first);
    // false skips the cache for this call and returns a fresh object.
    EXPECT_NE(Assets::getBitmapData("a.png", false), first);
    auto font = Assets::getFont("f.ttf");
    EXPECT_EQ(Assets::getFont("f.ttf"), font);
    auto sound = Assets::getSound("s.wav");
    EXPECT_EQ(Assets::getSound("s.wav"), sound);
    // Two gets: the first call and the uncached one; the second call was served from the cache.
    EXPECT_EQ(std::count(library->asked.begin(), library->asked.end(), "get a.png"), 2);

    // With the cache disabled, even a lookup that asks for caching reaches the library again.
    Assets::cache.enabled = false;
    EXPECT_NE(Assets::getBitmapData("a.png"), first);
}

TEST_F(AssetsTest, AChangeFromTheLibraryEmptiesTheCacheAndIsDispatched) {
    auto first = Assets::getBitmapData("a.png");
    int changes = 0;
    Assets::events().addEventListener(Assets::CHANGE, [&](platform::Event&) { ++changes; });
    // registerLibrary installed this callback on the library.
    ASSERT_TRUE(library->eventCallback);
    // A "change" event empties the cache, so the next lookup builds a new bitmap, and dispatches
    // Assets::CHANGE to listeners.
    library->eventCallback(*library, "change");
    EXPECT_EQ(changes, 1);
    EXPECT_NE(Assets::getBitmapData("a.png"), first);
    // Other event names are not dispatched.
    library->eventCallback(*library, "something else");
    EXPECT_EQ(changes, 1);
}

TEST_F(AssetsTest, InitializeRegistersOneLibraryOnce) {
    // Clears what SetUp registered, so initialize runs on empty statics.
    Assets::resetStatics();
    Assets::initialize<FakeLibrary>();
    auto registered = Assets::getLibrary("default");
    ASSERT_NE(registered, nullptr);
    // A second initialize leaves the first library in place rather than replacing it.
    Assets::initialize<FakeLibrary>();
    EXPECT_EQ(Assets::getLibrary("default"), registered);
}

TEST_F(AssetsTest, TheBaseLibraryHoldsNothingAndLoadsSynchronously) {
    AssetLibrary base;
    EXPECT_FALSE(base.exists("x", std::nullopt));
    // The base AssetLibrary knows no ids, yet calls every id local and lists nothing. It answers
    // each load with an empty result through the handler before the load call returns, which is
    // why called and clip are already set on the next line.
    EXPECT_TRUE(base.isLocal("x", AssetType::IMAGE));
    EXPECT_TRUE(base.list(std::nullopt).empty());
    bool called = false;
    base.loadText("x", [&](std::optional<std::string> text) {
        called = true;
        EXPECT_EQ(text, std::nullopt);
    });
    EXPECT_TRUE(called);
    bool clip = false;
    base.loadMovieClip("x", [&](std::shared_ptr<platform::MovieClip> c) { clip = c == nullptr; });
    EXPECT_TRUE(clip);
    // A null handler is skipped.
    base.loadBitmapData("x", nullptr);
}

TEST(AssetTypesTest, NamesAndValuesMapBothWays) {
    for (const auto& entry : platform::AssetTypes::table) {
        EXPECT_EQ(platform::AssetTypes::fromName(entry.name), entry.value);
        EXPECT_EQ(platform::AssetTypes::name(entry.value), entry.name);
    }
    // fromName is case-sensitive and refuses the empty name; listNames joins the names with commas
    // and puts "or" before the last.
    EXPECT_EQ(platform::AssetTypes::fromName("image"), std::nullopt);
    EXPECT_EQ(platform::AssetTypes::fromName(""), std::nullopt);
    EXPECT_EQ(platform::AssetTypes::listNames(), "BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE or TEXT");
}

// The manifest fuzzer's dictionary gives it every kind's name as the manifest spells it (its length
// before it), and no name that is not a kind.
TEST(AssetTypesTest, FuzzDictionaryHoldsEveryKind) {
    std::ifstream in(std::filesystem::path(TESSALINES_SOURCE_DIR) / "tests" / "fuzz" / "manifest.dict");
    ASSERT_TRUE(in);
    std::set<std::string> tokens;
    // The dictionary may hold other tokens; only lines that are exactly a quoted
    // y-number-colon-capitals token are collected, and they are compared as a set, so both a
    // missing kind and an extra one fail.
    const std::regex kindToken(R"re(^"(y[0-9]+:[A-Z_]+)"$)re");
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, match, kindToken)) tokens.insert(match[1]);
    std::set<std::string> expected;
    for (const auto& entry : platform::AssetTypes::table)
        expected.insert("y" + std::to_string(entry.name.size()) + ":" + std::string(entry.name));
    EXPECT_EQ(tokens, expected) << "tests/fuzz/manifest.dict";
}

}  // namespace
