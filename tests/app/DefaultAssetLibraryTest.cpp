/*
 * Tests DefaultAssetLibrary, which answers asset lookups from a fixed set of embedded assets and
 * from the entries of a manifest file it reads when it is constructed. Each test writes the
 * manifest and its files into a ScopedDirectory, builds a library there and compares its answers,
 * and the trace lines TraceCapture collected, word for word. The tests pin down how the reader
 * keeps or drops entries on refused kinds, broken text, oversized files and repeated ids, and what
 * the Assets registry and ImageType report.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DefaultAssetLibrary.hpp"
#include "app/EmbeddedImages.hpp"
#include "app/EmbeddedResources.hpp"
#include "engine/ImageType.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/AssetType.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "tests/app/ManifestText.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::AssetType;

using manifesttext::record;
using manifesttext::y;

namespace {

// The ids a library knows with no manifest. Tests compare whole vectors from list, so this is the
// order list gives, and an embedded asset added to the build must be added here too.
const std::vector<std::string> embeddedIds = {
    "font/pixel.ttf",
    "font/pixel.ttf.png",
    "graphics/debug/console_debug.png",
    "graphics/debug/console_hidden.png",
    "graphics/debug/console_logo.png",
    "graphics/debug/console_output.png",
    "graphics/debug/console_pause.png",
    "graphics/debug/console_play.png",
    "graphics/debug/console_step.png",
    "graphics/debug/console_visible.png",
    "graphics/preloader/quorvel.png",
};

// Trace lines read unit:line: message, so these expected texts carry the source line of each
// warning's trace call in DefaultAssetLibrary; moving that call means changing the number here.
const std::string missingWarning = "DefaultAssetLibrary:518: Warning: Could not load asset manifest (bytes was null)";
// The warning every refused or unreadable manifest gives, with the reader's own error text inside
// the parentheses.
std::string brokenWarning(const std::string& error) {
    return "DefaultAssetLibrary:524: Warning: Could not load asset manifest (" + error + ")";
}

// The bytes of an embedded PNG, copied into the directory wherever a test needs a picture the
// decoder accepts; it is 20 pixels wide.
std::string pngBytes() {
    return EmbeddedResources::get(ASSET_graphics_debug_console_play_png::resourceName)->toString();
}

// Font's statics are reset on both sides because getFont of an embedded font registers it, and
// tests here count the registered fonts.
class DefaultAssetLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Font::resetStatics(); }
    void TearDown() override { platform::Font::resetStatics(); }

    // A library built in the test directory after writing the manifest text (none: no file).
    std::shared_ptr<DefaultAssetLibrary> library(std::optional<std::string> manifest) {
        // The manifest has to be on disk before construction: the constructor reads it and traces
        // any warning at once, which the tests check right after this call.
        if (manifest) dir.write("manifest", *manifest);
        return std::make_shared<DefaultAssetLibrary>();
    }

    harness::ScopedDirectory dir;
    harness::TraceCapture traces;
};

// A missing manifest is reported once and leaves the embedded ids as the whole list.
TEST_F(DefaultAssetLibraryTest, WithoutAManifestOnlyTheEmbeddedIdsAreKnown) {
    auto lib = library(std::nullopt);
    EXPECT_EQ(traces.lines(), std::vector<std::string>{missingWarning});
    EXPECT_EQ(lib->list(std::nullopt), embeddedIds);
}

TEST_F(DefaultAssetLibraryTest, TheMissingManifestWarningIsOneLineOnStandardOutput) {
    // The default printer bypasses TraceCapture. Flushing before capturing keeps earlier queued
    // output out of the captured text, and the flush after makes sure the writer thread has
    // written the line before it is read.
    platform::setTraceFunction(nullptr);
    platform::flushTraceOutput();
    testing::internal::CaptureStdout();
    auto lib = library(std::nullopt);
    platform::flushTraceOutput();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), missingWarning + "\n");
}

TEST_F(DefaultAssetLibraryTest, AnEmptyManifestOrAnEmptyListAddsNothingSilently) {
    // Empty text and these small texts are read without an error or an entry, so no warning is
    // traced and the list stays the embedded one.
    for (const char* text : {"", "ah", "n", "oy1:ay1:bg"}) {
        traces.clear();
        auto lib = library(std::string(text));
        EXPECT_TRUE(traces.lines().empty()) << text;
        EXPECT_EQ(lib->list(std::nullopt), embeddedIds) << text;
    }
}

TEST_F(DefaultAssetLibraryTest, ManifestEntriesAnswerEveryLookup) {
    dir.write("graphics/play.png", pngBytes());
    dir.write("data/poem.txt", std::string("Zuv vote"));
    dir.write("data/blob.bin", std::string("\x01\x02", 2));
    // Six records, one per kind IMAGE, TEXT, BINARY, SOUND, MUSIC and FONT, each under an id that
    // may differ from its path.
    auto lib = library("a" + record("graphics/bg.png", "graphics/play.png", "IMAGE") +
                       record("poem", "data/poem.txt", "TEXT") + record("blob", "data/blob.bin", "BINARY") +
                       record("audio/0.mp3", "audio/0.mp3", "SOUND") + record("theme", "audio/theme.ogg", "MUSIC") +
                       record("font/Serif-Regular.ttf", "font/Serif-Regular.ttf", "FONT") + "h");
    EXPECT_TRUE(traces.lines().empty());
    EXPECT_EQ(lib->list(std::nullopt).size(), embeddedIds.size() + 6);

    auto bitmap = lib->getBitmapData("graphics/bg.png");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->get_width(), 20);
    // getPath gives the manifest's path, not the id: graphics/bg.png is read from
    // graphics/play.png.
    EXPECT_EQ(lib->getPath("graphics/bg.png"), "graphics/play.png");
    EXPECT_EQ(lib->getText("poem"), "Zuv vote");
    EXPECT_EQ(lib->getBytes("blob")->bytes(), (std::vector<std::uint8_t>{1, 2}));

    // Sound and music stand in for each other; the music flag follows the declared kind.
    EXPECT_TRUE(lib->exists("theme", AssetType::SOUND));
    // The MP3 was declared SOUND, so getSound gives a non-music sound while getMusic of the same
    // id gives music; the sound's url is the manifest path.
    EXPECT_TRUE(lib->exists("audio/0.mp3", AssetType::MUSIC));
    EXPECT_TRUE(lib->getSound("theme")->isMusic());
    EXPECT_FALSE(lib->getSound("audio/0.mp3")->isMusic());
    EXPECT_TRUE(lib->getMusic("audio/0.mp3")->isMusic());
    EXPECT_EQ(lib->getSound("audio/0.mp3")->get_url(), "audio/0.mp3");

    // A manifest font is a description named after its path, not registered.
    auto font = lib->getFont("font/Serif-Regular.ttf");
    EXPECT_EQ(font->fontName, "font/Serif-Regular.ttf");
    EXPECT_EQ(font->_fontPath, "font/Serif-Regular.ttf");
    EXPECT_EQ(platform::Font::enumerateFonts().size(), 3u);
}

TEST_F(DefaultAssetLibraryTest, ExistsFollowsTheKindRules) {
    auto lib = library("a" + record("b", "b", "BINARY") + record("t", "t", "TEXT") + record("m", "m", "MUSIC") +
                       record("i", "i", "IMAGE") + "h");
    // Each case: the id, the kind asked for (none asks for any kind) and whether exists must find
    // it.
    struct Case {
        std::string id;
        std::optional<AssetType> kind;
        bool exists;
    };
    // The rules shown here: a lookup with no kind matches any entry, TEXT and BINARY answer for
    // each other, SOUND and MUSIC do too, and the embedded font also answers as BINARY but never
    // as IMAGE.
    for (const auto& c : std::vector<Case>{{"font/pixel.ttf", AssetType::FONT, true},
                                           {"font/pixel.ttf", AssetType::BINARY, true},
                                           {"font/pixel.ttf", std::nullopt, true},
                                           {"font/pixel.ttf", AssetType::IMAGE, false},
                                           {"b", AssetType::TEXT, true},
                                           {"t", AssetType::BINARY, true},
                                           {"t", AssetType::IMAGE, false},
                                           {"m", AssetType::SOUND, true},
                                           {"m", AssetType::MUSIC, true},
                                           {"m", AssetType::TEXT, false},
                                           {"i", AssetType::SOUND, false},
                                           {"i", AssetType::TEMPLATE, false},
                                           {"unknown", std::nullopt, false},
                                           {"unknown", AssetType::BINARY, false}}) {
        EXPECT_EQ(lib->exists(c.id, c.kind), c.exists)
            << c.id << " as " << (c.kind ? platform::AssetTypes::name(*c.kind) : "null");
    }
    // list filters by the same rules, so the BINARY entry b is listed among the TEXT ids.
    EXPECT_EQ(lib->list(AssetType::SOUND), (std::vector<std::string>{"m"}));
    EXPECT_EQ(lib->list(AssetType::TEXT), (std::vector<std::string>{"b", "t"}));
    EXPECT_EQ(lib->list(AssetType::FONT), (std::vector<std::string>{"font/pixel.ttf"}));
    EXPECT_TRUE(lib->isLocal("anything", AssetType::IMAGE));
}

// Manifest entries for embedded ids are dropped without a warning: the id keeps its embedded kind
// and data, has no path, and the impostor file written under that name is not what getFont serves.
TEST_F(DefaultAssetLibraryTest, TheManifestCannotOverrideEmbeddedIds) {
    dir.write("font/pixel.ttf", std::string("an impostor"));
    auto lib = library("a" + record("font/pixel.ttf", "font/pixel.ttf", "IMAGE") +
                       record("graphics/debug/console_play.png", "x.png", "TEXT") + "h");
    EXPECT_TRUE(traces.lines().empty());
    EXPECT_TRUE(lib->exists("font/pixel.ttf", AssetType::FONT));
    EXPECT_FALSE(lib->exists("font/pixel.ttf", AssetType::IMAGE));
    EXPECT_EQ(lib->getPath("font/pixel.ttf"), std::nullopt);
    auto font = lib->getFont("font/pixel.ttf");
    EXPECT_EQ(font->fontName, "ProggyTinyTT");
    EXPECT_NE(font->data(), nullptr);
    EXPECT_EQ(lib->getBitmapData("graphics/debug/console_play.png")->get_width(), 20);
}

// Embedded assets are built afresh on every call: two bitmaps that are distinct objects with equal
// pixels, and two fonts, each registering its font class once more.
TEST_F(DefaultAssetLibraryTest, EmbeddedIdsBuildANewInstanceEachTime) {
    auto lib = library(std::nullopt);
    auto a = lib->getBitmapData("graphics/debug/console_step.png");
    auto b = lib->getBitmapData("graphics/debug/console_step.png");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(a->getPixel32(x, y), b->getPixel32(x, y));
    // getFont registers the font class again.
    auto registered = platform::Font::enumerateFonts().size();
    EXPECT_NE(lib->getFont("font/pixel.ttf"), lib->getFont("font/pixel.ttf"));
    EXPECT_EQ(platform::Font::enumerateFonts().size(), registered + 2);
}

// Asking an embedded id for a kind other than its own throws platform::Error with the text Invalid
// Cast, whichever getter is used.
TEST_F(DefaultAssetLibraryTest, AnEmbeddedClassOfTheWrongKindIsAnInvalidCast) {
    auto lib = library(std::nullopt);
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const platform::Error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { lib->getBytes("graphics/debug/console_play.png"); }), "Invalid Cast");
    EXPECT_EQ(message([&] { lib->getText("font/pixel.ttf"); }), "Invalid Cast");
    EXPECT_EQ(message([&] { lib->getSound("font/pixel.ttf"); }), "Invalid Cast");
    EXPECT_EQ(message([&] { lib->getMusic("graphics/debug/console_play.png"); }), "Invalid Cast");
    EXPECT_EQ(message([&] { lib->getBitmapData("font/pixel.ttf"); }), "Invalid Cast");
    EXPECT_EQ(message([&] { lib->getFont("graphics/debug/console_play.png"); }), "Invalid Cast");
}

// Ids unknown to both the manifest and the embedded set have no path; bytes, text and bitmaps come
// back empty, while a font and a sound come back as objects with an empty name or url.
TEST_F(DefaultAssetLibraryTest, UnknownIdsReachThePlatformLoadersWithoutAPath) {
    auto lib = library("ah");
    EXPECT_EQ(lib->getPath("nothing"), std::nullopt);
    EXPECT_EQ(lib->getBytes("nothing"), nullptr);
    EXPECT_EQ(lib->getText("nothing"), std::nullopt);
    EXPECT_EQ(lib->getBitmapData("nothing"), nullptr);
    EXPECT_EQ(lib->getFont("nothing")->fontName, "");
    EXPECT_EQ(lib->getSound("nothing")->get_url(), "");
}

// Only the two images are reported, in the order asked; the missing text file gives an empty
// result with no trace line, which the count of two pins down.
TEST_F(DefaultAssetLibraryTest, AListedFileThatIsMissingOrBrokenGivesTheEmptyResultAndAReport) {
    dir.write("graphics/broken.png", std::string("PNG? no."));
    auto lib =
        library("a" + record("gone.png", "graphics/gone.png", "IMAGE") +
                record("broken.png", "graphics/broken.png", "IMAGE") + record("gone.txt", "gone.txt", "TEXT") + "h");
    traces.clear();
    EXPECT_EQ(lib->getBitmapData("gone.png"), nullptr);
    EXPECT_EQ(lib->getBitmapData("broken.png"), nullptr);
    EXPECT_EQ(lib->getText("gone.txt"), std::nullopt);
    auto lines = traces.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Could not load image \"graphics/gone.png\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Could not load image \"graphics/broken.png\""), std::string::npos) << lines[1];
}

// An unknown kind stops the reading at that entry, counted from 1: the first entry is kept, the
// second and everything after it are not recorded.
TEST_F(DefaultAssetLibraryTest, ARefusedEntryKeepsEarlierEntriesAndRecordsNothingOfItself) {
    auto lib = library("a" + record("one", "1.png", "IMAGE") + record("two", "2.png", "PICTURE") +
                       record("three", "3.png", "IMAGE") + "h");
    // The kinds' list comes from their table (AssetTypesTest spells it out), so a new kind needs no
    // edit here.
    EXPECT_EQ(traces.lines(),
              std::vector<std::string>{brokenWarning("Unknown asset kind \"PICTURE\" in manifest entry 2 (expected " +
                                                     platform::AssetTypes::listNames() + ")")});
    EXPECT_TRUE(lib->exists("one", AssetType::IMAGE));
    EXPECT_FALSE(lib->exists("two", std::nullopt));
    EXPECT_EQ(lib->getPath("two"), std::nullopt);
    EXPECT_FALSE(lib->exists("three", std::nullopt));
    EXPECT_EQ(lib->getPath("three"), std::nullopt);
}

// Both refused forms trace one warning each and must neither overwrite nor remove the earlier
// valid entry with the same id.
TEST_F(DefaultAssetLibraryTest, ARefusedEntryLeavesAKnownIdAsItWas) {
    // The same id listed again, first with an unknown kind, then without a kind at all.
    for (const std::string& refused :
         {record("one", "other.png", "PICTURE"), "o" + y("id") + y("one") + y("path") + y("other.png") + "g"}) {
        auto lib = library("a" + record("one", "1.png", "IMAGE") + refused + "h");
        ASSERT_EQ(traces.lines().size(), 1u);
        traces.clear();
        EXPECT_TRUE(lib->exists("one", AssetType::IMAGE)) << refused;
        EXPECT_EQ(lib->getPath("one"), "1.png") << refused;
    }
}

TEST_F(DefaultAssetLibraryTest, BrokenTextWarnsOnceAndAddsNothing) {
    const std::string good = record("one", "1.png", "IMAGE");
    struct Case {
        std::string text, error;
    };
    // Positions count from 0 at the leading a, so the first character after good is at good.size()
    // + 1: the Z case and the case ending right after good both point there.
    for (const auto& c : std::vector<Case>{
             {"a" + good + "y99:short" + "h", "Invalid string length"},
             {"a" + good + "oy-5:abcdeg" + "h", "Invalid string length"},
             {"a" + good + "oR99g" + "h", "Invalid string reference"},
             {"a" + good + "o" + y("id"), "Invalid char  at position " + std::to_string(good.size() + 7)},
             {"a" + good + "o" + y("id") + y("x"), "Invalid object"},
             {"a" + good + "ong" + "h", "Invalid object key"},
             {"a" + good + "Z", "Invalid char Z at position " + std::to_string(good.size() + 1)},
             {"a" + good, "Invalid char  at position " + std::to_string(good.size() + 1)},
             {"a" + good + "y3:%zz" + "h", "Invalid escape \"%zz\" at position " + std::to_string(good.size() + 4)},
             {"a" + good + "u-3h", "Invalid null count -3"},
         }) {
        traces.clear();
        // A directory of its own per case, so each library reads only that case's manifest.
        harness::ScopedDirectory own;
        own.write("manifest", c.text);
        DefaultAssetLibrary lib;
        EXPECT_EQ(traces.lines(), std::vector<std::string>{brokenWarning(c.error)}) << c.text;
        // The reader fails before any entry is applied.
        EXPECT_FALSE(lib.exists("one", std::nullopt)) << c.text;
    }
}

// Entry 2 is not a full record, so reading stops there: entry 1 stays and entry 3, a valid record,
// is never reached. Fields are checked in the order id, path, type, and a null id counts as no
// text field.
TEST_F(DefaultAssetLibraryTest, ItemsThatAreNotCompleteRecordsEndTheReading) {
    const std::string good = record("one", "1.png", "IMAGE");
    struct Case {
        std::string items, error;
    };
    for (const auto& c : std::vector<Case>{
             {"n", "The manifest entry 2 is not a record"},
             {"u1000000000000", "The manifest entry 2 is not a record"},
             {y("text"), "The manifest entry 2 is not a record"},
             {"ah", "The manifest entry 2 is not a record"},
             {"o" + y("path") + y("p") + "g", "The manifest entry 2 has no text field \"id\""},
             {"o" + y("id") + "n" + y("path") + y("p") + y("type") + y("TEXT") + "g",
              "The manifest entry 2 has no text field \"id\""},
             {"o" + y("id") + y("two") + y("type") + y("TEXT") + "g",
              "The manifest entry 2 has no text field \"path\""},
             {"o" + y("id") + y("two") + y("path") + y("p") + "g", "The manifest entry 2 has no text field \"type\""},
         }) {
        traces.clear();
        harness::ScopedDirectory own;
        own.write("manifest", "a" + good + c.items + record("three", "3", "TEXT") + "h");
        DefaultAssetLibrary lib;
        EXPECT_EQ(traces.lines(), std::vector<std::string>{brokenWarning(c.error)}) << c.items;
        EXPECT_TRUE(lib.exists("one", AssetType::IMAGE)) << c.items;
        EXPECT_FALSE(lib.exists("two", std::nullopt)) << c.items;
        EXPECT_FALSE(lib.exists("three", std::nullopt)) << c.items;
    }
}

// The limit is exceeded by exactly one byte, and both the file and the bytes handed in are refused
// with their size in the warning.
TEST_F(DefaultAssetLibraryTest, AManifestOverTheSizeLimitIsRefusedWithTheWarning) {
    const std::size_t over = DefaultAssetLibrary::maxManifestBytes + 1;
    const std::string limit = std::to_string(DefaultAssetLibrary::maxManifestBytes);
    // A file: refused from its size (a sparse file, nothing of it is read).
    dir.write("manifest", "a" + record("one", "1.png", "IMAGE") + "h");
    // Grows the small valid manifest to one byte over the limit; the added tail reads back as
    // zeros, so the refusal has to come from the size, not from parsing.
    std::filesystem::resize_file(dir.path() / "manifest", over);
    DefaultAssetLibrary fromFile;
    EXPECT_EQ(traces.lines(),
              std::vector<std::string>{brokenWarning("The file \"manifest\" is " + std::to_string(over) +
                                                     " bytes long, over the limit of " + limit + " bytes")});
    // A refused file adds nothing, not even the valid record at its start.
    EXPECT_FALSE(fromFile.exists("one", std::nullopt));
    // Bytes already read (live reload's file grown since its size was taken).
    traces.clear();
    std::vector<std::uint8_t> text(over, 'n');
    text.front() = 'a';
    // Bytes handed in directly are checked against the same limit, and the size message comes
    // instead of any parse error.
    fromFile.loadManifestBytes(std::make_shared<platform::ByteArray>(std::move(text)));
    EXPECT_EQ(traces.lines(),
              std::vector<std::string>{brokenWarning("The manifest is " + std::to_string(over) +
                                                     " bytes long, over the limit of " + limit + " bytes")});
}

// A repeated id replaces the earlier entry as a whole: the path and the kind both come from the
// later record.
TEST_F(DefaultAssetLibraryTest, TheLaterOfTwoEntriesWithOneIdWins) {
    auto lib = library("a" + record("x", "first.png", "IMAGE") + record("x", "second.txt", "TEXT") + "h");
    EXPECT_EQ(lib->getPath("x"), "second.txt");
    EXPECT_TRUE(lib->exists("x", AssetType::TEXT));
    EXPECT_FALSE(lib->exists("x", AssetType::IMAGE));
}

TEST_F(DefaultAssetLibraryTest, TheRegistryServesTheLibraryRegisteredAtStart) {
    dir.write("graphics/bg.png", pngBytes());
    // Written out by hand rather than with record: one IMAGE entry for graphics/bg.png.
    dir.write("manifest", "aoy2:idy17:graphics%2Fbg.pngy4:pathR1y4:typey5:IMAGEgh");
    // The registry is emptied before and after, so a library registered by an earlier test is not
    // served here and this one is not left for the next.
    platform::Assets::resetStatics();
    platform::Assets::initialize<DefaultAssetLibrary>();
    EXPECT_NE(platform::Assets::getBitmapData("graphics/bg.png"), nullptr);
    EXPECT_NE(platform::Assets::getBitmapData("graphics/debug/console_logo.png", false), nullptr);
    EXPECT_NE(platform::Assets::getFont("font/pixel.ttf"), nullptr);
    traces.clear();
    // Through the registry an unknown image gives null and one trace line.
    EXPECT_EQ(platform::Assets::getBitmapData("graphics/none.png"), nullptr);
    EXPECT_EQ(traces.lines().size(), 1u);
    platform::Assets::resetStatics();
}

// The error over an image that could not be had carries why: the decoder's reason, the missing
// file, or the manifest that could not be read; only an id the library knows nothing of is unknown.
TEST_F(DefaultAssetLibraryTest, AnImageThatCannotBeHadIsNamedWithItsCause) {
    // The cases share one id and differ in what is on disk; each expected message is only the
    // start of the error text.
    const std::string listed = "a" + record("pic.png", "pic.png", "IMAGE") + "h";
    struct Case {
        const char* name;
        std::optional<std::string> manifest, picture;
        std::string message;  // its beginning
    };
    const Case cases[] = {
        {"damaged picture", listed, "not a picture at all", "cannot load pic.png: "},
        {"missing picture", listed, std::nullopt, "cannot load pic.png: the file is missing or cannot be read"},
        {"no manifest", std::nullopt, std::nullopt,
         "cannot load pic.png: Could not load asset manifest (bytes was null)"},
        {"broken manifest", "a" + record("pic.png", "pic.png", "PICTURE") + "h", std::nullopt,
         "cannot load pic.png: Could not load asset manifest (Unknown asset kind \"PICTURE\""},
        {"unlisted id", "a" + record("other.png", "pic.png", "IMAGE") + "h", pngBytes(),
         "Unknown image asset \"pic.png\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so a case sees nothing left by the one before it.
        std::filesystem::remove(dir.path() / "manifest");
        std::filesystem::remove(dir.path() / "pic.png");
        if (c.manifest) dir.write("manifest", *c.manifest);
        if (c.picture) dir.write("pic.png", *c.picture);
        platform::Assets::resetStatics();
        platform::Assets::initialize<DefaultAssetLibrary>();
        std::string message;
        try {
            com::quorvel::ImageType::requireBitmap("pic.png");
        } catch (const platform::Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // An expected start ending in a space is followed by the decoder's reason, which must not
        // be empty.
        if (c.message.back() == ' ') {
            EXPECT_GT(message.size(), c.message.size()) << "the decoder's reason follows";
        }
    }
    platform::Assets::resetStatics();
}

}  // namespace
