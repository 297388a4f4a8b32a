#pragma once
// Pictures compared with reference PNGs under tests/platform/golden/. Each channel may differ by
// `tolerance`; up to `outliers` pixels may differ by more (rasterisers disagree on a few edge
// pixels). On a mismatch the test fails with the path of a diff picture written under the build
// tree: the expected image, the actual one and the difference side by side, differences in red.
// TESSALINES_UPDATE_GOLDEN=1 in the environment writes the picture as the reference instead of
// comparing, unless the reference already matches it (the comparison would pass): that file is left
// as it is, so an update rewrites only the pictures that a change drew differently.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace harness {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row after row
};

// variant names the diff picture apart (the back end that drew it) and may be empty.
::testing::AssertionResult matchesGolden(const Picture& actual, const std::string& name,
                                         const std::string& variant = "", int tolerance = 2, int outliers = 0);
// The same with the references in folder, where a mismatch writes its diff picture too (the tests
// of the comparison itself, whose mismatches are meant).
::testing::AssertionResult matchesGoldenIn(const std::string& folder, const Picture& actual, const std::string& name,
                                           const std::string& variant = "", int tolerance = 2, int outliers = 0);

// Writes picture as a PNG; false when the file cannot be written.
bool writePng(const Picture& picture, const std::string& path);

// Writes a picture kept for the person who looks into a failure at path, making its folder: the one
// way every failure picture is written (the diff pictures, keepForALook). Each is remembered for
// takeKeptFailurePictures, so that the test entry can tell a test that did not fail yet left one.
bool keepFailurePicture(const Picture& picture, const std::filesystem::path& path);
// The paths of the failure pictures written since the last call (from any thread), in their order.
std::vector<std::filesystem::path> takeKeptFailurePictures();

// Writes a picture that a failed test shows to the person who runs it, beside the diff pictures
// under the build tree, as name.png: the message to add to the failure, with its path.
std::string keepForALook(const Picture& picture, const std::string& name);

}  // namespace harness
