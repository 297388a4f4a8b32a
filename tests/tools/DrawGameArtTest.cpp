// The game's picture generator, run as the build runs it: a fresh run draws exactly the committed
// pictures and contact sheet; a file it cannot write stops it with a message and leaves no
// half-written picture; the committed text font has every character the game writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/ByteArray.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tools/art/Drawing.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = TESSALINES_SOURCE_DIR;
const fs::path committedFont = sourceDir / "assets" / "font" / "Serif-Regular.ttf";

struct Outcome {
    int status;
    std::string errors;
};

// Runs the generator on <dir> (writing the contact sheet to <dir>/art.png).
Outcome drawGameArt(const fs::path& dir) {
    const fs::path errors = fs::temp_directory_path() / ("draw_game_art-" + std::to_string(::getpid()) + ".err");
    std::string command = std::string("'") + DRAW_GAME_ART + "' '" + dir.string() + "' '" + (dir / "art.png").string() +
                          "' 2>'" + errors.string() + "'";
    int status = std::system(command.c_str());
    std::ifstream in(errors);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).generic_string());
    return files;
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    auto x = platform::ByteArray::readFile(a.string()), y = platform::ByteArray::readFile(b.string());
    return x && y && x->get_length() == y->get_length() &&
           std::equal(x->data(), x->data() + x->get_length(), y->data());
}

// Index of the first pixel that differs, or -1 when both pictures are the same.
long firstDifference(const platform::BitmapData& a, const platform::BitmapData& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return static_cast<long>(y) * a.get_width() + x;
    return -1;
}

TEST(DrawGameArtTest, AFreshRunDrawsTheCommittedPictures) {
    harness::ScopedDirectory dir;
    fs::create_directories(dir.path() / "font");
    fs::copy_file(committedFont, dir.path() / "font" / "Serif-Regular.ttf");
    Outcome run = drawGameArt(dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;

    const fs::path committed = sourceDir / "assets" / "graphics";
    const std::set<std::string> drawn = filesUnder(dir.path() / "graphics");
    EXPECT_EQ(drawn, filesUnder(committed)) << "assets/graphics/ holds other files than the generator draws";
    std::vector<std::pair<fs::path, fs::path>> pairs;
    for (const std::string& file : drawn) pairs.emplace_back(dir.path() / "graphics" / file, committed / file);
    pairs.emplace_back(dir.path() / "art.png", sourceDir / "docs" / "art.png");
    for (const auto& [fresh, kept] : pairs) {
        SCOPED_TRACE(kept.string());
        // The same bytes are the same picture; only files whose encodings differ (another zlib, say)
        // need decoding to tell.
        if (sameBytes(fresh, kept)) continue;
        auto a = platform::BitmapData::load(fresh.string());
        auto b = platform::BitmapData::load(kept.string());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(firstDifference(*a, *b), -1)
            << "the committed picture is not what the generator draws: cmake --build build --target game_art";
    }
}

bool anyPartFile(const fs::path& dir) {
    for (const auto& file : filesUnder(dir))
        if (file.find(".part-") != std::string::npos) return true;
    return false;
}

TEST(DrawGameArtTest, AFileThatCannotBeWrittenStopsTheRunAndNamesIt) {
    // A directory where the title picture should go: the rename into place fails.
    harness::ScopedDirectory dir;
    fs::create_directories(dir.path() / "font");
    fs::copy_file(committedFont, dir.path() / "font" / "Serif-Regular.ttf");
    dir.write("graphics/titre.jpg/keep", "not a picture");
    Outcome run = drawGameArt(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("draw_game_art: cannot write "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("graphics/titre.jpg"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_directory(dir.path() / "graphics" / "titre.jpg"));
    EXPECT_FALSE(anyPartFile(dir.path())) << "a temporary file was left behind";
    EXPECT_FALSE(fs::exists(dir.path() / "art.png")) << "the run went on after the failure";
}

TEST(DrawGameArtTest, AFolderThatCannotBeMadeStopsTheRun) {
    // graphics is a plain file, so no picture can be written under it.
    harness::ScopedDirectory dir;
    fs::create_directories(dir.path() / "font");
    fs::copy_file(committedFont, dir.path() / "font" / "Serif-Regular.ttf");
    dir.write("graphics", "a file in the way");
    Outcome run = drawGameArt(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot write"), std::string::npos) << run.errors;
    EXPECT_FALSE(anyPartFile(dir.path()));
}

TEST(DrawGameArtTest, AMissingFontStopsTheRunBeforeAnyPicture) {
    harness::ScopedDirectory dir;
    Outcome run = drawGameArt(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot read the font"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(dir.path() / "graphics"));
}

TEST(DrawGameArtTest, TheTextFontHasEveryCharacterTheGameWrites) {
    art::Font font(committedFont);
    // Every French letter with its accents, the ligatures, the typographic apostrophe and the
    // quotation marks, and the lines of the game's texts that use the rarer ones.
    for (const char* text : {
             "àâäçéèêëîïôöùûüÿæœÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸÆŒ",
             "’ « » … — –",
             "Non sans un peu d’appréhension",
             "À quoi bon jouer le citoyen",
             "L’œuf rance a peur!",
             "Maintien des trente saint-cœurs !",
             "Nous allons théoriser les taoïstes !",
             "Achetons pattes, riz ou tic(-tac).",
             "#Corvanta",
             "Espace pour commencer",
         })
        EXPECT_TRUE(font.covers(text)) << text;
    // A script the font lacks shows that the check can fail.
    EXPECT_FALSE(font.covers("选举"));
}

}  // namespace
