/*
 * Compares a Picture with a reference PNG and can rewrite the reference instead. matchesGolden and
 * matchesGoldenIn choose the reference and diff folders and pass to matchesReferenceIn. That
 * function either compares through compareWithFile, or, with TESSALINES_UPDATE_GOLDEN=1, compares
 * quietly first and rewrites only a reference that fails. Every failure picture goes through
 * keepFailurePicture, which records its path in the shared list kept under keptMutex before
 * writing it. takeKeptFailurePictures then hands that list out and empties it, from any thread.
 */
#include "tests/harness/Golden.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <utility>

#include "platform/core/ByteArray.hpp"
#include "platform/media/ImageDecoder.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace harness {

namespace {

::testing::AssertionResult compareWithFile(const Picture& actual, const std::string& path, const std::string& name,
                                           const std::string& variant, int tolerance, int outliers,
                                           const std::string& diffFolder);
::testing::AssertionResult matchesReferenceIn(const std::string& folder, const std::string& diffFolder,
                                              const Picture& actual, const std::string& name,
                                              const std::string& variant, int tolerance, int outliers);

// Guards kept, which tests on several threads may add to at once.
std::mutex keptMutex;
std::vector<std::filesystem::path> kept;

}  // namespace

bool writePng(const Picture& picture, const std::string& path) {
    // Pixels are 0xAARRGGBB words, while the PNG writer takes the bytes R, G, B, A for each pixel,
    // so each word is split: 0x80FF2010 becomes 0xFF, 0x20, 0x10, 0x80.
    std::vector<unsigned char> rgba(picture.pixels.size() * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        std::uint32_t p = picture.pixels[i];
        rgba[i * 4] = static_cast<unsigned char>(p >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(p >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(p);
        rgba[i * 4 + 3] = static_cast<unsigned char>(p >> 24);
    }
    std::error_code ignored;
    // A folder that cannot be made is not reported here: it shows as the PNG write failing, which
    // is what the result tells.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, rgba.data(), picture.width * 4) != 0;
}

bool keepFailurePicture(const Picture& picture, const std::filesystem::path& path) {
    {
        std::lock_guard lock(keptMutex);
        // The path is recorded before the write, so even a picture that could not be written is
        // handed out by takeKeptFailurePictures.
        kept.push_back(path);
    }
    return writePng(picture, path.string());
}

std::vector<std::filesystem::path> takeKeptFailurePictures() {
    std::lock_guard lock(keptMutex);
    // Taking the list and leaving it empty happen together under the lock, so a path recorded
    // meanwhile goes to the next call rather than being lost.
    return std::exchange(kept, {});
}

std::string keepForALook(const Picture& picture, const std::string& name) {
    const std::string path = std::string(TESSALINES_DIFF_DIR) + "/" + name + ".png";
    return keepFailurePicture(picture, path) ? "the picture: " + path : "the picture could not be written to " + path;
}

::testing::AssertionResult matchesGolden(const Picture& actual, const std::string& name, const std::string& variant,
                                         int tolerance, int outliers) {
    // The references and the diff pictures live in separate folders here, while matchesGoldenIn
    // uses one folder for both.
    return matchesReferenceIn(TESSALINES_GOLDEN_DIR, TESSALINES_DIFF_DIR, actual, name, variant, tolerance, outliers);
}

::testing::AssertionResult matchesGoldenIn(const std::string& folder, const Picture& actual, const std::string& name,
                                           const std::string& variant, int tolerance, int outliers) {
    return matchesReferenceIn(folder, folder, actual, name, variant, tolerance, outliers);
}

namespace {

// An empty diffFolder: a mismatch writes no diff picture.
::testing::AssertionResult matchesReferenceIn(const std::string& folder, const std::string& diffFolder,
                                              const Picture& actual, const std::string& name,
                                              const std::string& variant, int tolerance, int outliers) {
    const std::string path = folder + "/" + name + ".png";
    // Only the exact value "1" turns updating on; any other value compares as usual.
    const char* update = std::getenv("TESSALINES_UPDATE_GOLDEN");
    if (!update || std::string(update) != "1")
        return compareWithFile(actual, path, name, variant, tolerance, outliers, diffFolder);
    // Every back end updates the same reference in turn, and they may differ within the tolerance:
    // a reference that already passes stays as it is, so an update rewrites only the pictures that
    // a change drew differently, and the back end that drew first keeps them.
    if (compareWithFile(actual, path, name, variant, tolerance, outliers, ""))
        return ::testing::AssertionSuccess() << path << " unchanged";
    // A reference that fails the comparison is overwritten with the new picture, and a failed
    // write fails the assertion.
    if (!writePng(actual, path)) return ::testing::AssertionFailure() << "cannot write " << path;
    // This is a success even though the picture differed: in update mode the rewrite is the
    // outcome.
    return ::testing::AssertionSuccess() << "rewrote " << path;
}

::testing::AssertionResult compareWithFile(const Picture& actual, const std::string& path, const std::string& name,
                                           const std::string& variant, int tolerance, int outliers,
                                           const std::string& diffFolder) {
    auto bytes = platform::ByteArray::readFile(path);
    // A file that cannot be read is reported as missing.
    if (!bytes)
        return ::testing::AssertionFailure()
               << "no golden image " << path << " (run with TESSALINES_UPDATE_GOLDEN=1 to create it)";
    platform::DecodedImage expected;
    std::string error;
    if (!platform::ImageDecoder::decode(bytes->data(), bytes->get_length(), expected, error))
        return ::testing::AssertionFailure() << "golden image " << path << " does not decode: " << error;
    // Sizes are checked before the pixel loop, whose indices assume both pictures have the same
    // width and height.
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure()
               << "golden image " << path << " is " << expected.width << "x" << expected.height << ", the picture "
               << actual.width << "x" << actual.height;

    // Side by side: expected | actual | difference (red where beyond tolerance, grey scale of the
    // largest channel difference elsewhere).
    const int w = actual.width, h = actual.height;
    // The diff picture is three widths wide: a 100x50 picture gives a 300x50 diff.
    Picture diff{w * 3, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * 3 * h)};
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            // Alpha is forced opaque in both pictures, so only red, green and blue are compared,
            // and the panels show without transparency.
            std::uint32_t e = expected.pixels[i] | 0xFF000000u, a = actual.pixels[i] | 0xFF000000u;
            int d = 0;
            // d is the largest channel difference: expected 0xFF102030 against actual 0xFF102533
            // gives blue 3, green 5, red 0, so d is 5.
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((e >> shift) & 0xFF) - int((a >> shift) & 0xFF)));
            worst = std::max(worst, d);
            // The difference as a grey level: d of 5 gives 0xFF050505.
            std::uint32_t mark = 0xFF000000u | (static_cast<std::uint32_t>(d) * 0x010101u);
            // With tolerance 2, a d of 2 passes and a d of 3 counts as bad.
            if (d > tolerance) {
                if (bad++ == 0) firstX = x, firstY = y;
                mark = 0xFFFF0000u;
            }
            std::size_t row = static_cast<std::size_t>(y) * w * 3;
            diff.pixels[row + x] = e;
            diff.pixels[row + w + x] = a;
            diff.pixels[row + 2 * w + x] = mark;
        }
    }
    if (bad <= outliers) return ::testing::AssertionSuccess();
    // An empty diffFolder is how the update path compares without leaving a diff picture.
    if (diffFolder.empty()) return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ";
    // With name "circle" and variant "gl" this gives circle_gl.diff.png; with no variant,
    // circle.diff.png.
    std::string diffPath = diffFolder + "/" + name + (variant.empty() ? "" : "_" + variant) + ".diff.png";
    keepFailurePicture(diff, diffPath);
    std::ostringstream at;
    // The hex values are the pixels as stored, alpha included, not the opaque copies that were
    // compared.
    at << std::hex << expected.pixels[static_cast<std::size_t>(firstY) * w + firstX] << " expected, "
       << actual.pixels[static_cast<std::size_t>(firstY) * w + firstX] << " drawn";
    return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                         << " (largest difference " << worst << "; first at " << firstX << "," << firstY
                                         << ": " << at.str() << "); diff picture: " << diffPath;
}

}  // namespace

}  // namespace harness
