// What reading a manifest costs in memory, for texts built to be cheap to write and dear to keep.
// Each text is read by a fresh helper process (ManifestPeak.cpp) that reports how far reading it
// raised its peak resident memory (getrusage's high-water mark) over its idle footprint.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/media/Font.hpp"
#include "tests/harness/ProgramProcess.hpp"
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

// Reads the manifest with the helper program, from an empty directory: the growth of its peak
// resident memory in bytes, or -1 when the helper failed (and the test then says how). Started
// without a shell, so that no path is read as shell words.
long long peakGrowth(const std::filesystem::path& helper, const std::filesystem::path& manifest) {
    harness::ScopedDirectory empty;
    harness::ProgramOptions options;
    options.executable = helper;
    options.arguments = {manifest.string()};
    options.output = harness::ProgramOptions::Output::Captured;
    harness::ProgramProcess reader(options);
    const auto status = reader.waitFor(harness::PATIENCE);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ADD_FAILURE() << "the reading child: "
                      << (status ? harness::ProgramProcess::describe(*status) : "still running")
                      << "; its standard error: " << reader.errorOutput();
        return -1;
    }
    long long growth = -1;
    std::istringstream(reader.output()) >> growth;
    return growth;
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
    // The helper and the manifests are reached through a folder whose name a shell would split,
    // unquote and expand, as a clone's path may be.
    harness::ScopedDirectory dir;
    const std::filesystem::path folder = dir.path() / "Projets d'été [2026] $HOME";
    std::filesystem::create_directories(folder);
    const std::filesystem::path helper = folder / "manifest peak";
    std::filesystem::create_symlink(TESSALINES_MANIFEST_PEAK, helper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.make();
        std::ofstream(folder / "manifest", std::ios::binary | std::ios::trunc) << text;
        std::size_t size = text.size();
        text = std::string();
        long long growth = peakGrowth(helper, folder / "manifest");
        ASSERT_GE(growth, 0) << "the reading child failed";
        double perByte = static_cast<double>(growth) / static_cast<double>(size);
        EXPECT_LE(perByte, maxBytesPerByte) << growth << " bytes for " << size << " bytes of text";
        std::printf("%s: %.2f bytes of memory per byte of text\n", c.name, perByte);
    }
}

}  // namespace
