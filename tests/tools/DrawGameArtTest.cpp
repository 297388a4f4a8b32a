// The game's picture generator, run as the build runs it: a fresh run draws exactly the committed
// pictures and contact sheet; a file it cannot write stops it with a message and leaves no
// half-written picture; the committed text font has every character the game writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/harness/TestSupport.hpp"
#include "tests/tools/GeneratedPictures.hpp"
#include "tools/art/Drawing.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = TESSALINES_SOURCE_DIR;
const fs::path committedFont = sourceDir / "assets" / "font" / "Serif-Regular.ttf";

using generatedpictures::filesUnder;
using generatedpictures::Outcome;

// Runs the generator on <dir> (writing the contact sheet to <dir>/art.png).
Outcome drawGameArt(const fs::path& dir) {
    return generatedpictures::run({DRAW_GAME_ART, dir.string(), (dir / "art.png").string()});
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
    for (const std::string& file : drawn)
        generatedpictures::expectSamePicture(dir.path() / "graphics" / file, committed / file, "game_art");
    generatedpictures::expectSamePicture(dir.path() / "art.png", sourceDir / "docs" / "art.png", "game_art");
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
