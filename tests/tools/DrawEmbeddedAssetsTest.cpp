// The engine's picture generator, run as the build runs it: a fresh run draws exactly the pictures
// committed under app/embedded/, and each of them is embedded.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/harness/TestSupport.hpp"
#include "tests/tools/GeneratedPictures.hpp"

namespace fs = std::filesystem;

namespace {

// The committed pictures that the fresh run's output is compared against, in the source tree the
// build names.
const fs::path embeddedDir = fs::path(TESSALINES_SOURCE_DIR) / "app" / "embedded";

// The pictures among the files.
std::set<std::string> pictures(const std::set<std::string>& files) {
    std::set<std::string> kept;
    // Only the extension counts: "a/b.png" is kept, "font/pixel.ttf" is dropped.
    for (const std::string& file : files)
        if (fs::path(file).extension() == ".png") kept.insert(file);
    return kept;
}

TEST(DrawEmbeddedAssetsTest, AFreshRunDrawsTheCommittedPicturesAndEachIsEmbedded) {
    harness::ScopedDirectory dir;
    // The run gets the committed font at the same relative place it has under app/embedded/.
    fs::create_directories(dir.path() / "font");
    fs::copy_file(embeddedDir / "font" / "pixel.ttf", dir.path() / "font" / "pixel.ttf");
    auto run = generatedpictures::run({DRAW_EMBEDDED_ASSETS, dir.path().string()});
    // A failed run stops the test here and shows what the generator wrote to standard error.
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::set<std::string> drawn = pictures(generatedpictures::filesUnder(dir.path()));
    // Compared both ways: a picture drawn but not committed, or committed but no longer drawn,
    // fails.
    EXPECT_EQ(drawn, pictures(generatedpictures::filesUnder(embeddedDir)))
        << "app/embedded/ holds other pictures than the generator draws";
    for (const std::string& file : drawn)
        generatedpictures::expectSamePicture(dir.path() / file, embeddedDir / file, "embedded_assets");

    // Each IMAGE entry of the list expands to its id and a comma, and each FONT entry to nothing,
    // so the set holds only the images' ids.
    const std::set<std::string> embeddedImages = {
#define TESSALINES_EMBEDDED_IMAGE(cppName, className, resource, id) id,
#define TESSALINES_EMBEDDED_FONT(cppName, className, resource, id)
#include "app/EmbeddedAssets.inc"
#undef TESSALINES_EMBEDDED_IMAGE
#undef TESSALINES_EMBEDDED_FONT
    };
    EXPECT_EQ(drawn, embeddedImages) << "the images of app/embedded/list.txt are not the pictures drawn";
}

}  // namespace
