// Every folder of the platform (a module, or a back end's folder under render/) says what it holds
// in a README.md of one line, which the map in docs/ARCHITECTURE.md and the README's layout point
// to. Nothing else would notice a new folder without one: a back end's folder, say
// (docs/ARCHITECTURE.md, "A back end", step 1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(PlatformModules, EveryFolderSaysInAOneLineReadmeWhatItHolds) {
    const std::filesystem::path source(TESSALINES_SOURCE_DIR);
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / "platform"))
        if (entry.is_directory()) folders.push_back(entry.path());
    ASSERT_FALSE(folders.empty()) << "no folder under " << (source / "platform");
    for (const auto& folder : folders) {
        const std::string name = std::filesystem::relative(folder, source).string() + "/";
        std::ifstream readme(folder / "README.md");
        if (!readme) {
            ADD_FAILURE() << name << " has no README.md: write one line there saying what the folder holds";
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
        const bool oneLine = text.find('\n') == text.size() - 1 && text.find_first_not_of(" \t\n") != std::string::npos;
        EXPECT_TRUE(oneLine) << name << "README.md is not one line saying what the folder holds: \"" << text << "\"";
    }
}

}  // namespace
