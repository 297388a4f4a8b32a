/*
 * Runs a generator program through harness::runCommand, reducing its end to an exit code and its
 * captured standard error. It also lists the regular files a run left and compares fresh pictures
 * with committed ones. expectSamePicture first compares bytes, and only when they differ does it
 * decode both files with platform::BitmapData and look for the first differing pixel. So a
 * re-encoded picture with identical pixels still passes.
 */
#include "tests/tools/GeneratedPictures.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/core/ByteArray.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/Commands.hpp"

namespace fs = std::filesystem;

namespace generatedpictures {

namespace {

// False when either file cannot be read or the lengths differ; std::equal only runs on equal
// lengths.
bool sameBytes(const fs::path& a, const fs::path& b) {
    auto x = platform::ByteArray::readFile(a.string()), y = platform::ByteArray::readFile(b.string());
    return x && y && x->get_length() == y->get_length() &&
           std::equal(x->data(), x->data() + x->get_length(), y->data());
}

// Index of the first pixel that differs, or -1 when both pictures are the same.
long firstDifference(const platform::BitmapData& a, const platform::BitmapData& b) {
    // Pictures of different sizes differ from pixel 0. Otherwise the index is row-major: pixel (3,
    // 2) of a 10-wide picture gives 23.
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return static_cast<long>(y) * a.get_width() + x;
    return -1;
}

}  // namespace

Outcome run(const std::vector<std::string>& command) {
    const harness::CommandEnd end = harness::runCommand({.words = command, .captureErrors = true});
    // -1 when no status came back or the program did not exit normally, for instance when a signal
    // killed it.
    return {end.status && WIFEXITED(*end.status) ? WEXITSTATUS(*end.status) : -1, end.errors};
}

std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).generic_string());
    return files;
}

void expectSamePicture(const fs::path& fresh, const fs::path& committed, const std::string& target) {
    // Every failure below names the committed picture.
    SCOPED_TRACE(committed.string());
    if (sameBytes(fresh, committed)) return;
    const std::string redraw = ": cmake --build build --target " + target;
    auto a = platform::BitmapData::load(fresh.string());
    auto b = platform::BitmapData::load(committed.string());
    // A failed ASSERT returns from this function only. The rebuild hint is added where the
    // committed picture is at fault.
    ASSERT_TRUE(a) << "the generator's picture cannot be read";
    ASSERT_TRUE(b) << "the committed picture cannot be read" << redraw;
    EXPECT_EQ(firstDifference(*a, *b), -1) << "the committed picture is not what the generator draws" << redraw;
}

}  // namespace generatedpictures
