// Circles: their bounding square, and circles against boxes, circles, grids and slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/masks/SlopedGrid.hpp"

using namespace com::quorvel;
using masks::Circle;

namespace {

std::vector<Int> hitBoxOf(const Entity& e) { return {e.originX, e.originY, e.width, e.height}; }

TEST(Circle, PushesItsBoundingSquare) {
    Entity e(100, 50);
    auto c = std::make_shared<Circle>(10);
    e.set_mask(c);
    EXPECT_EQ(hitBoxOf(e), (std::vector<Int>{0, 0, 20, 20}));
    EXPECT_EQ((std::vector<Int>{c->get_x(), c->get_y(), c->_x, c->_y}), (std::vector<Int>{0, 0, 10, 10}));
    math::Projection p;
    c->project({0, 0}, p);
    EXPECT_EQ((std::vector<double>{p.min, p.max}), (std::vector<double>{-10, 10}));

    Entity centred;
    centred.set_mask(std::make_shared<Circle>(10, -10, -10));
    EXPECT_EQ(hitBoxOf(centred), (std::vector<Int>{10, 10, 20, 20}));

    // Writing x stores the centre's offset; x reads the square's corner.
    c->set_x(5);
    EXPECT_EQ(c->get_x(), -5);
    EXPECT_EQ(e.originX, 5);
    // An unchanged radius changes nothing, not even an entity box changed by hand.
    e.width = 3;
    c->set_radius(10);
    EXPECT_EQ(e.width, 3);
    c->set_radius(4);
    EXPECT_EQ(hitBoxOf(e), (std::vector<Int>{-1, -6, 8, 8}));
}

// Two entities, the first carrying a circle of radius r centred on its position.
struct CircleAnd {
    Entity ce, oe;
    std::shared_ptr<Circle> circle;
    CircleAnd(Int r, std::shared_ptr<Mask> other) : circle(std::make_shared<Circle>(r, -r, -r)) {
        ce.set_mask(circle);
        oe.set_mask(other);
    }
};

TEST(Circle, AgainstCircles) {
    for (auto [dx, hit] : {std::pair{10.0, false}, std::pair{9.99, true}, std::pair{0.0, true}}) {
        CircleAnd s(5, std::make_shared<Circle>(5, -5, -5));
        s.oe.x = dx;
        EXPECT_EQ(s.circle->collide(*s.oe.get_mask()), hit) << dx;
        EXPECT_EQ(s.oe.get_mask()->collide(*s.circle), hit) << dx;
    }
}

TEST(Circle, AgainstBoxesTouchingCounts) {
    struct Case {
        const char* what;
        double cx, cy;
        bool hit;
    };
    // A 10 × 10 box from (0, 0); the circle of radius 5 is centred at (cx, cy).
    for (const Case& c : {
             Case{"touching the left side", -5, 5, true},
             Case{"just off the left side", -5.01, 5, false},
             Case{"touching the corner", 13, -4, true},
             Case{"just off the corner", 13, -4.01, false},
             Case{"inside", 5, 5, true},
             Case{"nowhere", std::nan(""), 5, false},
         }) {
        for (bool plain : {false, true}) {
            CircleAnd s(5, std::make_shared<masks::Hitbox>(plain ? 1 : 10, plain ? 1 : 10));
            if (plain) s.oe.setHitbox(10, 10);
            s.ce.x = c.cx;
            s.ce.y = c.cy;
            Mask& other = plain ? *s.oe.HITBOX : *s.oe.get_mask();
            EXPECT_EQ(s.circle->collide(other), c.hit) << c.what << (plain ? " (plain)" : "");
            EXPECT_EQ(other.collide(*s.circle), c.hit) << c.what << (plain ? " (plain)" : "");
        }
    }
}

TEST(Circle, AgainstGridCells) {
    struct Case {
        const char* what;
        double cx, cy;
        bool hit;
    };
    // Only the cell (1, 1) of 16-pixel cells, i.e. [16, 32) × [16, 32), is solid.
    for (const Case& c : {
             Case{"half a pixel into it", 11.5, 24, true},
             // The scan ends at ceil((centre + r) / tile): a cell the circle only touches is not
             // visited.
             Case{"touching its left side", 11, 24, false},
             Case{"touching its right side", 37, 24, false},
             Case{"over its corner", 14, 14, true},
             Case{"over an empty cell", 8, 8, false},
             Case{"wholly outside the grid", -100, -100, false},
             Case{"far beyond any cell", 1e300, 0, false},
         }) {
        auto grid = std::make_shared<masks::Grid>(64, 64, 16, 16);
        grid->setTile(1, 1);
        CircleAnd s(5, grid);
        s.ce.x = c.cx;
        s.ce.y = c.cy;
        EXPECT_EQ(s.circle->collide(*grid), c.hit) << c.what;
        EXPECT_EQ(grid->collide(*s.circle), c.hit) << c.what;
    }
}

TEST(Circle, AgainstSlopedCells) {
    struct Case {
        const char* what;
        masks::TileType type;
        Int r;
        double dy;  // the centre's height relative to the line (positive = below)
        bool hit;
    };
    // One slope cell (0, 0) of 16 × 16 pixels with a flat line 8 pixels down; the circle is centred
    // horizontally on the cell.
    for (const Case& c : {
             Case{"above the line", masks::TileType::AboveSlope, 3, -1, true},
             Case{"on the line", masks::TileType::AboveSlope, 3, 0, true},
             Case{"the line crosses it", masks::TileType::AboveSlope, 3, 2, true},
             Case{"below, clear of the line", masks::TileType::AboveSlope, 3, 5, false},
             Case{"above a BelowSlope line", masks::TileType::BelowSlope, 2, -3, false},
             Case{"below a BelowSlope line", masks::TileType::BelowSlope, 2, 3, true},
             Case{"a solid cell", masks::TileType::Solid, 2, 9, true},
             Case{"a solid cell out of reach", masks::TileType::Solid, 2, 30, false},
         }) {
        auto grid = std::make_shared<masks::SlopedGrid>(64, 64, 16, 16);
        grid->setTile(0, 0, c.type, 0, 0.5);
        CircleAnd s(c.r, grid);
        s.ce.x = 8;
        s.ce.y = 8 + c.dy;
        EXPECT_EQ(s.circle->collide(*grid), c.hit) << c.what;
        EXPECT_EQ(grid->collide(*s.circle), c.hit) << c.what;
    }
    // Kinds other than solid and slopes never collide.
    for (auto kind : {masks::TileType::Empty, masks::TileType::TopLeft, masks::TileType::BottomRight}) {
        auto grid = std::make_shared<masks::SlopedGrid>(64, 64, 16, 16);
        grid->data.at(0, 0) = std::make_shared<masks::SlopedTile>(masks::SlopedTile{kind, 0, 0});
        CircleAnd s(5, grid);
        s.ce.x = 8;
        s.ce.y = 8;
        EXPECT_FALSE(s.circle->collide(*grid)) << masks::toString(kind);
    }
}

TEST(Circle, HugeRadiiKeepTheirSquare) {
    // 50,000² does not fit a 32-bit Int: the corner test must still see the real square.
    CircleAnd s(50000, std::make_shared<masks::Hitbox>(10, 10));
    s.ce.x = -35000;
    s.ce.y = -35000;
    EXPECT_TRUE(s.circle->collide(*s.oe.get_mask()));  // 35,000·√2 ≈ 49,497 from the corner
    s.ce.x = s.ce.y = -35400;                          // ≈ 50,063 away
    EXPECT_FALSE(s.circle->collide(*s.oe.get_mask()));
}

TEST(Circle, HugeCirclesCostWhatTheGridHolds) {
    // The circle's square covers about 2⁶⁰ cells; only the few stored ones are looked at.
    for (bool sloped : {false, true}) {
        std::shared_ptr<Mask> grid;
        if (sloped) {
            auto g = std::make_shared<masks::SlopedGrid>(INT32_MAX, INT32_MAX, 1, 1);
            g->setTile(5, 3, masks::TileType::Solid);
            grid = g;
        } else {
            auto g = std::make_shared<masks::Grid>(INT32_MAX, INT32_MAX, 1, 1);
            g->setTile(5, 3);
            grid = g;
        }
        CircleAnd s(1 << 30, grid);
        s.ce.x = 2e9;  // the centre 2e9 to the right: the cell is beyond the radius
        EXPECT_FALSE(s.circle->collide(*grid)) << sloped;
        s.ce.x = 1e9;
        EXPECT_TRUE(s.circle->collide(*grid)) << sloped;
    }
}

TEST(Circle, InAListTheListKeepsTheBox) {
    Entity e;
    auto c = std::make_shared<Circle>(5);
    auto list =
        std::make_shared<masks::Masklist>(masks::Masklist::Masks{std::make_shared<masks::Hitbox>(1, 1, 30, 0), c});
    e.set_mask(list);
    EXPECT_EQ(e.width, 31);
    c->set_radius(20);  // the centre stays 5 right of the entity: the square now starts at −15
    EXPECT_EQ(e.width, 46);
}

TEST(Circle, DebugDrawsOneCircle) {
    QVL::camera->setTo(5, 5);
    Entity e(100, 50);
    auto c = std::make_shared<Circle>(10);
    e.set_mask(c);
    platform::Graphics g;
    c->debugDraw(g, 2, 1);
    ASSERT_EQ(g.commands().size(), 1u);
    const auto& cmd = g.commands()[0];
    EXPECT_EQ(cmd.op, platform::Graphics::Op::Ellipse);
    // Centre ((100 + 10 − 5) × 2, (50 + 10 − 5) × 1), radius 10 × 2.
    EXPECT_EQ((std::vector<double>(cmd.v, cmd.v + 4)), (std::vector<double>{190, 35, 40, 40}));
    QVL::camera->setTo(0, 0);
}

}  // namespace
