// The embedded assets' generator on lists of its own: what a line makes, and the lines it refuses
// with the place and the cause, so that a wrong edit of app/embedded/list.txt stops the build
// there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/harness/TestSupport.hpp"
#include "tests/tools/GeneratedPictures.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the generator on <dir>/list.txt, asking for its table, classes and depfile under <dir>/out,
// a folder no test makes beforehand.
generatedpictures::Outcome embed(const harness::ScopedDirectory& dir) {
    return generatedpictures::run(
        {EMBED_RESOURCES, (dir.path() / "list.txt").string(), (dir.path() / "out" / "table.cpp").string(),
         (dir.path() / "out" / "classes.inc").string(), (dir.path() / "out" / "table.d").string()});
}

TEST(EmbedResourcesTest, EachLineMakesTheNamesOfItsKind) {
    harness::ScopedDirectory dir;
    dir.write("pictures/a-b.png", "png");
    dir.write("font/x.ttf", "ttf");
    // A comment, a blank line, leading spaces, a double space and a tab: each of these is to be
    // accepted.
    dir.write("list.txt", "# a comment\n\n  IMAGE  pictures/a-b.png\nFONT\tfont/x.ttf\n");
    auto run = embed(dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream in(dir.path() / "out" / "classes.inc");
    std::string classes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The lines come in list order, each ending in a newline. '/', '-' and '.' become '_' in the
    // names, so "pictures/a-b.png" gives ASSET_pictures_a_b_png. The class name is that name after
    // "__ASSET__", the image resource is ":bitmap_" after the class name, and the font resource is
    // "FONT_" after it.
    EXPECT_NE(classes.find("\nTESSALINES_EMBEDDED_IMAGE(ASSET_pictures_a_b_png, \"__ASSET__pictures_a_b_png\", "
                           "\"__ASSET__:bitmap___ASSET__pictures_a_b_png\", \"pictures/a-b.png\")\n"
                           "TESSALINES_EMBEDDED_FONT(ASSET_font_x_ttf, \"__ASSET__font_x_ttf\", "
                           "\"FONT___ASSET__font_x_ttf\", \"font/x.ttf\")\n"),
              std::string::npos)
        << classes;
}

TEST(EmbedResourcesTest, ABadLineStopsItWithThePlaceAndTheCause) {
    // A list's text and a piece that the generator's message must hold.
    struct Case {
        const char* list;
        const char* error;
    } cases[] = {
        {"IMAGE a.png\nIMAGE\n", "list.txt:2: \"IMAGE\" is not a kind (FONT or IMAGE) and a file"},
        {"SOUND a.png\n", "list.txt:1: \"SOUND a.png\" is not a kind (FONT or IMAGE) and a file"},
        {"IMAGE a b.png\n", "list.txt:1: \"IMAGE a b.png\" is not a kind (FONT or IMAGE) and a file"},
        {"IMAGE a.png extra\n", "list.txt:1: \"IMAGE a.png extra\" is not a kind (FONT or IMAGE) and a file"},
        {"IMAGE a.png\nIMAGE a_png\n", "list.txt:2: \"a_png\" and \"a.png\" make the same class name"},
        {"IMAGE missing.png\n", "cannot read "},
        {"IMAGE a\"b.png\n", "list.txt:1: \"a\"b.png\" holds a character other than letters, digits and \"_-./\""},
        {"IMAGE a\\b.png\n", "list.txt:1: \"a\\b.png\" holds a character other than letters, digits and \"_-./\""},
        {"IMAGE /etc/hostname\n", "list.txt:1: \"/etc/hostname\" is not relative to the list's folder"},
        {"IMAGE sub/../../a.png\n", "list.txt:1: \"sub/../../a.png\" climbs out of the list's folder"},
    };
    // Lines count from 1 and a malformed line is quoted whole. "a_png" clashes with "a.png" once
    // '.' becomes '_', and a path naming no file fails on reading it.
    for (const Case& c : cases) {
        // Each case gets a fresh folder with both a.png and a_png, so only the listed lines decide
        // the outcome.
        harness::ScopedDirectory dir;
        dir.write("a.png", "png");
        dir.write("a_png", "png");
        dir.write("list.txt", c.list);
        auto run = embed(dir);
        EXPECT_EQ(run.status, 1) << c.list;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.list << run.errors;
        // A refused list writes nothing: the out folder must still not exist.
        EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.list << "something was written";
    }
}

}  // namespace
