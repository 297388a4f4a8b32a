// Tile grids: cells, positions, the text and array forms, and the tests against boxes and grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "engine/masks/SlopedGrid.hpp"
#include "platform/core/Error.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using masks::Grid;
using masks::Hitbox;

namespace {

// The cells of the grid's first rows as text: '#' solid, '.' empty, one string per row.
std::vector<std::string> cells(const Grid& g) {
    // Reads every cell by column and row through getTileXY, so the strings show stored cells
    // whether or not the grid uses positions; a grid of 4 columns and 3 rows gives three strings
    // of four characters.
    std::vector<std::string> out;
    for (Int r = 0; r < g.rows; ++r) {
        std::string row;
        for (Int c = 0; c < g.columns; ++c) row += g.getTileXY(c, r) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

// Columns and rows are the size divided by the cell size and truncated: 70 / 16 gives 4 columns,
// while _width keeps the full 70 pixels.
TEST(Grid, SizesAndCells) {
    Grid g(64, 48, 16, 16);
    EXPECT_EQ((std::vector<Int>{g.columns, g.rows, g._width, g.get_tileWidth()}), (std::vector<Int>{4, 3, 64, 16}));
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "....", "...."}));
    Grid wide(70, 48, 16, 16);
    EXPECT_EQ(wide.columns, 4);
    EXPECT_EQ(wide._width, 70);
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has one element type; each maker has one zero size, the sloped grid's being its cell
    // height, and all expect the same error text.
    for (auto make : {+[] { Grid(64, 0, 16, 16); }, +[] { Grid(0, 4, 16, 16); }, +[] { Grid(64, 4, 0, 16); },
                      +[] { masks::SlopedGrid(64, 64, 16, 0); }}) {
        try {
            make();
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "Illegal Grid, sizes cannot be 0.");
        }
    }
}

TEST(Grid, OutsideCellsAreEmptyAndUnwritable) {
    Grid g(64, 48, 16, 16);
    // Column 4 is one past the last column (3) of a 4 × 3 grid.
    EXPECT_FALSE(g.checkTile(4, 0));
    g.setTile(4, 0);
    g.setTile(-1, 0);
    g.setTile(0, 3);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "....", "...."}));
    EXPECT_FALSE(g.getTile(-1, 0));
    EXPECT_EQ(g.storedCells(), 0u);  // nothing was stored for the dropped writes
    // The rectangle is clipped to the grid: from column 2, row 1, it covers only columns 2–3 and
    // rows 1–2.
    g.setRect(2, 1, 10, 10);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "..##", "..##"}));
    // Given only a position, clearRect empties just cell (3, 2), as the row "..#." shows.
    g.clearRect(3, 2);
    g.clearTile(2, 1);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "...#", "..#."}));
    // A zero width or a negative height sets nothing.
    g.setRect(0, 0, 0, 5);
    g.setRect(0, 0, 5, -1);
    EXPECT_EQ(cells(g)[0], "....");
}

TEST(Grid, PositionsBecomeCells) {
    Grid g(64, 48, 16, 16);
    // With the flag on, setTile and getTile take pixel positions: (35, 20) becomes column 35 / 16
    // = 2, row 20 / 16 = 1.
    g.usePositions = true;
    g.setTile(35, 20);
    EXPECT_TRUE(g.getTileXY(2, 1));
    EXPECT_TRUE(g.getTile(47, 31));
    EXPECT_FALSE(g.getTileXY(35, 20));  // by column and row whatever the flag says
    g.setRect(0, 0, 15, 40);            // narrower than a cell: covers none
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "..#.", "...."}));
    // A 32 × 16 rectangle at the origin spans columns 0–1 of row 0.
    g.setRect(0, 0, 32, 16);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"##..", "..#.", "...."}));
}

TEST(Grid, LoadsTheTextFormat) {
    struct Case {
        const char* what;
        std::string text, columnSep, rowSep;
        std::vector<std::string> expected;
    };
    // Each case's expected rows include what the preload left, so they show which cells the text
    // overwrites, clears or keeps; numbers above zero are solid, and signs, words and zero read as
    // empty.
    const std::vector<Case> cases{
        {"default separators", "1,0,1\n\n0,2", ",", "\n", {"#.#.", "##..", ".#.."}},
        {"an empty field keeps its cell", "1,,1", ",", "\n", {"####", "##..", "...."}},
        {"a blank field clears it", "1, ,1", ",", "\n", {"#.#.", "##..", "...."}},
        {"words, signs and zeros read as empty", "true,-1,0,+3", ",", "\n", {"...#", "##..", "...."}},
        {"trailing text after a number", "1\r,2x,  7", ",", "\n", {"###.", "##..", "...."}},
        {"hexadecimal after 0x or 0X", "0x10,0X1f,0x0,0X", ",", "\n", {"##..", "##..", "...."}},
        {"hexadecimal stops at a non-digit and never wraps",
         "0xg,0x1g,0XFFFFFFFF,0x000000000000000000000001",
         ",",
         "\n",
         {".###", "##..", "...."}},
        {"hexadecimal of any length", "0x0000,0xfffffffffffffffffffffffff", ",", "\n", {".#..", "##..", "...."}},
        {"0x only at the very start", " 0x1,-0x1,+0x1,0x-1", ",", "\n", {"....", "##..", "...."}},
        {"overflowing numbers keep their sign",
         "99999999999999999999,-99999999999999999999",
         ",",
         "\n",
         {"#...", "##..", "...."}},
        {"fields and rows beyond the grid are dropped",
         "0,0,0,0,1,1\n0\n0\n1,1,1,1",
         ",",
         "\n",
         {"....", ".#..", "...."}},
        {"custom separators", "0;1|1;0", ";", "|", {".#..", "#...", "...."}},
        {"multi-character separators", "1::0::1<>0", "::", "<>", {"#.#.", ".#..", "...."}},
        {"an empty column separator splits characters", "0101\n1", "", "\n", {".#.#", "##..", "...."}},
        {"an empty row separator splits characters", "010", ",", "", {"....", "##..", "...."}},
        {"empty text", "", ",", "\n", {"####", "##..", "...."}},
    };
    for (const Case& c : cases) {
        Grid g(64, 48, 16, 16);
        // Two cases preload every cell of row 0 so a kept cell shows as '#'; the rest preload
        // "0\n1,1", leaving row 1 solid in its first two cells, which a blank or missing row then
        // keeps.
        g.loadFromString(c.what == std::string("empty text") || c.what == std::string("an empty field keeps its cell")
                             ? "1,1,1,1\n1,1"
                             : "0\n1,1");
        g.loadFromString(c.text, c.columnSep, c.rowSep);
        EXPECT_EQ(cells(g), c.expected) << c.what;
    }
}

TEST(Grid, SavesTheTextFormatAndLoadsItBack) {
    Grid g(32, 32, 16, 16);
    g.setTile(0, 0);
    // The default words are "true" and "false", with "," between cells and "\n" between rows.
    EXPECT_EQ(g.saveToString(), "true,false\nfalse,false");
    const std::string numbers = g.saveToString(";", "|", "1", "0");
    EXPECT_EQ(numbers, "1;0|0;0");
    // Reloading the default words empties the grid, since words read as empty.
    g.loadFromString(g.saveToString());  // the default words read as empty
    EXPECT_EQ(cells(g), (std::vector<std::string>{"..", ".."}));
    g.loadFromString(numbers, ";", "|");
    EXPECT_EQ(cells(g), (std::vector<std::string>{"#.", ".."}));
    // A grid with rows but no columns writes only the row separators.
    EXPECT_EQ(Grid(8, 48, 16, 16).saveToString(), "\n\n");
    EXPECT_EQ(Grid(8, 8, 16, 16).saveToString(), "");
}

TEST(Grid, LoadsTwoDimensionalArrays) {
    Grid g(48, 48, 16, 16);
    // All nine cells start solid so the loads show which ones they change.
    g.setRect(0, 0, 3, 3);
    // A value above zero is solid; a short row clears the rest of its row (row 1 becomes "#.."),
    // while rows the array lacks keep their cells (row 2 stays "###").
    g.loadFrom2DArray({{1, 0, 3}, {1}});
    EXPECT_EQ(cells(g), (std::vector<std::string>{"#.#", "#..", "###"}));
    g.loadFrom2DArray({});
    EXPECT_EQ(cells(g)[2], "###");
    g.loadFrom2DArray({{0, 0, 0, 0, 0, 1}, {0}, {0}, {0}, {1}});  // beyond the grid: dropped
    EXPECT_EQ(cells(g), (std::vector<std::string>{"...", "...", "..."}));
}

TEST(Grid, ClonesCellsNotParentOrFlag) {
    Entity e;
    // A 64 × 48 grid of 16 × 8 cells at offset (3, 4); the position (20, 20) with the flag on
    // becomes cell (1, 2).
    auto g = std::make_shared<Grid>(64, 48, 16, 8, 3, 4);
    g->usePositions = true;
    g->setTile(20, 20);
    e.set_mask(g);
    auto copy = g->clone();
    EXPECT_EQ(cells(*copy), cells(*g));
    EXPECT_EQ((std::vector<Int>{copy->_width, copy->_height, copy->get_tileWidth(), copy->get_tileHeight(), copy->_x,
                                copy->_y}),
              (std::vector<Int>{64, 48, 16, 8, 3, 4}));
    EXPECT_EQ(copy->get_parent(), nullptr);
    EXPECT_FALSE(copy->usePositions);
    // Writing the copy leaves the original's cells unchanged.
    copy->setTileXY(0, 0);
    EXPECT_FALSE(g->getTileXY(0, 0));
}

// A grid of 16-pixel cells at the origin whose only solid cell is (0, 0), and a box entity.
struct GridAndBox {
    Entity ge, be;
    std::shared_ptr<Grid> grid = std::make_shared<Grid>(64, 64, 16, 16);
    std::shared_ptr<Hitbox> box;
    // Both entities stand at the origin, so the solid cell covers pixels 0–15 on each axis until a
    // test moves the box's entity.
    GridAndBox(Int w, Int h) : box(std::make_shared<Hitbox>(w, h)) {
        grid->setTile(0, 0);
        ge.set_mask(grid);
        be.set_mask(box);
    }
};

TEST(Grid, BoxesAtTheEdgesOfCells) {
    struct Case {
        const char* what;
        Int w, h;
        double x, y;
        bool hit;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {
             // A box at 16 only touches the solid cell's right edge and misses; at 15 it overlaps
             // by one pixel; at −5, four wide, it ends at −1 and the case expects a hit, while at
             // −20 it does not.
             Case{"next cell", 16, 16, 16, 0, false},
             Case{"one pixel into the cell", 16, 16, 15, 0, true},
             Case{"left of the grid, truncated into column 0", 4, 4, -5, 0, true},
             Case{"further left", 4, 4, -20, 0, false},
             Case{"below", 16, 16, 0, 16, false},
             Case{"huge box over the grid", INT32_MAX, INT32_MAX, -1e9, -1e9, true},
             Case{"far away", 16, 16, 1e15, 1e15, false},
             Case{"at infinity", 16, 16, -inf, 0, false},
             Case{"nowhere", 16, 16, std::nan(""), 0, false},
         }) {
        GridAndBox s(c.w, c.h);
        s.be.x = c.x;
        s.be.y = c.y;
        // Each case is checked from both sides, so both masks' dispatch entries must agree.
        EXPECT_EQ(s.grid->collide(*s.box), c.hit) << c.what;
        EXPECT_EQ(s.box->collide(*s.grid), c.hit) << c.what;
        // The plain hit box of the box's entity is the same rectangle.
        EXPECT_EQ(s.grid->collide(*s.be.HITBOX), c.hit) << c.what;
    }
}

TEST(Grid, BoxTestsWriteTheSharedRectangle) {
    GridAndBox s(4, 4);
    s.ge.x = 100;
    s.be.x = 130;
    // The box test leaves in QVL::rect the box's position relative to the grid: 130 − 100 = 30.
    s.grid->collide(*s.box);
    EXPECT_EQ(QVL::rect.x, 30);
}

TEST(Grid, GridAgainstGrid) {
    struct Case {
        const char* what;
        Int twB;
        double bx, by;
        bool hit;
    };
    for (const Case& c : {
             // Grid a spans 0–64, so b at 64 meets it only along an edge; a 4-pixel cell at (12,
             // 12) covers 12–16, inside the solid 0–16 cell, while at 16 it covers 16–20, outside
             // it.
             Case{"same cell", 16, 0, 0, true},
             Case{"sharing only an edge", 16, 64, 0, false},
             Case{"finer grid over the solid cell", 4, 12, 12, true},
             Case{"finer grid beside it", 4, 16, 0, false},
             Case{"coarser other", 32, -16, -16, true},
             Case{"far apart", 16, 1e6, 0, false},
         }) {
        Entity a, b;
        auto ga = std::make_shared<Grid>(64, 64, 16, 16), gb = std::make_shared<Grid>(64, 64, c.twB, c.twB);
        ga->setTile(0, 0);
        gb->setTile(0, 0);
        a.set_mask(ga);
        b.set_mask(gb);
        b.x = c.bx;
        b.y = c.by;
        // Both orders, since each grid's entry is reached from the other's collide call.
        EXPECT_EQ(ga->collide(*gb), c.hit) << c.what;
        EXPECT_EQ(gb->collide(*ga), c.hit) << c.what;
    }
}

// Grid against grid by sampling the whole overlap on the finer lattice, with no shortcut: what the
// stored-chunk walk must agree with.
bool sampledEverywhere(const Grid& a, const Grid& b) {
    // Bounds that only touch still go on to sampling, since only strictly separate bounds return
    // early.
    const double ax = a.worldX(), ay = a.worldY(), bx = b.worldX(), by = b.worldY();
    if (ax + a._width < bx || ax > bx + b._width || ay + a._height < by || ay > by + b._height) return false;
    const double twA = a._tile.width, thA = a._tile.height, twB = b._tile.width, thB = b._tile.height;
    const double left = std::max(ax, bx), top = std::max(ay, by);
    const double right = std::min(ax + a._width, bx + b._width), bottom = std::min(ay + a._height, by + b._height);
    // The step is the finer cell size, and the lattice is anchored at the finer grid's origin;
    // with cells of 16 and 4 and b at 12, samples run 12, 16, 20 and on.
    const double sw = std::min(twA, twB), gx = twB <= twA ? bx : ax;
    const double sh = std::min(thA, thB), gy = thB <= thA ? by : ay;
    auto cell = [](double d, double size) { return static_cast<Int>(std::trunc(d / size)); };
    // Truncating the offset from the anchor starts the walk at a lattice point near the overlap's
    // top and left edges.
    for (double y = gy + std::trunc((top - gy) / sh) * sh; y < bottom; y += sh)
        for (double x = gx + std::trunc((left - gx) / sw) * sw; x < right; x += sw) {
            const Int rA = cell(y - ay, thA), rB = cell(y - by, thB);
            // Each sample checks the cells under its first and last pixel (offset size − 1) on
            // each axis, four pairs, so a sample straddling a cell boundary in either grid is
            // caught.
            const Int rA2 = cell(y - ay + sh - 1, thA), rB2 = cell(y - by + sh - 1, thB);
            const Int cA = cell(x - ax, twA), cB = cell(x - bx, twB);
            const Int cA2 = cell(x - ax + sw - 1, twA), cB2 = cell(x - bx + sw - 1, twB);
            if ((a.getTileXY(cA, rA) && b.getTileXY(cB, rB)) || (a.getTileXY(cA2, rA) && b.getTileXY(cB2, rB)) ||
                (a.getTileXY(cA, rA2) && b.getTileXY(cB, rB2)) || (a.getTileXY(cA2, rA2) && b.getTileXY(cB2, rB2)))
                return true;
        }
    return false;
}

TEST(Grid, GridAgainstGridAgreesWithSamplingTheWholeOverlap) {
    // Grids of up to 120 × 120 cells (past one storage block) with a few solid cells, of unequal
    // cell sizes, at random places round each other.
    std::mt19937 random(21);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int hits = 0;
    for (int round = 0; round < 300; ++round) {
        Entity a, b;
        auto make = [&] {
            const Int tw = pick(1, 12), th = pick(1, 12);
            auto g = std::make_shared<Grid>(tw * pick(1, 120), th * pick(1, 120), tw, th);
            for (int k = pick(1, 6); k > 0; --k) g->setTile(pick(0, g->columns - 1), pick(0, g->rows - 1));
            return g;
        };
        auto ga = make(), gb = make();
        a.set_mask(ga);
        b.set_mask(gb);
        // Grid b lands anywhere from one width before grid a to one width after, so some rounds
        // overlap and others do not.
        b.x = pick(-ga->_width, ga->_width);
        b.y = pick(-ga->_height, ga->_height);
        // Now and then a solid cell of each under one pixel that both grids cover.
        const Int x0 = std::max<Int>(0, static_cast<Int>(b.x)), y0 = std::max<Int>(0, static_cast<Int>(b.y));
        const Int x1 = std::min<Int>(ga->_width, static_cast<Int>(b.x) + gb->_width);
        const Int y1 = std::min<Int>(ga->_height, static_cast<Int>(b.y) + gb->_height);
        if (round % 2 && x0 < x1 && y0 < y1) {
            const Int px = pick(x0, x1 - 1), py = pick(y0, y1 - 1);
            ga->setTile(px / ga->get_tileWidth(), py / ga->get_tileHeight());
            // The same pixel in grid b's cells is its offset from b's position divided by b's cell
            // size.
            gb->setTile(static_cast<Int>((px - b.x) / gb->get_tileWidth()),
                        static_cast<Int>((py - b.y) / gb->get_tileHeight()));
        }
        const bool expected = sampledEverywhere(*ga, *gb);
        hits += expected;
        ASSERT_EQ(ga->collide(*gb), expected) << "round " << round;
        // The sampler is called with its arguments swapped for the reverse question, since it
        // reads bounds and cells per argument.
        ASSERT_EQ(gb->collide(*ga), sampledEverywhere(*gb, *ga)) << "round " << round;
    }
    EXPECT_GT(hits, 50);  // the draw meets both answers often
    EXPECT_LT(hits, 250);
}

TEST(Grid, FarOutGridsStillStepThroughTheirOverlap) {
    // At 1e17 adding a 4-pixel step to a coordinate leaves it unchanged.
    Entity a(1e17, 0), b(1e17, 0);
    // Grid a's solid cell 3 spans 48–64 and grid b's cell 0 spans 0–4, so they miss; filling b's
    // first 16 cells of row 0 reaches 48–64 and hits.
    auto ga = std::make_shared<Grid>(64, 64, 16, 16), gb = std::make_shared<Grid>(64, 64, 4, 4);
    ga->setTile(3, 0);
    gb->setTile(0, 0);
    a.set_mask(ga);
    b.set_mask(gb);
    EXPECT_FALSE(ga->collide(*gb));
    gb->setRect(0, 0, 16, 1);
    EXPECT_TRUE(ga->collide(*gb));
}

TEST(Grid, NegativeTileSizesEndTheirScans) {
    Entity a, b;
    auto ga = std::make_shared<Grid>(-64, 64, -16, 16), gb = std::make_shared<Grid>(64, 64, 16, 16);
    // −64 / −16 still gives 4 columns.
    EXPECT_EQ(ga->columns, 4);
    ga->setRect(0, 0, 4, 4);
    gb->setRect(0, 0, 4, 4);
    a.set_mask(ga);
    b.set_mask(gb);
    EXPECT_FALSE(ga->collide(*gb));  // no lattice to sample: no hit, and no endless stepping
    EXPECT_FALSE(gb->collide(*ga));
    auto box = std::make_shared<Hitbox>(8, 8);
    Entity c;
    c.set_mask(box);
    c.x = -30;
    EXPECT_TRUE(ga->collide(*box));  // its cell 1 runs leftward, from −16 to −32
    c.x = 30;
    EXPECT_FALSE(ga->collide(*box));
    // Drawing this grid with a screen set adds no commands.
    platform::Graphics g;
    QVL::width = 640;
    QVL::height = 480;
    ga->debugDraw(g, 1, 1);
    EXPECT_TRUE(g.empty());
}

TEST(Grid, HugeGridsCostWhatTheyHold) {
    // Allocating the rows or columns up to a far cell of this grid would take gigabytes.
    constexpr Int far = INT32_MAX - 2;
    // Rows are INT32_MAX / 1, so cell indices reach the top of the Int range.
    auto huge = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1, 1);
    EXPECT_EQ(huge->rows, INT32_MAX);
    huge->setTile(1000, 1000);
    const std::size_t one = huge->storedCells();
    EXPECT_GT(one, 0u);
    EXPECT_LE(one, std::size_t{1} << 16);  // a small block round the cell, not a row or a column
    huge->setTile(3, far);
    huge->setTile(far, 3);
    huge->setTile(far, far);
    // Each far cell costs the same single block as the first, so the count grows by exactly one
    // block per cell.
    EXPECT_EQ(huge->storedCells(), 4 * one);
    huge->clearTile(far / 2, far / 2);  // clearing where nothing is stored stores nothing
    EXPECT_EQ(huge->storedCells(), 4 * one);
    // The neighbours (far − 1, far) and (4, far) share a block with set cells yet stay empty.
    EXPECT_EQ((std::vector<bool>{huge->getTileXY(1000, 1000), huge->getTileXY(3, far), huge->getTileXY(far, 3),
                                 huge->getTileXY(far, far), huge->getTileXY(far - 1, far), huge->getTileXY(4, far)}),
              (std::vector<bool>{true, true, true, true, false, false}));
    // A clone stores the same blocks, not more.
    EXPECT_EQ(huge->clone()->storedCells(), 4 * one);
}

TEST(Grid, HugeGridsCollideAtTheirFarCells) {
    constexpr Int far = INT32_MAX - 2;
    Entity a, b;
    auto huge = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1, 1);
    huge->setTile(1000, 1000);
    huge->setTile(far, far);
    a.set_mask(huge);
    auto other = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1, 1);
    other->setTile(far, far);
    b.set_mask(other);
    EXPECT_TRUE(huge->collide(*other));
    EXPECT_TRUE(other->collide(*huge));
    // Moving b one pixel puts its far cell at far + 1, beside huge's far cell, and off every solid
    // cell of huge.
    b.x = 1;
    EXPECT_FALSE(huge->collide(*other));
    EXPECT_FALSE(other->collide(*huge));
    // A coarse grid whose last cell covers the fine grid's far cell, then the cells above it.
    auto coarse = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1 << 20, 1 << 20);
    // Cell 2046 of 2^20 spans 2046 · 2^20 to 2047 · 2^20; shifted by 2^20 it ends at 2^31, so it
    // covers far = 2^31 − 3 on both axes.
    coarse->setTile(2046, 2046);
    b.set_mask(coarse);
    b.x = b.y = 1 << 20;
    EXPECT_TRUE(huge->collide(*coarse));
    EXPECT_TRUE(coarse->collide(*huge));
    // With no vertical shift the cell ends at 2047 · 2^20 = 2146435072, below far on that axis.
    b.y = 0;
    EXPECT_FALSE(huge->collide(*coarse));
    EXPECT_FALSE(coarse->collide(*huge));
    auto box = std::make_shared<Hitbox>(INT32_MAX, INT32_MAX);
    Entity c(-5, -5);
    c.set_mask(box);
    // The box runs from −5 to beyond far, so it covers (1000, 1000).
    EXPECT_TRUE(huge->collide(*box));
    c.x = c.y = far - 3;  // only the far cell lies under it
    EXPECT_TRUE(huge->collide(*box));
    // The box now starts one pixel past the far cell.
    c.x = far + 1;
    EXPECT_FALSE(huge->collide(*box));
}

TEST(Grid, PixelMasksAreNotTestedButTraced) {
    harness::TraceCapture traces;
    Entity a, b;
    auto grid = std::make_shared<Grid>(16, 16, 16, 16);
    grid->setTile(0, 0);
    auto pixels = std::make_shared<masks::Pixelmask>(std::make_shared<platform::BitmapData>(16, 16, true, 0xFF000000u));
    a.set_mask(grid);
    b.set_mask(pixels);
    // Both orders answer false, and the capture must hold exactly two lines.
    EXPECT_FALSE(grid->collide(*pixels));
    EXPECT_FALSE(pixels->collide(*grid));
    ASSERT_EQ(traces.lines().size(), 2u);
    // The first line names the grid and gives the platform's reason.
    EXPECT_NE(traces.lines()[0].find("Grid:"), std::string::npos);
    EXPECT_NE(traces.lines()[0].find(
                  "Pixelmasks will not work on this target because the platform does not implement bitmap hit tests."),
              std::string::npos);
}

TEST(Grid, DebugDrawShowsSolidCellsAndInnerEdges) {
    QVL::width = 64;
    QVL::height = 64;
    Entity e(10, 0);
    auto g = std::make_shared<Grid>(48, 16, 16, 16);
    g->setTile(0, 0);
    g->setTile(1, 0);
    e.set_mask(g);
    platform::Graphics gr;
    // The first scale multiplies x: the grid's entity at 10 gives 20 for the first cell's left
    // edge.
    g->debugDraw(gr, 2, 1);
    using Op = platform::Graphics::Op;
    std::vector<Op> ops;
    // Only the order of drawing operations is compared here; values and colours are checked one by
    // one below.
    for (const auto& c : gr.commands()) ops.push_back(c.op);
    // Two squares; only the second cell faces an empty cell inside the grid (to its right).
    EXPECT_EQ(ops, (std::vector<Op>{Op::LineStyle, Op::Rect, Op::LineStyle, Op::Rect, Op::LineStyle, Op::MoveTo,
                                    Op::LineTo}));
    EXPECT_EQ(gr.commands()[1].v[0], 20);  // (0 + 10) × 2
    EXPECT_EQ(gr.commands()[3].v[0], 52);  // (16 + 10) × 2
    EXPECT_EQ(gr.commands()[5].v[0], 84);  // the right side: 52 + 32
    // The style set before the inner edge is blue.
    EXPECT_EQ(gr.commands()[4].color, 0x0000FF);
    // Off screen nothing is drawn.
    platform::Graphics none;
    // A grid far past the 64-pixel screen, or at a position that is not a number, draws nothing.
    e.x = 1e6;
    g->debugDraw(none, 1, 1);
    e.x = std::nan("");
    g->debugDraw(none, 1, 1);
    EXPECT_TRUE(none.empty());
}

}  // namespace
