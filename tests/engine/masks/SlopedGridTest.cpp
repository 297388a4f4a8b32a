// Sloped grids: tile records, points and boxes against slopes, and the debug drawing of slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Polygon.hpp"
#include "engine/masks/SlopedGrid.hpp"

using namespace com::quorvel;
using masks::SlopedGrid;
using masks::TileType;

namespace {

// Flattens a tile record into a tuple so that its type, slope and yOffset compare in one EXPECT_EQ
// and print together when a check fails.
std::tuple<TileType, double, double> record(const SlopedGrid::Tile& t) { return {t->type, t->slope, t->yOffset}; }

// Cells that were never set return the shared record from _emptyTile(), even outside the 4 × 4
// grid at (-1, 0) and (4, 0). Clearing a set cell gives it a record of its own whose fields still
// equal the empty ones, while the cells around it keep the shared one.
TEST(SlopedGrid, EveryUntouchedCellSharesTheEmptyRecord) {
    SlopedGrid g(64, 64, 16, 16);
    const auto* empty = SlopedGrid::_emptyTile().get();
    for (auto [c, r] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{-1, 0}, std::pair{4, 0}})
        EXPECT_EQ(g.getTile(c, r).get(), empty) << c << "," << r;
    // 64 / 16 gives columns 0 to 3, so column 4 is past the grid and checkTile reports nothing
    // there.
    EXPECT_FALSE(g.checkTile(4, 0));
    EXPECT_EQ(masks::toString(TileType::AboveSlope), "TileType.AboveSlope");
    g.setTile(1, 1, TileType::TopRight);
    g.clearTile(1, 1);
    // The check compares pointers, not values: the cleared cell owns a distinct record, and the
    // next line shows that its fields are the empty ones.
    EXPECT_NE(g.getTile(1, 1).get(), empty);  // a fresh empty record
    EXPECT_EQ(record(g.getTile(1, 1)), std::make_tuple(TileType::Empty, 0.0, 0.0));
    EXPECT_EQ(g.getTile(0, 1).get(), empty);  // its row's earlier cells still share the empty one
}

// The grid is INT32_MAX × INT32_MAX cells of one pixel. Each set cell costs the same block, so
// three cells far apart must bring storedCells to exactly three times the first count. Any row or
// column storage would break both the bound and that equality.
TEST(SlopedGrid, HugeGridsCostWhatTheyHold) {
    // Storing the rows or columns up to a far cell of this grid would take tens of gigabytes.
    constexpr Int far = INT32_MAX - 2;
    auto g = std::make_shared<SlopedGrid>(INT32_MAX, INT32_MAX, 1, 1);
    g->setTile(0, 0, TileType::TopRight);
    const std::size_t one = g->storedCells();
    EXPECT_GT(one, 0u);
    EXPECT_LE(one, std::size_t{1} << 16);  // a small block round the cell, not a row or a column
    g->setTile(3, far, TileType::Solid);
    g->setTile(far, 3, TileType::BottomLeft);
    EXPECT_EQ(g->storedCells(), 3 * one);
    EXPECT_EQ(record(g->getTile(3, far)), std::make_tuple(TileType::Solid, 0.0, 0.0));
    // BottomLeft is stored as BelowSlope with slope 1 and offset 0, the same mapping StoredRecords
    // checks on a small grid.
    EXPECT_EQ(record(g->getTile(far, 3)), std::make_tuple(TileType::BelowSlope, 1.0, 0.0));
    EXPECT_EQ(g->getTile(far, far).get(), SlopedGrid::_emptyTile().get());
    // Even right beside a stored cell, a cell that was never set still returns the shared empty
    // record.
    EXPECT_EQ(g->getTile(4, far).get(), SlopedGrid::_emptyTile().get());  // beside a stored cell
    // ge at the origin carries the grid. be at (3, far) puts the 1 × 1 box exactly on the Solid
    // cell, because tiles are one pixel wide.
    Entity ge, be(3, far);
    auto box = std::make_shared<masks::Hitbox>(1, 1);
    ge.set_mask(g);
    be.set_mask(box);
    EXPECT_TRUE(g->collide(*box));
    // One pixel to the right the box sits on the unset neighbour, so the collision ends.
    be.x = 4;
    EXPECT_FALSE(g->collide(*box));
}

// A slope cell's line is local y = yOffset + slope × local x, with y growing downward. The four
// corner kinds ignore their arguments and get slope ±1, with offset 0 or one full tile height.
// Other kinds keep their slope and scale yOffset by the tile height: 0.5 × 16 = 8, and for Solid 1
// × 16 = 16.
TEST(SlopedGrid, StoredRecords) {
    struct Case {
        TileType asked;
        double slope, yOffset;
        std::tuple<TileType, double, double> stored;
    };
    for (const Case& c : {
             // TopLeft gives y = 16 − x, solid above it, which is the cell's top-left half.
             // TopRight gives y = x, solid above, which is the top-right half.
             Case{TileType::TopLeft, 3, 0.9, {TileType::AboveSlope, -1, 16}},  // corner kinds ignore the arguments
             Case{TileType::TopRight, 3, 0.9, {TileType::AboveSlope, 1, 0}},
             Case{TileType::BottomLeft, 0, 0, {TileType::BelowSlope, 1, 0}},
             Case{TileType::BottomRight, 0, 0, {TileType::BelowSlope, -1, 16}},
             Case{TileType::AboveSlope, 0.5, 0.5, {TileType::AboveSlope, 0.5, 8}},  // yOffset in tile heights
             Case{TileType::Solid, 2, 1, {TileType::Solid, 2, 16}},
         }) {
        SlopedGrid g(64, 64, 16, 16);
        g.setTile(0, 0, c.asked, c.slope, c.yOffset);
        EXPECT_EQ(record(g.getTile(0, 0)), c.stored) << masks::toString(c.asked);
    }
}

// With usePositions set, setTile, setRect and clearRect take pixels and divide them by the tile
// size. (40, 20) falls in cell (2, 1), since 40 / 16 = 2.5 and 20 / 16 = 1.25. The 32 × 16
// rectangle covers cells 0 and 1 of row 0. tileAt still takes cells.
TEST(SlopedGrid, PositionsBecomeCells) {
    SlopedGrid g(64, 64, 16, 16);
    g.usePositions = true;
    g.setTile(40, 20, TileType::Solid);
    EXPECT_EQ(g.tileAt(2, 1)->type, TileType::Solid);
    g.setRect(0, 0, 32, 16);
    EXPECT_EQ(g.tileAt(0, 0)->type, TileType::Solid);
    EXPECT_EQ(g.tileAt(1, 0)->type, TileType::Solid);
    EXPECT_EQ(g.tileAt(2, 0)->type, TileType::Empty);
    g.clearRect(0, 0, 16, 16);
    EXPECT_EQ(g.tileAt(0, 0)->type, TileType::Empty);
}

// Cell (1, 1) covers pixels 16 to 32 on both axes. The point (24, 24) is local (8, 8), which lies
// on the line y = x. It counts as inside for TopRight (AboveSlope) but not for BottomLeft
// (BelowSlope), so a point on the line belongs to the above side. A flat line at offset 0.5 lies
// at y = 16 + 8 = 24. A NaN or huge x maps to no cell.
TEST(SlopedGrid, PointsAgainstCells) {
    struct Case {
        const char* what;
        TileType type;
        double slope, yOffset;
        double px, py;
        bool inside;
    };
    for (const Case& c : {
             Case{"upper-right half", TileType::TopRight, 0, 0, 28, 20, true},
             Case{"lower-left of TopRight", TileType::TopRight, 0, 0, 20, 28, false},
             Case{"on the TopRight diagonal", TileType::TopRight, 0, 0, 24, 24, true},
             Case{"lower-left half", TileType::BottomLeft, 0, 0, 20, 28, true},
             Case{"upper-right of BottomLeft", TileType::BottomLeft, 0, 0, 28, 20, false},
             Case{"on the BottomLeft diagonal", TileType::BottomLeft, 0, 0, 24, 24, false},
             Case{"on a flat line", TileType::AboveSlope, 0, 0.5, 21, 24, true},
             Case{"below a flat line", TileType::AboveSlope, 0, 0.5, 21, 25, false},
             Case{"solid cell", TileType::Solid, 0, 0, 17, 17, true},
             Case{"another cell", TileType::Solid, 0, 0, 33, 17, false},
             Case{"nowhere", TileType::Solid, 0, 0, std::nan(""), 17, false},
             Case{"far out", TileType::Solid, 0, 0, 1e30, 17, false},
         }) {
        SlopedGrid g(64, 64, 16, 16);
        g.setTile(1, 1, c.type, c.slope, c.yOffset);
        EXPECT_EQ(g.collidePoint(c.px, c.py), c.inside) << c.what;
    }
}

// The grid's one tile is at (0, 0) and is 16 pixels wide. Each case places a box at offset (x, y).
// For TopLeft (y = 16 − x), the box at (8, 4) has its top-left corner at (8, 4); the line there is
// at 8 and 4 ≤ 8, so it hits. At (12, 12) the line is at 4 and 12 > 4, so it misses. A BottomLeft
// box at (12, 0) has its bottom-left corner at (12, 4), which is above the line y = 12.
TEST(SlopedGrid, BoxesTestTheirDeepestCorner) {
    struct Case {
        const char* what;
        TileType type;
        Int w, h;
        double x, y;
        bool hit;
    };
    for (const Case& c : {
             Case{"top-right corner above TopRight", TileType::TopRight, 10, 10, 0, 0, true},
             Case{"bottom-left corner below BottomLeft", TileType::BottomLeft, 10, 10, 0, 0, true},
             Case{"corner above BottomLeft", TileType::BottomLeft, 4, 4, 12, 0, false},
             Case{"under a TopLeft slope", TileType::TopLeft, 4, 4, 12, 12, false},
             Case{"reaching into TopLeft", TileType::TopLeft, 4, 4, 8, 4, true},
             Case{"solid cell", TileType::Solid, 1, 1, 15, 15, true},
             Case{"next to it", TileType::Solid, 1, 1, 16, 0, false},
             Case{"huge box", TileType::BottomLeft, INT32_MAX, INT32_MAX, -1e9, -1e9, true},
             Case{"nowhere", TileType::Solid, 4, 4, std::nan(""), 0, false},
         }) {
        // Both entities sit 100 pixels in, so the box's offset from the grid is (c.x, c.y). All
        // three calls must agree: grid against box, box against grid, and grid against be.HITBOX.
        Entity ge(100, 100), be(100 + c.x, 100 + c.y);
        auto g = std::make_shared<SlopedGrid>(64, 64, 16, 16);
        g->setTile(0, 0, c.type);
        auto box = std::make_shared<masks::Hitbox>(c.w, c.h);
        ge.set_mask(g);
        be.set_mask(box);
        EXPECT_EQ(g->collide(*box), c.hit) << c.what;
        EXPECT_EQ(box->collide(*g), c.hit) << c.what;
        EXPECT_EQ(g->collide(*be.HITBOX), c.hit) << c.what;
    }
}

// Neither a plain Grid nor a Polygon collides with a SlopedGrid, in either direction, even though
// both grids have solid cells at the same place.
TEST(SlopedGrid, PlainGridsPolygonsAndItAreStrangers) {
    Entity a, b, c;
    auto sloped = std::make_shared<SlopedGrid>(64, 64, 16, 16);
    sloped->setRect(0, 0, 4, 4);
    auto grid = std::make_shared<masks::Grid>(64, 64, 16, 16);
    grid->setRect(0, 0, 4, 4);
    auto polygon = masks::Polygon::createPolygon(4, 10);
    a.set_mask(sloped);
    b.set_mask(grid);
    c.set_mask(polygon);
    EXPECT_FALSE(sloped->collide(*grid));
    EXPECT_FALSE(grid->collide(*sloped));
    EXPECT_FALSE(sloped->collide(*polygon));
    EXPECT_FALSE(polygon->collide(*sloped));
}

// The grid is one column by two rows, with the AboveSlope line in row 1. For slope 0.5 and offset
// 0.25 the line runs from y = 4 to 4 + 8 = 12. For slope 1 and offset −0.25 it starts at y = −4
// and enters through the top at x = 4. When the cell above is solid, the top side from 0 to 4 is
// drawn as well. For offset 0.5 the line meets the bottom at x = 8. A flat line at y = −8 draws
// nothing.
TEST(SlopedGrid, DebugDrawClipsSlopesToTheCell) {
    using Op = platform::Graphics::Op;
    struct Case {
        const char* what;
        double slope, yOffset;  // yOffset in tile heights
        bool solidAbove;
        std::vector<double> lines;  // x1, y1, x2, y2 of each line, in order
    };
    QVL::width = 64;
    QVL::height = 64;
    for (const Case& c : {
             Case{"inside the cell", 0.5, 0.25, false, {0, 4, 16, 12}},
             Case{"starts above, top side closed", 1, -0.25, true, {0, 0, 4, 0, 4, 0, 16, 12}},
             Case{"starts above, open", 1, -0.25, false, {4, 0, 16, 12}},
             // In the last row the bottom side is closed: its stretch comes first.
             Case{"leaves through the bottom", 1, 0.5, false, {8, 16, 16, 16, 0, 8, 8, 16}},
             Case{"flat above the cell", 0, -0.5, false, {}},
         }) {
        Entity e;
        auto g = std::make_shared<SlopedGrid>(16, 32, 16, 16);
        if (c.solidAbove) g->setTile(0, 0, TileType::Solid);
        g->setTile(0, 1, TileType::AboveSlope, c.slope, c.yOffset);
        e.set_mask(g);
        platform::Graphics gr;
        g->debugDraw(gr, 1, 1);
        std::vector<double> lines;
        for (std::size_t i = 0; i < gr.commands().size(); ++i) {
            const auto& cmd = gr.commands()[i];
            // A line is a MoveTo followed directly by a LineTo. Only lines with both ends at y ≥
            // 16 are kept, and they are shifted up by 16 into the cell's own coordinates.
            if (cmd.op == Op::MoveTo && i + 1 < gr.commands().size() && gr.commands()[i + 1].op == Op::LineTo) {
                const auto& to = gr.commands()[i + 1];
                // Lines of the cell in row 1 only, in cell units.
                if (cmd.v[1] >= 16 && to.v[1] >= 16)
                    for (double v : {cmd.v[0], cmd.v[1] - 16, to.v[0], to.v[1] - 16}) lines.push_back(v);
            }
        }
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

}  // namespace
