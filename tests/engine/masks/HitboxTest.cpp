// The box mask: strict box overlaps, the entity's hit box kept in step, projections and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Masklist.hpp"

using namespace com::quorvel;
using masks::Hitbox;

namespace {

// Counts update() calls.
class CountingBox : public Hitbox {
public:
    using Hitbox::Hitbox;
    // Raised by the override below on each update(), so a test can count how many changes were
    // pushed towards the parent.
    int updates = 0;
    // Counts first, then runs the base update so the parent's hit box is still kept in step.
    void update() override {
        ++updates;
        Hitbox::update();
    }
};

TEST(Hitbox, BoxesOverlapStrictly) {
    struct Case {
        const char* what;
        Int w1, x1;
        double at1;
        Int w2, x2;
        double at2;
        bool hit;
    };
    for (const Case& c : {
             Case{"side by side", 10, 0, 0, 10, 0, 10, false},
             Case{"half a pixel in", 10, 0, 0, 10, 0, 9.5, true},
             Case{"zero width inside", 0, 5, 0, 10, 0, 0, true},
             Case{"zero width on the edge", 0, 5, 0, 5, 5, 0, false},
             Case{"offsets count", 10, 20, 0, 10, -5, 20, true},
         }) {
        // The mask's offset is added to the entity's position. In the last case the first box
        // covers 20..30 and the second covers 20 − 5 = 15..25.
        Entity a(c.at1, 0), b(c.at2, 0);
        auto m1 = std::make_shared<Hitbox>(c.w1, 10, c.x1, 0), m2 = std::make_shared<Hitbox>(c.w2, 10, c.x2, 0);
        a.set_mask(m1);
        b.set_mask(m2);
        // Each case is asked from both masks, so the answer must not depend on which side asks.
        EXPECT_EQ(m1->collide(*m2), c.hit) << c.what;
        EXPECT_EQ(m2->collide(*m1), c.hit) << c.what;
    }
}

// The 1 × 1 box starting at 107 covers 107..108 and overlaps the plain box. Starting at 108 it
// only touches the plain box's right edge at 108, so it misses under the strict rule.
TEST(Hitbox, AgainstAnEntitysPlainHitBox) {
    Entity plain(100, 0);
    plain.setHitbox(16, 10, 8, 0);  // covers 92 to 108
    for (auto [left, hit] : {std::pair{107, true}, std::pair{108, false}, std::pair{-100, false}}) {
        Entity e(0, 0);
        auto box = std::make_shared<Hitbox>(1, 1, left, 0);
        e.set_mask(box);
        EXPECT_EQ(box->collide(*plain.HITBOX), hit) << left;
        EXPECT_EQ(plain.HITBOX->collide(*box), hit) << left;
    }
}

TEST(Hitbox, KeepsTheParentsHitBoxInStep) {
    Hitbox fresh;
    // A default-constructed box is 1 × 1 with no offset.
    EXPECT_EQ((std::vector<Int>{fresh._width, fresh._height, fresh._x, fresh._y}), (std::vector<Int>{1, 1, 0, 0}));

    Entity e;
    auto box = std::make_shared<CountingBox>(20, 30, -10, -15);
    EXPECT_EQ(e.width, 0);  // construction touches no entity
    // Attaching pushes the box into the entity. The origin is the negated offset, so (−10, −15)
    // becomes an origin of (10, 15), the size is copied, and one update runs.
    e.set_mask(box);
    EXPECT_EQ((std::vector<Int>{e.originX, e.originY, e.width, e.height}), (std::vector<Int>{10, 15, 20, 30}));
    EXPECT_EQ(box->updates, 1);

    // An equal value returns at once: an origin changed by hand keeps its value.
    e.originX = 3;
    // The new x equals the stored −10, so no update runs and the hand-set origin of 3 survives.
    EXPECT_EQ(box->set_x(-10), -10);
    EXPECT_EQ(e.originX, 3);
    EXPECT_EQ(box->updates, 1);
    // A different value runs update and rewrites the origin as −4. Together with set_width this
    // brings the count to 3.
    EXPECT_EQ(box->set_x(4), 4);
    EXPECT_EQ(e.originX, -4);
    box->set_width(7);
    EXPECT_EQ(e.width, 7);
    EXPECT_EQ(box->updates, 3);

    // Without a parent nothing is pushed anywhere.
    auto loose = std::make_shared<CountingBox>();
    // With no parent, set_y changes only the box's own value and update() is never reached.
    loose->set_y(9);
    EXPECT_EQ(loose->updates, 0);
}

TEST(Hitbox, ExtremeOffsetsDoNotOverflowTheOrigin) {
    Entity e;
    auto box = std::make_shared<Hitbox>(1, 1, INT32_MIN, 0);
    // −INT32_MIN is outside Int's range, so the origin is expected to come back as INT32_MIN
    // itself.
    e.set_mask(box);  // −INT32_MIN has no Int value: it wraps instead of being undefined
    EXPECT_EQ(e.originX, INT32_MIN);
}

// The box spans x −5..5 and y 0..4 relative to its entity, and the entity at (500, 500) is left
// out. On axis (1, 1) the corner values x + y run from −5 + 0 = −5 to 5 + 4 = 9.
TEST(Hitbox, ProjectsItsCornersWithoutTheParentsPosition) {
    struct Case {
        double ax, ay, min, max;
    };
    Entity e(500, 500);
    auto box = std::make_shared<Hitbox>(10, 4, -5, 0);
    e.set_mask(box);
    for (const Case& c : {Case{1, 0, -5, 5}, Case{0, 1, 0, 4}, Case{1, 1, -5, 9}, Case{-1, 0, -5, 5}}) {
        math::Projection p;
        box->project({c.ax, c.ay}, p);
        EXPECT_EQ(p.min, c.min) << c.ax << "," << c.ay;
        EXPECT_EQ(p.max, c.max) << c.ax << "," << c.ay;
    }
}

// The rectangle is (entity − camera + offset) × scale: x = (100 − 10 + 1) × 2 = 182, y = (50 − 20
// + 2) × 3 = 96. Its size is 10 × 2 = 20 by 4 × 3 = 12.
TEST(Hitbox, DrawsOnlyAsOneOfSeveralInAList) {
    // The camera is shared global state, so it is set to (0, 0) again at the end for later tests.
    QVL::camera->setTo(10, 20);
    Entity e(100, 50);
    auto a = std::make_shared<Hitbox>(10, 4, 1, 2), b = std::make_shared<Hitbox>(3, 3);
    platform::Graphics g;
    a->debugDraw(g, 2, 3);
    EXPECT_TRUE(g.empty());  // not in a list
    auto list = std::make_shared<masks::Masklist>(masks::Masklist::Masks{a});
    e.set_mask(list);
    a->debugDraw(g, 2, 3);
    EXPECT_TRUE(g.empty());  // alone in its list
    list->add(b);
    a->debugDraw(g, 2, 3);
    ASSERT_EQ(g.commands().size(), 1u);
    const auto& rect = g.commands()[0];
    EXPECT_EQ(rect.op, platform::Graphics::Op::Rect);
    EXPECT_EQ((std::vector<double>(rect.v, rect.v + 4)),
              (std::vector<double>{(100 - 10 + 1) * 2, (50 - 20 + 2) * 3, 20, 12}));
    QVL::camera->setTo(0, 0);
}

}  // namespace
