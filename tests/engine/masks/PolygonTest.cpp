// Polygons: construction and its errors, rotation, the box they keep, and their tests against every
// kind they know, before and after turning.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/masks/Polygon.hpp"
#include "platform/core/Error.hpp"

using namespace com::quorvel;
using masks::Polygon;
using platform::Point;

namespace {

// Compares point by point within 1e-9, because turned points come from trigonometry and are not
// exact.
void expectPoints(const Polygon::Points& actual, const Polygon::Points& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

// Reads the rounded integer bounds and the width and height the polygon keeps.
std::vector<Int> boxOf(const Polygon& p) { return {p.minX, p.minY, p.maxX, p.maxY, p._width, p._height}; }

TEST(Polygon, TooFewCornersFail) {
    const std::vector<std::function<void()>> makers{
        [] {
            Polygon({{0, 0}, {1, 1}});
        },
        [] { Polygon::createPolygon(2); },
        [] {
            Polygon::createFromArray({0, 0, 1, 0});
        },
    };
    for (const auto& make : makers) {
        try {
            make();
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "The polygon needs at least 3 sides.");
        }
    }
    // The lone trailing 0 still gives a third point, (0, 0), so three points are enough and no
    // error is raised.
    expectPoints(Polygon::createFromArray({0, 0, 10, 0, 0})->get_points(), {{0, 0}, {10, 0}, {0, 0}});
}

TEST(Polygon, RegularPolygonsAndTheirAxes) {
    auto diamond = Polygon::createPolygon(4, 10);
    // Four corners at radius 10 around the centre (10, 10), starting on the left, give a diamond
    // inside 0..20.
    expectPoints(diamond->get_points(), {{0, 10}, {10, 0}, {20, 10}, {10, 20}});
    EXPECT_EQ(diamond->origin, Point(10, 10));
    // Opposite sides of the diamond and the hexagon are parallel and share an axis, giving 2 and 3
    // axes. The pentagon has no parallel sides, so it keeps all 5.
    EXPECT_EQ(diamond->_axes.size(), 2u);
    EXPECT_EQ(boxOf(*diamond), (std::vector<Int>{0, 0, 20, 20, 20, 20}));
    EXPECT_EQ(Polygon::createPolygon(6, 10)->_axes.size(), 3u);
    EXPECT_EQ(Polygon::createPolygon(5, 10)->_axes.size(), 5u);
    // A zero-length edge gives the axis (0, 0).
    auto folded = Polygon::createFromArray({0, 0, 10, 0, 0});
    EXPECT_EQ(folded->_axes[0], Point(0, 0));
}

TEST(Polygon, TurnsCounterClockwiseOnScreen) {
    auto diamond = Polygon::createPolygon(4, 10);
    // A turn of 90 moves the left corner (0, 10) to the bottom (10, 20) about the centre (10, 10).
    EXPECT_EQ(diamond->set_angle(90), 90);
    expectPoints(diamond->get_points(), {{10, 20}, {0, 10}, {10, 0}, {20, 10}});
    const auto before = diamond->get_points();
    // Setting the angle it already has leaves the points exactly equal, so no drift builds up from
    // repeating a turn.
    diamond->set_angle(90);
    EXPECT_EQ(diamond->get_points(), before);
    diamond->set_angle(0);
    expectPoints(diamond->get_points(), {{0, 10}, {10, 0}, {20, 10}, {10, 20}});

    // Turned on creation, the box still describes the unturned diamond until an update.
    auto turned = Polygon::createPolygon(4, 10, 45);
    EXPECT_EQ(turned->get_angle(), 45);
    EXPECT_EQ(boxOf(*turned), (std::vector<Int>{0, 0, 20, 20, 20, 20}));
    Entity e;
    e.set_mask(turned);
    // Attaching runs the update. The corners turned by 45 lie 10 × √2 / 2 ≈ 7.07 from the centre,
    // so the bounds 2.93..17.07 round to 3..17, which is 14 wide.
    EXPECT_EQ(boxOf(*turned), (std::vector<Int>{3, 3, 17, 17, 14, 14}));
}

TEST(Polygon, KeepsItsParentsBox) {
    auto square = Polygon::createFromArray({-2.4, -3.6, 10, -3.6, 10, 10, -2.4, 10});
    square->_x = 4;
    Entity e;
    e.set_mask(square);
    // minX −2.4 rounds to −2, plus _x 4 gives 2, so originX is −2. minY −3.6 rounds to −4, so
    // originY is 4. The size is 10 − (−2) = 12 by 10 − (−4) = 14.
    EXPECT_EQ((std::vector<Int>{e.originX, e.originY, e.width, e.height}), (std::vector<Int>{-(4 - 2), 4, 12, 14}));
    // New points while detached wait for updateAxes; attached they take effect at once.
    auto loose = Polygon::createFromArray({0, 0, 10, 0, 10, 10});
    const auto axes = loose->_axes;
    // Detached, set_points changes neither the axes nor the width (still 10) until updateAxes
    // runs.
    loose->set_points({{0, 0}, {30, 0}, {0, 5}});
    EXPECT_EQ(loose->_axes, axes);
    EXPECT_EQ(loose->_width, 10);
    loose->updateAxes();
    EXPECT_EQ(loose->_width, 30);
    square->set_points({{0, 0}, {30, 0}, {0, 5}});
    EXPECT_EQ(e.width, 30);
}

TEST(Polygon, InAListTheListTakesItsBox) {
    Entity e;
    auto tri = Polygon::createFromArray({0, 0, 10, 0, 0, 40});
    auto list =
        std::make_shared<masks::Masklist>(masks::Masklist::Masks{std::make_shared<masks::Hitbox>(5, 5, -5, 0), tri});
    e.set_mask(list);
    // The box spans −5..0 and the triangle 0..10 by 0..40, so the list spans x −5..10. That gives
    // an origin of 5 and a size of 15 × 40.
    EXPECT_EQ((std::vector<Int>{e.originX, e.width, e.height}), (std::vector<Int>{5, 15, 40}));
    tri->set_angle(180);  // about (0, 0): now x −10..0, y −40..0
    // Turned, the triangle and the box together span x −10..0 and y −40..5. That gives an origin
    // of (10, 40) and a size of 10 × 45.
    EXPECT_EQ((std::vector<Int>{e.originX, e.originY, e.width, e.height}), (std::vector<Int>{10, 40, 10, 45}));
}

// A square polygon 10 × 10 on one entity and another mask on a second one.
struct SquareAnd {
    // pe carries the square polygon and oe carries the other mask. Each test moves oe to place the
    // other mask.
    Entity pe, oe;
    std::shared_ptr<Polygon> square = Polygon::createFromArray({0, 0, 10, 0, 10, 10, 0, 10});
    std::shared_ptr<Mask> other;
    explicit SquareAnd(std::shared_ptr<Mask> o) : other(std::move(o)) {
        pe.set_mask(square);
        oe.set_mask(other);
    }
    // Asks both directions, fails the test if they disagree, and returns the shared answer.
    bool both() {
        const bool a = square->collide(*other), b = other->collide(*square);
        EXPECT_EQ(a, b) << "the two directions disagree";
        return a;
    }
};

// Unlike two Hitboxes, a polygon counts a shared edge as a hit. At dx = 10 the squares touch and
// collide, while 10.01 leaves a gap.
TEST(Polygon, SharedEdgesCollide) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Mask>()> make;
    };
    const std::vector<Case> kinds{
        {"polygon",
         [] {
             return Polygon::createFromArray({0, 0, 10, 0, 10, 10, 0, 10});
         }},
        {"box", [] { return std::make_shared<masks::Hitbox>(10, 10); }},
    };
    for (const Case& k : kinds) {
        for (auto [dx, hit] :
             {std::pair{10.0, true}, std::pair{10.01, false}, std::pair{-10.0, true}, std::pair{3.0, true}}) {
            SquareAnd s(k.make());
            s.oe.x = dx;
            EXPECT_EQ(s.both(), hit) << k.what << " at " << dx;
        }
    }
    // The plain hit box of an entity without a mask.
    Entity pe, oe(10, 0);
    auto square = Polygon::createFromArray({0, 0, 10, 0, 10, 10, 0, 10});
    pe.set_mask(square);
    oe.setHitbox(10, 10);
    EXPECT_TRUE(square->collide(*oe.HITBOX));
    oe.x = 10.01;
    EXPECT_FALSE(oe.HITBOX->collide(*square));
}

// Circle(r, −r, −r) puts the circle's centre on its entity's position.
TEST(Polygon, Circles) {
    struct Case {
        const char* what;
        Int r;
        double cx, cy;
        bool hit;
    };
    // A right triangle (0, 0), (10, 0), (0, 10).
    for (const Case& c : {
             Case{"radius 0, centre inside", 0, 2, 2, true},
             Case{"radius 0, centre outside", 0, 6, 6, false},
             Case{"edge exactly at the radius", 2, 12, 0, true},
             Case{"edge just beyond", 2, 12.01, 0, false},
             Case{"hypotenuse within reach", 1, 5.7, 5.7, true},
             Case{"nowhere", 3, std::nan(""), 0, false},
         }) {
        Entity pe, ce(c.cx, c.cy);
        auto tri = Polygon::createFromArray({0, 0, 10, 0, 0, 10});
        auto circle = std::make_shared<masks::Circle>(c.r, -c.r, -c.r);
        pe.set_mask(tri);
        ce.set_mask(circle);
        EXPECT_EQ(tri->collide(*circle), c.hit) << c.what;
        EXPECT_EQ(circle->collide(*tri), c.hit) << c.what;
    }
}

// Cells are 16 wide, so column 2 covers x 32..48. The square placed at 22 covers 22..32 and
// touches that cell, while placed at 21.5 it stops at 31.5.
TEST(Polygon, Grids) {
    struct Case {
        const char* what;
        Int solidColumn;
        double px;
        bool hit;
    };
    for (const Case& c : {
             Case{"no solid cell", -1, 0, false},
             Case{"over the solid cell", 2, 30, true},
             Case{"touching it", 2, 22, true},
             Case{"beside it", 2, 21.5, false},
         }) {
        Entity pe(c.px, 0), ge;
        auto square = Polygon::createFromArray({0, 0, 10, 0, 10, 10, 0, 10});
        auto grid = std::make_shared<masks::Grid>(64, 64, 16, 16);
        if (c.solidColumn >= 0) grid->setTile(c.solidColumn, 0);
        pe.set_mask(square);
        ge.set_mask(grid);
        EXPECT_EQ(square->collide(*grid), c.hit) << c.what;
        EXPECT_EQ(grid->collide(*square), c.hit) << c.what;
    }
    // A grid too large to visit cell by cell: only the cells near the polygon are looked at.
    Entity pe(1000, 1000), ge;
    auto square = Polygon::createFromArray({0, 0, 10, 0, 10, 10, 0, 10});
    // Cells are 1 × 1. The cell (5000, 1005) is far from the square at 1000..1010, while (1005,
    // 1005) lies under it.
    auto huge = std::make_shared<masks::Grid>(INT32_MAX, INT32_MAX, 1, 1);
    huge->setTile(5000, 1005);
    pe.set_mask(square);
    ge.set_mask(huge);
    EXPECT_FALSE(square->collide(*huge));
    huge->setTile(1005, 1005);
    EXPECT_TRUE(square->collide(*huge));
}

TEST(Polygon, TurningChangesWhatItMeets) {
    // A bar 40 long and 4 thick along +x from its origin; turned by 90 it points up the screen.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Mask>()> make;
        // The circle's positions are shifted by 2 because the circle is centred on its entity. For
        // example, (30, 2) puts the centre inside the bar.
        Point along, up;  // where the other entity stands to meet the bar before / after turning
    };
    const std::vector<Case> cases{
        {"box", [] { return std::make_shared<masks::Hitbox>(4, 4); }, {30, 0}, {0, -30}},
        {"circle", [] { return std::make_shared<masks::Circle>(2, -2, -2); }, {30, 2}, {2, -30}},
        {"polygon",
         [] {
             return Polygon::createFromArray({0, 0, 4, 0, 4, 4, 0, 4});
         },
         {30, 0},
         {0, -30}},
        {"grid",
         [] {
             auto g = std::make_shared<masks::Grid>(4, 4, 4, 4);
             g->setTile(0, 0);
             return g;
         },
         {30, 0},
         {0, -30}},
    };
    for (const Case& c : cases) {
        Entity be, oe;
        auto bar = Polygon::createFromArray({0, 0, 40, 0, 40, 4, 0, 4});
        auto other = c.make();
        be.set_mask(bar);
        oe.set_mask(other);
        // The comma operator sets both coordinates in one statement.
        oe.x = c.along.x, oe.y = c.along.y;
        EXPECT_TRUE(bar->collide(*other)) << c.what;
        // At (0, −30) the other mask sits above the unturned bar, which covers y 0..4 only.
        oe.x = c.up.x, oe.y = c.up.y;
        EXPECT_FALSE(bar->collide(*other)) << c.what;
        // Turning by 90 about the origin swings the bar up the screen over y −40..0. The position
        // above now meets it, and the one along x no longer does.
        bar->set_angle(90);
        EXPECT_TRUE(bar->collide(*other)) << c.what << " turned";
        EXPECT_TRUE(other->collide(*bar)) << c.what << " turned";
        oe.x = c.along.x, oe.y = c.along.y;
        EXPECT_FALSE(bar->collide(*other)) << c.what << " turned";
    }
}

TEST(Polygon, DebugDrawFillsTheShapeAndMarksTheOrigin) {
    using Op = platform::Graphics::Op;
    // The camera is shared global state, so it is set to (0, 0) again once the commands are
    // checked.
    QVL::camera->setTo(1, 2);
    Entity e(11, 12);
    auto tri = Polygon::createFromArray({0, 0, 10, 0, 0, 10});
    tri->origin = {5, 5};
    e.set_mask(tri);
    platform::Graphics g;
    tri->debugDraw(g, 2, 1);
    std::vector<Op> ops;
    for (const auto& c : g.commands()) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<Op>{Op::BeginFill, Op::MoveTo, Op::LineTo, Op::LineTo, Op::LineTo, Op::EndFill,
                                    Op::Ellipse}));
    EXPECT_EQ(g.commands()[0].color, 0x0000FF);
    // The fill starts at the last point (0, 10): x = (11 − 1 + 0) × 2 = 20 and y = (12 − 2 + 10) ×
    // 1 = 20.
    EXPECT_EQ((std::vector<double>{g.commands()[1].v[0], g.commands()[1].v[1]}),
              (std::vector<double>{20, 20}));  // the last point
    // The origin (5, 5) maps to (11 − 1 + 5) × 2 = 30 and 12 − 2 + 5 = 15. The 4 × 4 ellipse is
    // placed at (28, 13), 2 back from that point on each axis.
    EXPECT_EQ((std::vector<double>(g.commands()[6].v, g.commands()[6].v + 4)), (std::vector<double>{28, 13, 4, 4}));
    QVL::camera->setTo(0, 0);
}

}  // namespace
