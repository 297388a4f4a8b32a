// An entity's collision tests (the three edge conventions, the type lists, the mask step), its
// distances and its movement with sub-pixel remainders against solid types.
#include <gtest/gtest.h>

#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "tests/engine/SceneTestSupport.hpp"

using namespace com::quorvel;
using namespace scenetest;

namespace {

// The box is added to s, but the scene's type lists only see it after s.updateLists(), which each
// test calls before querying.
std::shared_ptr<Entity> boxAt(Scene& s, Float x, Float y, Int w, Int h, const std::string& type = "") {
    auto e = std::make_shared<Entity>(x, y);
    e->setHitbox(w, h);
    e->set_type(type);
    s.add(e);
    return e;
}

// --- the edge conventions ---------------------------------------------------------------------------

TEST(EntityCollide, EdgeConventionsOfTheThreeKindsOfTest) {
    Scene s;
    auto a = boxAt(s, 0, 0, 10, 10);
    auto b = boxAt(s, 10, 0, 10, 10, "b");
    s.updateLists();
    struct Case {
        const char* what;
        bool result, expected;
    };
    // The three tests treat edges differently. collide needs overlap, so boxes that only share an
    // edge or a corner miss. collideRect counts touching, so a rect ending at 0 or starting at 10
    // still hits. collidePoint is half-open: the left and top edges count, while x = 10 or y = 10
    // on the 0..10 box miss.
    for (const Case& c : {
             Case{"boxes sharing an edge", a->collide("b", 0, 0) != nullptr, false},
             Case{"boxes overlapping by one pixel", a->collide("b", 1, 0) != nullptr, true},
             Case{"boxes sharing a corner", a->collide("b", 0, 10) != nullptr, false},
             Case{"rect touching the right edge", a->collideRect(0, 0, 10, 0, 5, 5), true},
             Case{"rect touching the bottom edge", a->collideRect(0, 0, 0, 10, 5, 5), true},
             Case{"rect one pixel away", a->collideRect(0, 0, 11, 0, 5, 5), false},
             Case{"rect touching the left edge", a->collideRect(0, 0, -5, 0, 5, 5), true},
             Case{"point on the top-left corner", a->collidePoint(0, 0, 0, 0), true},
             Case{"point on the right edge", a->collidePoint(0, 0, 10, 5), false},
             Case{"point on the bottom edge", a->collidePoint(0, 0, 5, 10), false},
             Case{"point just inside the bottom-right", a->collidePoint(0, 0, 9.99, 9.99), true},
             Case{"point left of the box", a->collidePoint(0, 0, -0.01, 5), false},
         })
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(EntityCollide, TestsUseTheGivenPositionAndLeaveTheEntityWhereItWas) {
    Scene s;
    auto a = boxAt(s, 100, 100, 10, 10);
    auto b = boxAt(s, 0, 0, 10, 10, "b");
    s.updateLists();
    // At (5, 5) the box spans 5..15 and overlaps b's 0..10, yet x and y stay at 100 afterwards.
    EXPECT_EQ(a->collide("b", 5, 5), b);
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->y, 100);
    EXPECT_EQ(a->_x, 100);  // the saved position
    // At its own position the box spans 100..110, far from b.
    EXPECT_EQ(a->collide("b", 100, 100), nullptr);
    // A query for a type nobody has yet still records where the entity stood.
    a->x = 40;
    a->y = 60;
    EXPECT_EQ(a->collide("nobody", 0, 0), nullptr);
    EXPECT_EQ(a->_x, 40);
    EXPECT_EQ(a->_y, 60);
    EXPECT_EQ(a->x, 40);
}

TEST(EntityCollide, WhoIsFoundAndWhoIsSkipped) {
    Scene s;
    auto me = boxAt(s, 0, 0, 10, 10, "t");
    auto older = boxAt(s, 2, 2, 10, 10, "t");
    auto newer = boxAt(s, 4, 4, 10, 10, "t");
    s.updateLists();
    // The newest of the type heads its list; the tester never finds itself.
    EXPECT_EQ(me->collide("t", 0, 0), newer);
    // into already holds me. collideInto appends the hits, newest first, after what is there and
    // never adds the tester, so the result is me, newer, older.
    Entity::Entities into{me};
    me->collideInto("t", 0, 0, into);
    EXPECT_EQ(into, (Entity::Entities{me, newer, older}));

    // A target that is not collidable is skipped, and a tester that is not collidable finds
    // nothing, even through collideInto.
    newer->collidable = false;
    EXPECT_EQ(me->collide("t", 0, 0), older);
    me->collidable = false;
    EXPECT_EQ(me->collide("t", 0, 0), nullptr);
    into.clear();
    me->collideInto("t", 0, 0, into);
    EXPECT_TRUE(into.empty());
    me->collidable = true;
    EXPECT_EQ(me->collide("nothing", 0, 0), nullptr);

    // The outsider was never added to a scene, so it has no type lists to search.
    auto outsider = std::make_shared<Entity>();
    outsider->setHitbox(10, 10);
    EXPECT_EQ(outsider->collide("t", 3, 3), nullptr);  // in no scene
}

// collideTypes tries the types in the given order and returns from the first that hits: "none" has
// no entities, so "a" answers before "b" is tried. collideTypesInto keeps duplicates, so listing
// "b" twice adds b twice.
TEST(EntityCollide, TypesAreTriedInOrder) {
    Scene s;
    auto me = boxAt(s, 0, 0, 10, 10);
    auto a = boxAt(s, 0, 0, 10, 10, "a");
    auto b = boxAt(s, 0, 0, 10, 10, "b");
    s.updateLists();
    EXPECT_EQ(me->collideTypes("b", 0, 0), b);
    EXPECT_EQ(me->collideTypes({"none", "a", "b"}, 0, 0), a);
    EXPECT_EQ(me->collideTypes({"b", "a"}, 0, 0), b);
    EXPECT_EQ(me->collideTypes(std::vector<std::string>{}, 0, 0), nullptr);
    Entity::Entities into;
    me->collideTypesInto({"b", "a", "b"}, 0, 0, into);
    EXPECT_EQ(into, (Entity::Entities{b, a, b}));
}

TEST(EntityCollide, CollideWithNeedsNoSceneAndMayMeetItself) {
    // b at x 9 spans 9..19 and overlaps a's 0..10 by one pixel. Moved to -1, a spans -1..9 and
    // only shares an edge with b, so it misses.
    auto a = std::make_shared<Entity>(0, 0), b = std::make_shared<Entity>(9, 0);
    a->setHitbox(10, 10);
    b->setHitbox(10, 10);
    EXPECT_EQ(a->collideWith(b, 0, 0), b);
    EXPECT_EQ(a->collideWith(b, -1, 0), nullptr);
    EXPECT_EQ(a->collideWith(a, 0, 0), a);
    b->collidable = false;
    EXPECT_EQ(a->collideWith(b, 0, 0), nullptr);
    auto empty = std::make_shared<Entity>();
    EXPECT_EQ(empty->collideWith(empty, 0, 0), nullptr);  // an empty box meets nothing
}

// --- the mask step ----------------------------------------------------------------------------------

// A mask that answers `answer` and records which mask it was asked about and where its parent stood.
class ScriptedMask : public Mask {
    QUORVEL_CLASS("test.collision.ScriptedMask")
public:
    bool answer = true;
    std::vector<const Mask*> askedAbout;
    std::vector<std::pair<Float, Float>> parentAt;
    // Both its own class name and Mask's map to ask, so ask answers for another ScriptedMask as
    // well as for a mask known only as Mask. The map is static and shared by every instance;
    // _check only points at it.
    ScriptedMask() {
        static const CheckMap map{{CLASS_NAME, &bind<ScriptedMask, Mask, &ScriptedMask::ask>},
                                  {Mask::CLASS_NAME, &bind<ScriptedMask, Mask, &ScriptedMask::ask>}};
        _check = &map;
    }
    bool ask(Mask& other) {
        askedAbout.push_back(&other);
        // _parent is the entity holding this mask; reading its position at call time shows where
        // that entity stood during the test.
        parentAt.emplace_back(_parent->x, _parent->y);
        return answer;
    }
};

TEST(EntityCollide, BoxesThatMeetHandOverToTheMasks) {
    Scene s;
    auto tester = boxAt(s, 50, 50, 10, 10);
    auto target = boxAt(s, 0, 0, 10, 10, "t");
    s.updateLists();
    auto mine = std::make_shared<ScriptedMask>(), theirs = std::make_shared<ScriptedMask>();

    // Only the target has a mask: its mask is asked about the tester's hit box.
    target->set_mask(theirs);
    theirs->answer = false;
    // The boxes overlap at (5, 5), but the mask answers false, so there is no hit: the mask has
    // the last word.
    EXPECT_EQ(tester->collide("t", 5, 5), nullptr);
    ASSERT_EQ(theirs->askedAbout.size(), 1u);
    EXPECT_EQ(theirs->askedAbout[0], tester->HITBOX.get());

    // The tester has a mask: its mask is asked about the target's mask, while the tester stands at
    // the test position.
    tester->set_mask(mine);
    EXPECT_EQ(tester->collide("t", 5, 6), target);
    ASSERT_EQ(mine->askedAbout.size(), 1u);
    EXPECT_EQ(mine->askedAbout[0], theirs.get());
    EXPECT_EQ(mine->parentAt[0], std::make_pair(5.0, 6.0));
    EXPECT_EQ(tester->x, 50);

    // Boxes apart: no mask is asked.
    EXPECT_EQ(tester->collide("t", 30, 30), nullptr);
    EXPECT_EQ(mine->askedAbout.size(), 1u);
}

TEST(EntityCollide, RectAndPointTestsAskTheMaskAboutTheProbe) {
    auto e = std::make_shared<Entity>(0, 0);
    e->setHitbox(20, 20);
    auto mask = std::make_shared<ScriptedMask>();
    e->set_mask(mask);
    mask->answer = false;
    EXPECT_FALSE(e->collideRect(0, 0, 3, 4, 5.9, 6.2));
    ASSERT_EQ(mask->askedAbout.size(), 1u);
    // The rect reaches the mask as the box of the shared probe QVL::entity, sized from the rect,
    // so 5.9 × 6.2 becomes 5 × 6. A point test reuses the same probe as a 1 × 1 box at the point.
    const Entity* probe = mask->askedAbout[0]->get_parent();
    ASSERT_EQ(probe, QVL::entity.get());
    EXPECT_EQ((std::vector<Float>{probe->x, probe->y}), (std::vector<Float>{3, 4}));
    EXPECT_EQ((std::vector<Int>{probe->width, probe->height}), (std::vector<Int>{5, 6}));
    mask->answer = true;
    EXPECT_TRUE(e->collidePoint(0, 0, 7, 8));
    EXPECT_EQ((std::vector<Int>{probe->width, probe->height}), (std::vector<Int>{1, 1}));
    EXPECT_EQ(probe->x, 7);
    // Outside the box no mask is asked.
    EXPECT_FALSE(e->collidePoint(0, 0, 30, 8));
    // The count stays at 2, one ask each from collideRect and the first collidePoint, because 30
    // lies beyond the box's width of 20.
    EXPECT_EQ(mask->askedAbout.size(), 2u);
}

TEST(EntityCollide, APositionIsRestoredWhenAMaskThrows) {
    class Throwing : public Mask {
    public:
        Throwing() {
            // A CheckMap entry is a function taking the two masks; fail already has that shape, so
            // it needs no bind.
            static const CheckMap map{{Mask::CLASS_NAME, &fail}};
            _check = &map;
        }
        static bool fail(Mask&, Mask&) { throw std::runtime_error("mask failed"); }
    };
    Scene s;
    auto tester = boxAt(s, 50, 50, 10, 10);
    boxAt(s, 0, 0, 10, 10, "t");
    s.updateLists();
    tester->set_mask(std::make_shared<Throwing>());
    EXPECT_THROW(tester->collide("t", 0, 0), std::runtime_error);
    // fail throws from the mask step, and the tester must be back at 50, 50 afterwards, so the
    // move to the test position is undone on the way out too.
    EXPECT_EQ(tester->x, 50);
    EXPECT_EQ(tester->y, 50);
}

TEST(EntityCollide, AMaskMayChangeTypesWhileTheTypeListIsWalked) {
    // The list being walked empties and is dropped from the scene during the walk.
    class Retyping : public Mask {
    public:
        Retyping() {
            static const CheckMap map{{Mask::CLASS_NAME, &retype}};
            _check = &map;
        }
        static bool retype(Mask& self, Mask&) {
            // set_type moves the parent out of the "t" list during the walk, and returning false
            // lets the walk go on.
            self.get_parent()->set_type("other");
            return false;
        }
    };
    Scene s;
    auto tester = boxAt(s, 0, 0, 10, 10);
    std::vector<std::shared_ptr<Entity>> targets;
    for (int i = 0; i < 3; ++i) {
        targets.push_back(boxAt(s, 0, 0, 10, 10, "t"));
        targets.back()->set_mask(std::make_shared<Retyping>());
    }
    s.updateLists();
    // Each target leaves the list as it is tested; the walk goes on with the next one it holds,
    // and the last one takes the emptied list out of the scene while the walk still reads it.
    EXPECT_EQ(tester->collide("t", 0, 0), nullptr);
    // All three ended as "other", and with "t" empty the scene no longer keeps a list for it.
    EXPECT_EQ(s.typeCount("t"), 0);
    EXPECT_EQ(s.entitiesForType("t"), nullptr);
    EXPECT_EQ(s.typeCount("other"), 3);
}

// --- distances -------------------------------------------------------------------------------------

TEST(EntityDistance, BetweenPositionsOrBoxes) {
    Entity a(0, 0), b(30, 40);
    a.setHitbox(10, 10);
    b.setHitbox(10, 10, 5, 5);  // b's box: 25..35 × 35..45
    // Traced: positions (0, 0) and (30, 40) are 50 apart. Between boxes, a's ends at 10, 10 and
    // b's starts at 25, 35, leaving gaps of 15 and 25.
    EXPECT_EQ(a.distanceFrom(b), 50);
    EXPECT_EQ(a.distanceFrom(b, true), std::sqrt(15.0 * 15 + 25 * 25));
    EXPECT_EQ(a.distanceToPoint(3, 4), 5);
    // The nearest point of a's box to (13, 14) is (10, 10), which is 3 and 4 away, so the distance
    // is 5; a point inside the box gives 0.
    EXPECT_EQ(a.distanceToPoint(13, 14, true), 5);
    EXPECT_EQ(a.distanceToPoint(5, 5, true), 0);
    // A rect at x 20 lies 10 past the box's right edge, and one at y 10 touches its bottom, giving
    // 0.
    EXPECT_EQ(a.distanceToRect(20, 0, 5, 5), 10);
    EXPECT_EQ(a.distanceToRect(0, 10, 5, 5), 0);
}

// --- movement --------------------------------------------------------------------------------------

TEST(EntityMove, RemaindersCarryOverAndHalvesRoundUp) {
    struct Step {
        Float dx;
        Float x, remainder;
    };
    // Each row: one moveBy from the state the previous rows left.
    const std::vector<Step> steps{{0.4, 0, 0.4}, {0.4, 1, -0.2}, {-0.3, 1, -0.5}, {0.0, 1, -0.5},
                                  {0.5, 1, 0.0}, {0.5, 2, -0.5}, {-1.0, 1, -0.5}, {-2.0, -1, -0.5}};
    Entity e;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        e.moveBy(steps[i].dx, 0);
        EXPECT_EQ(e.x, steps[i].x) << "step " << i;
        EXPECT_NEAR(e._moveX, steps[i].remainder, 1e-12) << "step " << i;
    }
    Entity f;
    f.moveBy(0, -0.5);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f._moveY, -0.5);
    f.moveBy(0, -1.0);
    EXPECT_EQ(f.y, -1);  // −1.5 rounds to −1
    EXPECT_EQ(f._moveY, -0.5);
}

TEST(EntityMove, AgainstSolidTypes) {
    struct Case {
        const char* what;
        Float solidX;
        Int solidWidth;
        Float dx;
        bool collidable, inScene, stepwise;
        Float endX;
    };
    // The mover's box is 10 wide at x = 0; the solid's box spans solidX .. solidX + solidWidth.
    const std::vector<Case> cases{
        {"stops touching the solid", 13, 20, 5, true, true, false, 3},
        {"jumps over a thin solid when the destination is free", 12, 2, 20, true, true, false, 20},
        {"stepwise stops at the thin solid", 12, 2, 20, true, true, true, 2},
        {"a free path moves the whole way", 100, 5, 20, true, true, true, 20},
        {"leftward stops touching", -13, 5, -20, true, true, false, -8},
        {"not collidable moves the whole way", 13, 20, 5, false, true, false, 5},
        {"in no scene moves the whole way", 13, 20, 5, true, false, false, 5},
        {"already touching does not move", 10, 5, 3, true, true, false, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        auto mover = std::make_shared<Entity>();
        mover->setHitbox(10, 10);
        mover->collidable = c.collidable;
        auto solid = boxAt(s, c.solidX, 0, c.solidWidth, 10, "solid");
        if (c.inScene) s.add(mover);
        s.updateLists();
        mover->_moveX = 0.2;  // a block leaves the remainder alone
        mover->moveBy(c.dx, 0, "solid", c.stepwise);
        EXPECT_EQ(mover->x, c.endX) << c.what;
        // Every dx is whole, so with 0.2 carried the rounded move equals dx and 0.2 stays whether
        // the move is blocked or not.
        EXPECT_NEAR(mover->_moveX, 0.2, 1e-12) << c.what;
    }
}

TEST(EntityMove, VerticalStepsStartWhereTheHorizontalOnesEnded) {
    Scene s;
    auto mover = boxAt(s, 0, 0, 10, 10);
    // A wall to the right and a floor that only lies below where the mover ends horizontally.
    boxAt(s, 15, -100, 10, 200, "solid");
    boxAt(s, 0, 20, 15, 40, "solid");
    s.updateLists();
    mover->moveBy(20, 30, "solid");
    // The horizontal move stops at 5 against the wall at 15; the vertical move is then tested from
    // x 5 and stops at y 10, its bottom on the floor's top at 20.
    EXPECT_EQ(mover->x, 5);
    EXPECT_EQ(mover->y, 10);
}

TEST(EntityMove, HooksMayLetTheMoverThrough) {
    class Ghost : public Entity {
    public:
        std::vector<Entity*> met;
        // Returning false tells the move to pass this solid, while the ghost records that it met
        // the wall.
        bool moveCollideX(Entity& e) override {
            met.push_back(&e);
            return false;
        }
    };
    Scene s;
    auto ghost = std::make_shared<Ghost>();
    ghost->setHitbox(10, 10);
    s.add(ghost);
    auto wall = boxAt(s, 12, 0, 3, 10, "solid");
    s.updateLists();
    ghost->moveBy(8, 0, "solid");
    // The box at 8..18 now overlaps the wall at 12..15.
    EXPECT_EQ(ghost->x, 8);
    EXPECT_FALSE(ghost->met.empty());
    EXPECT_EQ(ghost->met.front(), wall.get());
}

TEST(EntityMove, ToTowardsAndAtAnAngle) {
    Entity e(10, 10);
    e.moveTo(13, 6);
    EXPECT_EQ((std::vector<Float>{e.x, e.y}), (std::vector<Float>{13, 6}));
    e.moveTowards(16, 6, 5);  // 3 away: onto the target
    EXPECT_EQ(e.x, 16);
    e.moveTowards(16, 106, 5);
    // The target is 100 away in y, so the entity moves the full 5, from 6 to 11.
    EXPECT_EQ(e.y, 11);
    Entity up, right;
    // Angles are in degrees, and 90 moves toward negative y.
    up.moveAtAngle(90, 10);
    EXPECT_EQ((std::vector<Float>{up.x, up.y}), (std::vector<Float>{0, -10}));
    right.moveAtAngle(0, 10);
    EXPECT_EQ((std::vector<Float>{right.x, right.y}), (std::vector<Float>{10, 0}));
    EXPECT_LT(std::abs(up._moveX), 1e-9);  // the cosine's tiny remainder stays behind
}

TEST(EntityMove, ClampingKeepsTheBoxInside) {
    struct Case {
        Int width, originX;
        Float x, margin, expected;
    };
    // The box spans x - originX to x - originX + width within 0..100 less the margin. Traced: -5
    // gives 0, 95 gives 90, and a 120-wide box cannot fit and ends at -20 with its right edge on
    // 100. Origin 5 puts x at 5, margin 4 gives 4, and 95 with margin 2 gives 100 - 2 - 10 = 88.
    for (const Case& c : {Case{10, 0, -5, 0, 0}, Case{10, 0, 95, 0, 90}, Case{120, 0, 0, 0, -20}, Case{10, 5, 0, 0, 5},
                          Case{10, 0, 0, 4, 4}, Case{10, 0, 50, 0, 50}, Case{10, 0, 95, 2, 88}}) {
        // The same numbers serve both axes, so each case checks clampHorizontal and clampVertical
        // alike.
        Entity h(c.x, c.x);
        h.width = h.height = c.width;
        h.originX = h.originY = c.originX;
        h.clampHorizontal(0, 100, c.margin);
        h.clampVertical(0, 100, c.margin);
        EXPECT_EQ(h.x, c.expected) << "width " << c.width << " at " << c.x;
        EXPECT_EQ(h.y, c.expected) << "height " << c.width << " at " << c.x;
    }
}

}  // namespace
