// The build's two copies of assets/, next to the game and next to the test programs
// (tessalines_copy_assets in CMakeLists.txt), as the build tree's ninja sees them: a copy is made
// again only when one of its step's inputs changed, so an asset missing there would stay stale in
// both after an edit, while every test still passed on the old copy. The build graph is read, never
// built: nothing in the source or build tree changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/Commands.hpp"

namespace {

#ifdef TESSALINES_NINJA
// One build step as `ninja -t query` shows it: its rule and the inputs that make it run again when
// they change (the explicit and implicit ones; an order-only input does not).
struct NinjaStep {
    std::string rule;  // empty: the path is no step's output (a source file)
    std::vector<std::string> inputs;
};

// The step that makes path, from the build tree's ninja; none when ninja cannot tell.
std::optional<NinjaStep> ninjaStepOf(const std::string& path, std::string& errors) {
    const harness::CommandEnd end =
        harness::runCommand({.words = {TESSALINES_NINJA, "-C", TESSALINES_BINARY_DIR, "-t", "query", path},
                             .captureOutput = true,
                             .captureErrors = true});
    if (!end.succeeded()) {
        errors += "ninja -t query " + path + ": " + end.errors;
        return std::nullopt;
    }
    NinjaStep step;
    std::istringstream lines(end.output);
    bool inInputs = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  input: ", 0) == 0) {
            step.rule = line.substr(9);
            inInputs = true;
        } else if (line.rfind("    ", 0) == 0) {
            if (!inInputs || line.rfind("    || ", 0) == 0) continue;
            step.inputs.push_back(line.substr(line.rfind("    | ", 0) == 0 ? 6 : 4));
        } else {
            inInputs = false;
        }
    }
    return step;
}
#endif

}  // namespace

TEST(RuntimeAssets, EachCopysStepHasEveryAssetFileAndFolderAmongItsInputs) {
#ifndef TESSALINES_NINJA
    GTEST_SKIP() << "the build tree is not ninja's, whose build graph this test reads";
#else
    // Every file and folder under assets/, the folder itself included: a file added or removed
    // changes its folder alone.
    const std::filesystem::path assets = std::filesystem::path(TESSALINES_SOURCE_DIR) / "assets";
    std::vector<std::string> expected = {assets.string()};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets))
        expected.push_back(entry.path().string());
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 2u) << assets << " holds no assets";
    for (const char* target : {"runtime_assets", "test_runtime_assets"}) {
        SCOPED_TRACE(target);
        // The target is a phony alias, through one or more phony steps, of the step that copies.
        std::vector<std::string> copying;
        std::set<std::string> seen;
        std::vector<std::string> next = {target};
        std::string errors;
        while (!next.empty()) {
            const std::string path = next.back();
            next.pop_back();
            if (!seen.insert(path).second) continue;
            const std::optional<NinjaStep> step = ninjaStepOf(path, errors);
            if (!step) continue;
            if (step->rule == "phony")
                next.insert(next.end(), step->inputs.begin(), step->inputs.end());
            else if (!step->rule.empty())
                copying.push_back(path);
        }
        ASSERT_EQ(errors, "");
        ASSERT_EQ(copying.size(), 1u) << "the steps behind " << target << ": " << testing::PrintToString(copying);
        const std::optional<NinjaStep> copy = ninjaStepOf(copying.front(), errors);
        ASSERT_TRUE(copy) << errors;
        const std::set<std::string> inputs(copy->inputs.begin(), copy->inputs.end());
        std::vector<std::string> missing;
        for (const std::string& path : expected)
            if (!inputs.count(path)) missing.push_back(path);
        EXPECT_EQ(missing, std::vector<std::string>{})
            << copying.front()
            << " is not made again when these change (its inputs: " << testing::PrintToString(copy->inputs) << ")";
    }
#endif
}
