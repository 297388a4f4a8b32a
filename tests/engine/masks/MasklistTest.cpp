// Mask lists: members' collisions, the bounding box pushed into the parent, and the removals.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Entity.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/masks/Polygon.hpp"
#include "platform/core/Error.hpp"

using namespace com::quorvel;
using masks::Hitbox;
using masks::Masklist;

namespace {

// Builds a Hitbox of the given size and offset as a shared pointer, ready to be a list member.
std::shared_ptr<Hitbox> box(Int w, Int h, Int x = 0, Int y = 0) { return std::make_shared<Hitbox>(w, h, x, y); }

// Reads the mask's own offset and size, which for a list is the bounding box of its members.
std::vector<Int> boxOf(const Hitbox& m) { return {m._x, m._y, m._width, m._height}; }
// Reads the entity's hit box in the same order, so the two can be compared directly.
std::vector<Int> hitBoxOf(const Entity& e) { return {e.originX, e.originY, e.width, e.height}; }

TEST(Masklist, TheBoundingBoxReachesTheParent) {
    Entity e;
    auto list = std::make_shared<Masklist>(Masklist::Masks{box(10, 10), box(5, 5, 20, -5)});
    e.set_mask(list);
    // The members cover x 0..10 and 20..25, and y 0..10 and −5..0. The union runs from (0, −5) to
    // (25, 10), which gives 25 × 15.
    EXPECT_EQ(boxOf(*list), (std::vector<Int>{0, -5, 25, 15}));
    // The entity's origin is the list's negated offset, so −5 becomes 5.
    EXPECT_EQ(hitBoxOf(e), (std::vector<Int>{0, 5, 25, 15}));
    // A member that changes brings the list's box along.
    std::static_pointer_cast<Hitbox>(list->getMask(1))->set_width(15);
    // Widening the second member to 15 moves the right edge to 20 + 15 = 35, and this reaches the
    // entity at once.
    EXPECT_EQ(e.width, 35);
    // A polygon member gives its own rounded box; a nested list gives its bounding box.
    auto nested = std::make_shared<Masklist>(Masklist::Masks{box(2, 2, -30, 0)});
    list->add(nested);
    list->add(masks::Polygon::createFromArray({0, 0, 4, 0, 4, 50}));
    // The nested list reaches left to −30 and the triangle down to 50, so the box is x −30..35 and
    // y −5..50, which is 65 × 55.
    EXPECT_EQ(boxOf(*list), (std::vector<Int>{-30, -5, 65, 55}));
    // The nested list takes the entity as its parent too, not just the top list.
    EXPECT_EQ(nested->get_parent(), &e);
}

// The members cover 0..10 and 30..40. The 5 × 5 probe at 15 covers 15..20, which falls in the gap,
// so it misses although it is inside the list's bounding box.
TEST(Masklist, MembersCollideNotTheGapBetweenThem) {
    Entity owner(0, 0), other(0, 0);
    auto list = std::make_shared<Masklist>(Masklist::Masks{box(10, 10), box(10, 10, 30, 0)});
    owner.set_mask(list);
    auto probe = box(5, 5);
    other.set_mask(probe);
    for (auto [x, hit] :
         {std::pair{0.0, true}, std::pair{15.0, false}, std::pair{32.0, true}, std::pair{50.0, false}}) {
        other.x = x;
        EXPECT_EQ(list->collide(*probe), hit) << x;
        EXPECT_EQ(probe->collide(*list), hit) << x;     // through the box's entry for lists
        EXPECT_EQ(owner.HITBOX->collide(*list), true);  // the plain box covers the list's whole box
    }
}

// The left members cover 0..10 and 40..50, and the right ones 15..25 and 25..35. After b moves by
// 10, the right's second member covers 35..45 and overlaps 40..50.
TEST(Masklist, ListsAgainstListsTestMemberPairs) {
    Entity a(0, 0), b(0, 0);
    auto left = std::make_shared<Masklist>(Masklist::Masks{box(10, 10), box(10, 10, 40, 0)});
    auto right = std::make_shared<Masklist>(Masklist::Masks{box(10, 10, 15, 0), box(10, 10, 25, 0)});
    a.set_mask(left);
    b.set_mask(right);
    // The bounding boxes overlap, the members do not.
    EXPECT_FALSE(left->collide(*right));
    EXPECT_FALSE(left->collideMasklist(*right));
    b.x = 10;
    EXPECT_TRUE(left->collide(*right));
    EXPECT_TRUE(right->collideMasklist(*left));
    // A list with no members collides with nothing, from either side.
    Masklist empty;
    EXPECT_FALSE(empty.collide(*left));
    EXPECT_FALSE(left->collideMasklist(empty));
}

// The index is taken modulo the count, so 4 in a list of three gives member 1. A negative index,
// or any index into an empty list, gives nullptr.
TEST(Masklist, GetMaskWrapsTheIndex) {
    auto a = box(1, 1), b = box(2, 2), c = box(3, 3);
    Masklist list({a, b, c});
    EXPECT_EQ(list.getMask(4), b);
    EXPECT_EQ(list.getMask(0), a);
    EXPECT_EQ(list.getMask(-1), nullptr);
    EXPECT_EQ(Masklist().getMask(0), nullptr);
}

// After removeAt the test expects the remaining members in reverse order, even for −1 where
// nothing is removed. remove keeps their order, and an index of 4 wraps to 1 as in getMask.
TEST(Masklist, Removals) {
    struct Case {
        const char* what;
        std::function<void(Masklist&, const std::vector<std::shared_ptr<Mask>>&)> act;
        std::vector<int> left;  // indices of A, B, C in the resulting order
        int removed;            // index of the removed member, or -1
    };
    const std::vector<Case> cases{
        {"removeAt(1)", [](Masklist& l, auto&) { l.removeAt(1); }, {2, 0}, 1},
        {"removeAt(4)", [](Masklist& l, auto&) { l.removeAt(4); }, {2, 0}, 1},
        {"removeAt(-1)", [](Masklist& l, auto&) { l.removeAt(-1); }, {2, 1, 0}, -1},
        {"remove(B)", [](Masklist& l, auto& m) { l.remove(m[1]); }, {0, 2}, 1},
        {"remove(stranger)", [](Masklist& l, auto&) { l.remove(box(1, 1)); }, {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        Entity e;
        std::vector<std::shared_ptr<Mask>> m{box(1, 1), box(2, 2), box(3, 3)};
        auto list = std::make_shared<Masklist>(Masklist::Masks(m.begin(), m.end()));
        e.set_mask(list);
        c.act(*list, m);
        std::vector<std::shared_ptr<Mask>> expected;
        for (int i : c.left) expected.push_back(m[static_cast<std::size_t>(i)]);
        // Compares the member pointers in order, so both the order and which member went are
        // checked.
        EXPECT_EQ(list->_masks, expected) << c.what;
        EXPECT_EQ(list->get_count(), static_cast<Int>(expected.size())) << c.what;
        if (c.removed >= 0) {
            // The removed member must lose its back link to the list.
            EXPECT_EQ(m[static_cast<std::size_t>(c.removed)]->list, nullptr) << c.what;
        }
    }
    // removeAt keeps the removed member's parent, remove drops it.
    Entity e;
    auto a = box(1, 1), b = box(1, 1);
    auto list = std::make_shared<Masklist>(Masklist::Masks{a, b});
    e.set_mask(list);
    // After removeAt the member still reports the entity as its parent. After remove it reports
    // none.
    list->removeAt(0);
    EXPECT_EQ(a->get_parent(), &e);
    list->remove(b);
    EXPECT_EQ(b->get_parent(), nullptr);
}

// Removing a member does not recompute the box; only the next update shrinks it. Until then it
// still spans 0..110.
TEST(Masklist, TheBoxShrinksOnlyAtTheNextUpdate) {
    Entity e;
    auto far = box(10, 10, 100, 0);
    auto list = std::make_shared<Masklist>(Masklist::Masks{box(10, 10), far});
    e.set_mask(list);
    list->remove(far);
    EXPECT_EQ(list->_width, 110);  // still covers the removed member
    list->update();
    EXPECT_EQ(list->_width, 10);
}

// Removing from an empty list does nothing, whatever the index.
TEST(Masklist, EmptyListsAreHarmless) {
    Entity e;
    auto list = std::make_shared<Masklist>();
    e.set_mask(list);
    list->removeAt(0);
    list->removeAt(-3);
    EXPECT_EQ(list->get_count(), 0);
    // The box of no member: empty, at the parent's position, not a wrapped-around value.
    EXPECT_EQ(boxOf(*list), (std::vector<Int>{0, 0, 0, 0}));
    EXPECT_EQ(hitBoxOf(e), (std::vector<Int>{0, 0, 0, 0}));
    auto a = box(4, 4), b = box(4, 4);
    list->add(a);
    list->add(b);
    // removeAll clears each member's list link but leaves its parent. The entity's width goes back
    // to 0, the box of no members.
    list->removeAll();
    EXPECT_EQ(list->get_count(), 0);
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(b->list, nullptr);
    EXPECT_EQ(a->get_parent(), &e);
    EXPECT_EQ(e.width, 0);
}

TEST(Masklist, ExtremeMembersDoNotOverflowTheBox) {
    // The right edges add up to more than INT32_MAX. The box starts at INT32_MIN and its width is
    // held at INT32_MAX rather than wrapping.
    Masklist list({box(INT32_MAX, 1, INT32_MAX, 0), box(1, 1, INT32_MIN, 0)});
    EXPECT_EQ(list._x, INT32_MIN);
    EXPECT_EQ(list._width, INT32_MAX);  // saturated, not wrapped to a negative size
}

TEST(Masklist, APlainMaskIsNoMember) {
    Masklist list;
    auto plain = std::make_shared<Mask>();
    try {
        // A bare Mask is stored first and then fails as the list updates its box, so the error
        // leaves it in the list.
        list.add(plain);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid Cast");
    }
    EXPECT_EQ(list.get_count(), 1);  // stored before the update failed
}

TEST(Masklist, NoMemberAndNoCycle) {
    auto outer = std::make_shared<Masklist>(), inner = std::make_shared<Masklist>();
    // A null member is refused: nothing is stored and nullptr is returned.
    EXPECT_EQ(outer->add(nullptr), nullptr);
    EXPECT_EQ(outer->get_count(), 0);
    outer->add(inner);
    // inner is already inside outer, so adding outer to inner, or inner to itself, would close a
    // loop. Both throw, and nothing is added.
    for (const auto& loop : {outer, inner}) {
        try {
            inner->add(loop);
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "A Masklist cannot contain itself.");
        }
    }
    EXPECT_EQ(inner->get_count(), 0);
}

TEST(Masklist, ParentReachesEveryMemberAndLeavesWithTheList) {
    auto a = box(1, 1), b = box(1, 1);
    auto list = std::make_shared<Masklist>(Masklist::Masks{a});
    {
        Entity e;
        e.set_mask(list);
        list->add(b);
        // A member added after attaching gets the parent as well.
        EXPECT_EQ(a->get_parent(), &e);
        EXPECT_EQ(b->get_parent(), &e);
    }
    // The entity went away and detached its mask, and with it the members.
    EXPECT_EQ(a->get_parent(), nullptr);
    EXPECT_EQ(b->get_parent(), nullptr);
    // Dropping the last handle to the list destroys it, which clears the members' list links.
    list.reset();
    EXPECT_EQ(a->list, nullptr);  // the list cleared its back links as it went
}

TEST(Masklist, DebugDrawReachesEveryMember) {
    Entity e;
    auto list = std::make_shared<Masklist>(Masklist::Masks{box(1, 1), box(2, 2), box(3, 3)});
    e.set_mask(list);
    platform::Graphics g;
    // Three members give three drawing commands, one per member, since each is drawn while it
    // shares the list with others.
    list->debugDraw(g, 1, 1);
    EXPECT_EQ(g.commands().size(), 3u);
}

}  // namespace
