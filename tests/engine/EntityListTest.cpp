// The scene's intrusive entity lists: O(1) linking through the entity's own links, and walks that
// stay safe and finite while their callbacks change the list.
#include <gtest/gtest.h>

#include "engine/Entity.hpp"
#include "engine/EntityList.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;

namespace {

using Kind = EntityList::Kind;

// Each entity's x is its index, so a visit order reads back as x values and a callback can recover
// the index from x.
std::vector<std::shared_ptr<Entity>> make(int n) {
    std::vector<std::shared_ptr<Entity>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_shared<Entity>(i, 0));
    return v;
}

std::vector<Float> xs(const EntityList& list) {
    std::vector<Float> out;
    for (const auto& e : list) out.push_back(e->x);
    return out;
}

TEST(EntityList, LinksAtBothEndsAndUnlinksAnywhere) {
    auto e = make(4);
    // unshift links at the head and push at the tail; remove answers false for an entity not in
    // the list.
    EntityList list(Kind::Type);
    list.push(e[1]);
    list.push(e[2]);
    list.unshift(e[0]);
    list.push(e[3]);
    EXPECT_EQ(xs(list), (std::vector<Float>{0, 1, 2, 3}));
    EXPECT_EQ(list.length(), 4);
    EXPECT_EQ(list.first(), e[0]);
    EXPECT_EQ(list.last(), e[3]);
    EXPECT_TRUE(list.remove(*e[2]));
    EXPECT_FALSE(list.remove(*e[2]));
    EXPECT_TRUE(list.remove(*e[0]));
    EXPECT_TRUE(list.remove(*e[3]));
    EXPECT_EQ(xs(list), (std::vector<Float>{1}));
    EXPECT_EQ(list.first(), list.last());
    EXPECT_TRUE(list.remove(*e[1]));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
}

TEST(EntityList, AnEntityIsInOneListOfAKindAndInListsOfOtherKinds) {
    auto e = make(1);
    // The entity has its own links for each kind, so it sits in a Render and a Type list at once,
    // and it joins b only after leaving a.
    EntityList a(Kind::Render), b(Kind::Render), t(Kind::Type);
    a.push(e[0]);
    t.push(e[0]);
    EXPECT_TRUE(a.contains(*e[0]));
    EXPECT_FALSE(b.contains(*e[0]));
    EXPECT_FALSE(b.remove(*e[0]));
    EXPECT_TRUE(a.remove(*e[0]));
    b.push(e[0]);
    EXPECT_TRUE(b.contains(*e[0]));
    EXPECT_TRUE(t.contains(*e[0]));
}

TEST(EntityList, MovingOnePlace) {
    auto e = make(3);
    EntityList list(Kind::Render);
    for (auto& x : e) list.push(x);
    // Each call swaps the entity with the next one. At the tail it still answers true and nothing
    // moves, and for a non-member it answers false.
    EXPECT_TRUE(list.moveTowardTail(*e[0]));
    EXPECT_EQ(xs(list), (std::vector<Float>{1, 0, 2}));
    EXPECT_TRUE(list.moveTowardTail(*e[0]));
    EXPECT_TRUE(list.moveTowardTail(*e[0]));
    EXPECT_EQ(xs(list), (std::vector<Float>{1, 2, 0}));
    EXPECT_EQ(list.last(), e[0]);
    EXPECT_TRUE(list.moveTowardHead(*e[2]));
    EXPECT_EQ(xs(list), (std::vector<Float>{2, 1, 0}));
    EXPECT_EQ(list.first(), e[2]);
    auto stranger = make(1);
    EXPECT_FALSE(list.moveTowardHead(*stranger[0]));
}

TEST(EntityList, ListsKeepTheirMembersAlive) {
    EntityList list(Kind::Update);
    std::weak_ptr<Entity> watch;
    {
        auto e = std::make_shared<Entity>();
        watch = e;
        list.push(e);
    }
    // The list shares ownership, so the entity outlives its local pointer until clear releases it.
    EXPECT_FALSE(watch.expired());
    list.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(EntityList, WalksSurviveChangesMadeByTheirCallbacks) {
    struct Case {
        const char* what;
        // Called with the list, the entities and the visited entity's index.
        std::function<void(EntityList&, std::vector<std::shared_ptr<Entity>>&, int)> change;
        std::vector<Float> visited;
    };
    // Removing an entity not yet reached skips it. When the second removes itself and the next,
    // the walk ends after it. Moving each visited entity to the tail still visits each only once,
    // and clearing the list ends the walk at once.
    const std::vector<Case> cases{
        {"nothing changes", [](auto&, auto&, int) {}, {0, 1, 2, 3, 4}},
        {"each removes itself", [](EntityList& l, auto& e, int i) { l.remove(*e[i]); }, {0, 1, 2, 3, 4}},
        {"the first removes the next",
         [](EntityList& l, auto& e, int i) {
             if (i == 0) l.remove(*e[1]);
         },
         {0, 2, 3, 4}},
        {"the second removes itself and the next",
         [](EntityList& l, auto& e, int i) {
             if (i == 1) l.remove(*e[1]), l.remove(*e[2]);
         },
         {0, 1}},
        {"each moves itself to the tail",
         [](EntityList& l, auto& e, int i) {
             l.remove(*e[i]);
             l.push(e[i]);
         },
         {0, 1, 2, 3, 4}},
        {"the first clears the list and drops the entities",
         [](EntityList& l, auto& e, int i) {
             if (i == 0) l.clear(), e.clear();
         },
         {0}},
    };
    for (const Case& c : cases) {
        auto e = make(5);
        EntityList list(Kind::Render);
        for (auto& x : e) list.push(x);
        std::vector<Float> visited;
        list.walk([&](const std::shared_ptr<Entity>& at) {
            visited.push_back(at->x);
            // The index is recovered from x, which make set to it.
            c.change(list, e, static_cast<int>(at->x));
            return false;
        });
        EXPECT_EQ(visited, c.visited) << c.what;
    }
}

TEST(EntityList, AWalkStopsWhereTheCallbackSaysSo) {
    auto e = make(4);
    EntityList list(Kind::Update);
    for (auto& x : e) list.push(x);
    // walk returns the entity whose callback answered true, and nullptr when none did.
    EXPECT_EQ(list.walk([](const std::shared_ptr<Entity>& at) { return at->x == 2; }), e[2]);
    EXPECT_EQ(list.walk([](const std::shared_ptr<Entity>&) { return false; }), nullptr);
}

TEST(EntityList, ClearingALongListDoesNotRecurse) {
    EntityList list(Kind::Update);
    for (int i = 0; i < harness::kSmallStackElements; ++i) list.push(std::make_shared<Entity>());
    EXPECT_EQ(list.length(), harness::kSmallStackElements);
    // A clear that nested one call per entity would exhaust the small stack with this many
    // entities, so the assertion requires it to finish there.
    ASSERT_TRUE(harness::runOnSmallStack(harness::kSmallStack, [&] { list.clear(); }));
    EXPECT_TRUE(list.empty());
}

}  // namespace
