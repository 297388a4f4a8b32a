// The mask base: parent bookkeeping with the sentinel, the class-name double dispatch, the plain
// box test and the projection on an axis.
#include <gtest/gtest.h>

#include "engine/Entity.hpp"
#include "engine/Mask.hpp"

using namespace com::quorvel;

namespace {

class CountingMask : public Mask {
    QUORVEL_CLASS("test.mask.CountingMask")
public:
    int updates = 0, boxTests = 0;
    void update() override { ++updates; }
    bool collideMask(Mask& other) override {
        ++boxTests;
        return Mask::collideMask(other);
    }
};

bool yes(Mask&, Mask&) { return true; }
bool no(Mask&, Mask&) { return false; }

// Knows one other class and answers a fixed result for it (a map of its own, not its class's).
class Knowing : public Mask {
    QUORVEL_CLASS("test.mask.Knowing")
public:
    Knowing(const char* other, bool answer) : _own{{other, answer ? &yes : &no}} { _check = &_own; }

private:
    CheckMap _own;
};

class Stranger : public Mask {
    QUORVEL_CLASS("test.mask.Stranger")
public:
    // Knows no class at all, not even plain masks.
    Stranger() { _check = &_none; }

private:
    static inline const CheckMap _none;
};

// Stands in for a mask list: records what its own collide() was asked.
class ListLike : public Mask {
    QUORVEL_CLASS("test.mask.ListLike")
public:
    std::vector<const Mask*> asked;
    bool collide(Mask& mask) override {
        asked.push_back(&mask);
        return true;
    }
};

TEST(MaskParent, AFreshMaskHasTheSentinelAsParent) {
    Mask m;
    EXPECT_EQ(m.get_parent(), nullptr);
    EXPECT_EQ(m._parent, Entity::EMPTY());
    EXPECT_EQ(m.list, nullptr);
    EXPECT_EQ(m.className(), std::string("com.quorvel.Mask"));
    // Its box is the sentinel's: empty, at (0, 0). A box around the origin meets it, others do not.
    Entity around(-50, -50), beside(1, 1);
    around.setHitbox(100, 100);
    beside.setHitbox(100, 100);
    EXPECT_TRUE(m.collideMask(*around.HITBOX));
    EXPECT_FALSE(m.collideMask(*beside.HITBOX));
}

TEST(MaskParent, AttachingUpdatesAndDetachingDoesNot) {
    CountingMask m;
    Entity e;
    m.set_parent(nullptr);
    EXPECT_EQ(m.updates, 0);
    EXPECT_EQ(m.set_parent(&e), &e);
    EXPECT_EQ(m.updates, 1);
    m.set_parent(&e);  // the same parent again still updates
    EXPECT_EQ(m.updates, 2);
    EXPECT_EQ(m.get_parent(), &e);
    m.set_parent(nullptr);
    EXPECT_EQ(m.get_parent(), nullptr);
    EXPECT_EQ(m.updates, 2);
}

TEST(MaskParent, TheSentinelsOwnHitboxHasTheSentinelAsParent) {
    Entity* sentinel = Entity::EMPTY();
    ASSERT_NE(sentinel, nullptr);
    EXPECT_EQ(sentinel->HITBOX->_parent, sentinel);
    EXPECT_EQ(sentinel->HITBOX->get_parent(), nullptr);
    EXPECT_EQ(sentinel->get_scene(), nullptr);
    EXPECT_EQ(Entity::EMPTY(), sentinel);
}

TEST(MaskDispatch, PlainMasksCompareTheirParentsBoxesStrictly) {
    Entity a(0, 0), b(10, 0);
    a.setHitbox(10, 10);
    b.setHitbox(10, 10);
    EXPECT_FALSE(a.HITBOX->collide(*b.HITBOX));
    b.x = 9;
    EXPECT_TRUE(a.HITBOX->collide(*b.HITBOX));
    b.x = 0;
    b.y = 10;  // sharing an edge
    EXPECT_FALSE(a.HITBOX->collide(*b.HITBOX));
    b.y = -9.5;
    b.originX = -9;  // b's box starts at 9
    EXPECT_TRUE(a.HITBOX->collide(*b.HITBOX));
}

TEST(MaskDispatch, TheBaseEntryReachesAnOverriddenBoxTest) {
    Entity a, b;
    auto first = std::make_shared<CountingMask>(), second = std::make_shared<CountingMask>();
    a.set_mask(first);
    b.set_mask(second);
    first->collide(*second);
    // The other mask's class is unknown to the first: its own class is looked up in the other's map,
    // which has no entry for it either; plain masks' entries only answer plain masks.
    EXPECT_EQ(first->boxTests + second->boxTests, 0);
    first->collide(*b.HITBOX);
    EXPECT_EQ(first->boxTests, 1);  // the first mask's own entry for plain masks, bound virtually
    b.HITBOX->collide(*first);
    EXPECT_EQ(first->boxTests, 2);  // the plain mask has no entry for it: the other side's is used
}

TEST(MaskDispatch, TheFirstMasksOwnEntryWins) {
    struct Case {
        const char* what;
        std::function<bool()> run;
        bool expected;
    };
    Knowing knowsStrangerYes("test.mask.Stranger", true), knowsKnowingNo("test.mask.Knowing", false);
    Stranger stranger;
    Mask plain;
    const std::vector<Case> cases{
        {"its own entry for the other's class", [&] { return knowsStrangerYes.collide(stranger); }, true},
        {"the other's entry for its class", [&] { return stranger.collide(knowsStrangerYes); }, true},
        {"own entry wins over the other's", [&] { return knowsStrangerYes.collide(knowsKnowingNo); }, false},
        {"neither knows the other", [&] { return stranger.collide(plain) || plain.collide(stranger); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(MaskDispatch, AMaskListIsAskedThroughItsOwnCollide) {
    Mask plain;
    ListLike list;
    const Mask::CheckEntry* entry = plain._check->find("com.quorvel.masks.Masklist");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->test(plain, list));
    ASSERT_EQ(list.asked.size(), 1u);
    EXPECT_EQ(list.asked[0], &plain);
    EXPECT_TRUE(plain.collideMasklist(list));
}

TEST(MaskDispatch, AnEmptyEntryCountsAsNoHit) {
    Mask a, b;
    Entity e;
    e.setHitbox(10, 10);
    a.set_parent(&e);
    b.set_parent(&e);
    ASSERT_TRUE(a.collide(b));
    const Mask::CheckMap empty{{Mask::CLASS_NAME, nullptr}};
    a._check = &empty;
    EXPECT_FALSE(a.collide(b));
}

TEST(MaskDispatch, MasksOfOneClassShareOneMap) {
    Mask a, b;
    EXPECT_EQ(a._check, b._check);
    EXPECT_EQ(a._check, &Mask::checks());
    std::vector<std::string_view> keys;
    for (const Mask::CheckEntry& e : *a._check) keys.push_back(e.name);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"com.quorvel.Mask", "com.quorvel.masks.Masklist"}));
    // A derived map keeps the base's order and replaces an equal key in place.
    const Mask::CheckMap derived(Mask::checks(), {{"x.Other", &yes}, {"com.quorvel.Mask", &no}});
    keys.clear();
    for (const Mask::CheckEntry& e : derived) keys.push_back(e.name);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"com.quorvel.Mask", "com.quorvel.masks.Masklist", "x.Other"}));
    EXPECT_EQ(derived.find("com.quorvel.Mask")->test, &no);
    EXPECT_EQ(derived.find("x.Missing"), nullptr);
}

TEST(MaskProject, TheParentsBoxAlongAnAxis) {
    struct Case {
        Float ax, ay, min, max;
    };
    Entity e(1000, 1000);  // the position is not added
    e.setHitbox(20, 10, 5, 2);
    for (const Case& c : {Case{1, 0, -5, 15}, Case{0, 0, 0, 0}, Case{0, 1, -2, 8}, Case{-1, 0, -15, 5},
                          Case{1, 1, -7, 23}, Case{2, 0, -10, 30}}) {
        math::Projection p;
        e.HITBOX->project({c.ax, c.ay}, p);
        EXPECT_EQ(p.min, c.min) << c.ax << "," << c.ay;
        EXPECT_EQ(p.max, c.max) << c.ax << "," << c.ay;
    }
}

}  // namespace
