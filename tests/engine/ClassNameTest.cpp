/*
 * Tests the class-name declarations. `QUORVEL_CLASS_ROOT` and `QUORVEL_CLASS` give a class a
 * dotted name listed in `ClassRegistry::names()`, and `declaresClassName<T>` reports whether T
 * carries such a declaration itself rather than inheriting one. The local hierarchy mixes named
 * and unnamed levels, and includes a subclass of an engine mask.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/ClassName.hpp"
#include "engine/Engine.hpp"
#include "engine/masks/Hitbox.hpp"

using com::quorvel::ClassRegistry;
using com::quorvel::declaresClassName;

// `insert(...).second` is false for a name already seen, so each duplicate fails with its name.
// The engine's own entry shows that the registry also holds the engine's classes.
TEST(ClassName, EveryDeclaredNameIsUnique) {
    const auto& names = ClassRegistry::names();
    ASSERT_FALSE(names.empty());
    std::set<std::string> seen;
    for (const auto& name : names) EXPECT_TRUE(seen.insert(name).second) << "declared twice: " << name;
    EXPECT_TRUE(seen.count("com.quorvel.Engine"));
}

namespace {

class NamedRoot {
    QUORVEL_CLASS_ROOT("test.classname.NamedRoot")
public:
    virtual ~NamedRoot() = default;
};
class NamedBelow : public NamedRoot {
    QUORVEL_CLASS("test.classname.NamedBelow")
};
// Answers its base's name, and would be taken for a NamedRoot wherever names are keys.
class UnnamedBelow : public NamedRoot {};
class NamedBelowAnUnnamed : public UnnamedBelow {
    QUORVEL_CLASS("test.classname.NamedBelowAnUnnamed")
};
// A mask of a kind of its own that the dispatch would key by "com.quorvel.masks.Hitbox".
class UnnamedBox : public com::quorvel::masks::Hitbox {};

}  // namespace

// A name inherited from a base does not count, so both unnamed subclasses must report false. A
// declaration below an unnamed level still counts.
TEST(ClassName, OnlyAClassWithADeclarationOfItsOwnDeclaresAName) {
    struct Case {
        const char* name;
        bool declares;
        bool expected;
    };
    const Case cases[] = {
        {"the first named class of a hierarchy", declaresClassName<NamedRoot>, true},
        {"a class below it with QUORVEL_CLASS", declaresClassName<NamedBelow>, true},
        {"a class below it without", declaresClassName<UnnamedBelow>, false},
        {"a class with QUORVEL_CLASS below one without", declaresClassName<NamedBelowAnUnnamed>, true},
        {"an engine mask", declaresClassName<com::quorvel::masks::Hitbox>, true},
        {"a mask below it without QUORVEL_CLASS", declaresClassName<UnnamedBox>, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.declares, c.expected) << c.name;
}
