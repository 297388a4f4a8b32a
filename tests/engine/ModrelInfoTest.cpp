/*
 * Checks ModrelInfo's static description of the engine and its access by name, where getField and
 * setField reach only the list and record fields and refuse scalars. setField writes those
 * statics, so TearDown resets them after each test. ModrelInfoBuilder is checked to hold no data.
 */
#include <gtest/gtest.h>

#include "engine/ModrelInfo.hpp"
#include "engine/ModrelInfoBuilder.hpp"
#include "engine/QVL.hpp"

using com::quorvel::utils::ModrelInfo;

namespace {

class ModrelInfoTest : public ::testing::Test {
protected:
    void TearDown() override { ModrelInfo::resetStatics(); }
};

TEST_F(ModrelInfoTest, DescribesTheEngineAtStart) {
    EXPECT_EQ(ModrelInfo::name, "Quorvel");
    EXPECT_EQ(ModrelInfo::license, "MIT");
    // The version follows QVL::VERSION rather than a literal of its own.
    EXPECT_EQ(ModrelInfo::version, com::quorvel::QVL::VERSION);
    EXPECT_EQ(ModrelInfo::releasenote, "See CHANGELOG.md");
    ASSERT_EQ(ModrelInfo::tags.size(), 4u);
    EXPECT_EQ(ModrelInfo::tags[0], "desktop");
    EXPECT_EQ(ModrelInfo::tags[1], "game");
    EXPECT_EQ(ModrelInfo::tags[3], "display");
    EXPECT_EQ(ModrelInfo::contributors.size(), 2u);
    EXPECT_EQ(ModrelInfo::install, (std::map<std::string, std::string>{{"platform-console", ""}}));
    EXPECT_EQ(ModrelInfo::dependencies,
              (std::map<std::string, std::string>{{"platform", ""}, {"platform-native", ""}}));
    EXPECT_FALSE(ModrelInfo::description.empty());
    EXPECT_FALSE(ModrelInfo::url.empty());
}

TEST_F(ModrelInfoTest, OnlyTheListsAndRecordsAreReachableByName) {
    for (const char* name : {"tags", "contributors", "install", "dependencies"})
        EXPECT_TRUE(ModrelInfo::getField(name).has_value()) << name;
    // Scalar fields, and unknown names, answer no value.
    for (const char* name : {"name", "license", "description", "releasenote", "version", "url", "nothing"})
        EXPECT_FALSE(ModrelInfo::getField(name).has_value()) << name;

    EXPECT_TRUE(ModrelInfo::setField("tags", std::vector<std::string>{"one"}));
    EXPECT_EQ(ModrelInfo::tags, std::vector<std::string>{"one"});
    EXPECT_TRUE(ModrelInfo::setField("install", std::map<std::string, std::string>{{"a", "b"}}));
    using Record = std::map<std::string, std::string>;
    EXPECT_EQ(std::get<Record>(*ModrelInfo::getField("install")).at("a"), "b");
    // A value of the wrong shape, or an unreachable name, changes nothing.
    EXPECT_FALSE(ModrelInfo::setField("tags", std::map<std::string, std::string>{}));
    EXPECT_FALSE(ModrelInfo::setField("name", std::vector<std::string>{"x"}));
    EXPECT_EQ(ModrelInfo::tags, std::vector<std::string>{"one"});
    EXPECT_EQ(ModrelInfo::name, "Quorvel");
}

// is_empty_v holds only for a class with no non-static data members.
TEST_F(ModrelInfoTest, TheBuilderHoldsNothing) { EXPECT_TRUE(std::is_empty_v<com::quorvel::utils::ModrelInfoBuilder>); }

}  // namespace
