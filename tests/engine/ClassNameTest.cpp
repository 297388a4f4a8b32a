#include <gtest/gtest.h>

#include <set>

#include "engine/ClassName.hpp"
#include "engine/Engine.hpp"

using com::quorvel::ClassRegistry;

TEST(ClassName, EveryDeclaredNameIsUnique) {
    const auto& names = ClassRegistry::names();
    ASSERT_FALSE(names.empty());
    std::set<std::string> seen;
    for (const auto& name : names) EXPECT_TRUE(seen.insert(name).second) << "declared twice: " << name;
    EXPECT_TRUE(seen.count("com.quorvel.Engine"));
}
