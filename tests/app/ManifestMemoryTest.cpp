// What reading a manifest costs in memory, for texts built to be cheap to write and dear to keep.
// Each text is read by a fresh helper process (ManifestPeak.cpp) that reports how far reading it
// raised its peak resident memory (getrusage's high-water mark) over its idle footprint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/media/Font.hpp"
#include "tests/harness/TestSupport.hpp"

namespace {

// The most a manifest may cost beyond the idle program, per byte of its text.
constexpr double maxBytesPerByte = 16;
// Large enough that the allocator's fixed costs vanish against it.
constexpr std::size_t textSize = 5'000'000;

// Repeats piece between head and tail up to about textSize bytes.
std::string repeated(const std::string& head, const std::string& piece, const std::string& tail) {
    std::string text = head;
    text.reserve(textSize + piece.size() + tail.size());
    while (text.size() + tail.size() < textSize) text += piece;
    return text + tail;
}

// Real entries, each with an id of its own: what the library keeps counts too.
std::string distinctEntries() {
    std::string text = "aoy2:idy10:g/00000000y4:pathR1y4:typey5:IMAGEg";
    char entry[64];
    for (int k = 1; text.size() < textSize; ++k) {
        std::snprintf(entry, sizeof entry, "oR0y10:g/%08dR2R%dR3R4g", k, 4 + k);
        text += entry;
    }
    return text + "h";
}

// Reads the manifest in dir with the helper program, from an empty directory; the growth of its
// peak resident memory in bytes, or -1 when the helper failed.
long long peakGrowth(const std::filesystem::path& dir) {
    harness::ScopedDirectory empty;
    std::string command = std::string(TESSALINES_MANIFEST_PEAK) + " '" + (dir / "manifest").string() + "'";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    long long growth = -1;
    if (std::fscanf(out, "%lld", &growth) != 1) growth = -1;
    return pclose(out) == 0 ? growth : -1;
}

TEST(ManifestMemory, EveryTextCostsAtMostSixteenBytesPerByte) {
    if (harness::SANITIZED) GTEST_SKIP() << "the address sanitizer's own allocations would be measured";
    struct Case {
        const char* name;
        std::function<std::string()> make;
    };
    const std::vector<Case> cases = {
        {"a list of nulls", [] { return repeated("a", "n", "h"); }},
        {"a record of repeated references", [] { return repeated("aoy1:ay1:b", "R0R1", "gh"); }},
        {"a list of references", [] { return repeated("ay0:", "R0", "h"); }},
        {"a list of empty lists", [] { return repeated("a", "ah", "h"); }},
        {"a list of empty records", [] { return repeated("a", "og", "h"); }},
        {"a list of empty texts", [] { return repeated("a", "y0:", "h"); }},
        {"runs of nulls between items", [] { return repeated("ay0:", "u9R0", "h"); }},
        {"records nested in lists", [] { return repeated("a", "aogh", "h"); }},
        {"entries with distinct ids", distinctEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::ScopedDirectory dir;
        std::string text = c.make();
        dir.write("manifest", text);
        std::size_t size = text.size();
        text = std::string();
        long long growth = peakGrowth(dir.path());
        ASSERT_GE(growth, 0) << "the reading child failed";
        double perByte = static_cast<double>(growth) / static_cast<double>(size);
        EXPECT_LE(perByte, maxBytesPerByte) << growth << " bytes for " << size << " bytes of text";
        std::printf("%s: %.2f bytes of memory per byte of text\n", c.name, perByte);
    }
}

}  // namespace
