// The golden pictures' update: run over every case and every back end, which may differ within the
// tolerance, it must write only the references that the comparison would reject, so that a commit
// after it holds the pictures a change drew differently and nothing else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/harness/Golden.hpp"
#include "tests/harness/TestSupport.hpp"

namespace {

constexpr long long GOLDEN_OLD_TIME_MS = 1'000'000;

harness::Picture goldenSample() {
    // Opaque, as the conformance suite's pictures are (a window shows no alpha).
    return {3, 2, {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF80FF00, 0xFFFF0000, 0xFF0000FF}};
}

class GoldenUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness::writePng(goldenSample(), (folder.path() / "case.png").string()));
        // An old time stamp, so that a rewrite shows even within the file system's time resolution.
        folder.touch("case.png", GOLDEN_OLD_TIME_MS);
        stamp = std::filesystem::last_write_time(folder.path() / "case.png");
    }

    ::testing::AssertionResult update(const harness::Picture& picture) {
        setenv("TESSALINES_UPDATE_GOLDEN", "1", 1);
        auto result = harness::matchesGoldenIn(folder.path().string(), picture, "case");
        unsetenv("TESSALINES_UPDATE_GOLDEN");
        return result;
    }
    bool rewritten() const { return std::filesystem::last_write_time(folder.path() / "case.png") != stamp; }

    harness::ScopedDirectory folder;
    std::filesystem::file_time_type stamp;
};

struct GoldenCase {
    const char* what;
    harness::Picture picture;
};

TEST_F(GoldenUpdate, LeavesAReferenceThatMatchesUntouched) {
    // Another back end's picture of the same case: one channel off by the tolerance (2).
    harness::Picture withinTolerance = goldenSample();
    withinTolerance.pixels[0] = 0xFF102032;
    for (const GoldenCase& c :
         {GoldenCase{"the same pixels", goldenSample()}, GoldenCase{"pixels within the tolerance", withinTolerance}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(update(c.picture));
        EXPECT_FALSE(rewritten());
    }
}

TEST_F(GoldenUpdate, RewritesAReferenceThatNoLongerMatches) {
    harness::Picture onePixel = goldenSample();
    onePixel.pixels[1] = 0xFFFFFFFC;
    const harness::Picture otherSize{2, 3, goldenSample().pixels};
    for (const GoldenCase& c :
         {GoldenCase{"one channel of one pixel beyond the tolerance", onePixel}, GoldenCase{"the size", otherSize}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness::writePng(goldenSample(), (folder.path() / "case.png").string()));
        folder.touch("case.png", GOLDEN_OLD_TIME_MS);
        ASSERT_TRUE(update(c.picture));
        EXPECT_TRUE(rewritten());
        // The reference now holds the new picture exactly, and no longer the old one.
        EXPECT_TRUE(harness::matchesGoldenIn(folder.path().string(), c.picture, "case", "", 0));
        EXPECT_FALSE(harness::matchesGoldenIn(folder.path().string(), goldenSample(), "case", "", 0));
    }
}

TEST_F(GoldenUpdate, WritesAMissingOrUnreadableReference) {
    std::filesystem::remove(folder.path() / "case.png");
    ASSERT_TRUE(update(goldenSample()));
    EXPECT_TRUE(harness::matchesGoldenIn(folder.path().string(), goldenSample(), "case", "", 0));

    folder.write("case.png", std::string("not a picture"));
    ASSERT_TRUE(update(goldenSample()));
    EXPECT_TRUE(harness::matchesGoldenIn(folder.path().string(), goldenSample(), "case", "", 0));
}

}  // namespace
