// Tile grids: cells, positions, the text and array forms, and the tests against boxes and grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "engine/masks/SlopedGrid.hpp"
#include "platform/Error.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using masks::Grid;
using masks::Hitbox;

namespace {

// The cells of the grid's first rows as text: '#' solid, '.' empty, one string per row.
std::vector<std::string> cells(const Grid& g) {
    std::vector<std::string> out;
    for (Int r = 0; r < g.rows; ++r) {
        std::string row;
        for (Int c = 0; c < g.columns; ++c) row += g.getTileXY(c, r) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

TEST(Grid, SizesAndCells) {
    Grid g(64, 48, 16, 16);
    EXPECT_EQ((std::vector<Int>{g.columns, g.rows, g._width, g.get_tileWidth()}), (std::vector<Int>{4, 3, 64, 16}));
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "....", "...."}));
    Grid wide(70, 48, 16, 16);
    EXPECT_EQ(wide.columns, 4);
    EXPECT_EQ(wide._width, 70);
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
    EXPECT_FALSE(g.checkTile(4, 0));
    g.setTile(4, 0);
    g.setTile(-1, 0);
    g.setTile(0, 3);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "....", "...."}));
    EXPECT_FALSE(g.getTile(-1, 0));
    EXPECT_EQ(g.storedRows(), 0);  // nothing was stored for the dropped writes
    g.setRect(2, 1, 10, 10);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "..##", "..##"}));
    g.clearRect(3, 2);
    g.clearTile(2, 1);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "...#", "..#."}));
    g.setRect(0, 0, 0, 5);
    g.setRect(0, 0, 5, -1);
    EXPECT_EQ(cells(g)[0], "....");
}

TEST(Grid, PositionsBecomeCells) {
    Grid g(64, 48, 16, 16);
    g.usePositions = true;
    g.setTile(35, 20);
    EXPECT_TRUE(g.getTileXY(2, 1));
    EXPECT_TRUE(g.getTile(47, 31));
    EXPECT_FALSE(g.getTileXY(35, 20));  // by column and row whatever the flag says
    g.setRect(0, 0, 15, 40);            // narrower than a cell: covers none
    EXPECT_EQ(cells(g), (std::vector<std::string>{"....", "..#.", "...."}));
    g.setRect(0, 0, 32, 16);
    EXPECT_EQ(cells(g), (std::vector<std::string>{"##..", "..#.", "...."}));
}

TEST(Grid, LoadsTheTextFormat) {
    struct Case {
        const char* what;
        std::string text, columnSep, rowSep;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"default separators", "1,0,1\n\n0,2", ",", "\n", {"#.#.", "##..", ".#.."}},
        {"an empty field keeps its cell", "1,,1", ",", "\n", {"####", "##..", "...."}},
        {"a blank field clears it", "1, ,1", ",", "\n", {"#.#.", "##..", "...."}},
        {"words, signs and zeros read as empty", "true,-1,0,+3", ",", "\n", {"...#", "##..", "...."}},
        {"trailing text after a number", "1\r,2x,  7", ",", "\n", {"###.", "##..", "...."}},
        {"hexadecimal is not read", "0x1,0X0,1", ",", "\n", {"..#.", "##..", "...."}},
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
    EXPECT_EQ(g.saveToString(), "true,false\nfalse,false");
    const std::string numbers = g.saveToString(";", "|", "1", "0");
    EXPECT_EQ(numbers, "1;0|0;0");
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
    g.setRect(0, 0, 3, 3);
    g.loadFrom2DArray({{1, 0, 3}, {1}});
    EXPECT_EQ(cells(g), (std::vector<std::string>{"#.#", "#..", "###"}));
    g.loadFrom2DArray({});
    EXPECT_EQ(cells(g)[2], "###");
    g.loadFrom2DArray({{0, 0, 0, 0, 0, 1}, {0}, {0}, {0}, {1}});  // beyond the grid: dropped
    EXPECT_EQ(cells(g), (std::vector<std::string>{"...", "...", "..."}));
}

TEST(Grid, ClonesCellsNotParentOrFlag) {
    Entity e;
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
    copy->setTileXY(0, 0);
    EXPECT_FALSE(g->getTileXY(0, 0));
}

// A grid of 16-pixel cells at the origin whose only solid cell is (0, 0), and a box entity.
struct GridAndBox {
    Entity ge, be;
    std::shared_ptr<Grid> grid = std::make_shared<Grid>(64, 64, 16, 16);
    std::shared_ptr<Hitbox> box;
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
        EXPECT_EQ(ga->collide(*gb), c.hit) << c.what;
        EXPECT_EQ(gb->collide(*ga), c.hit) << c.what;
    }
}

TEST(Grid, FarOutGridsStillStepThroughTheirOverlap) {
    // At 1e17 adding a 4-pixel step to a coordinate leaves it unchanged.
    Entity a(1e17, 0), b(1e17, 0);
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
    platform::Graphics g;
    QVL::width = 640;
    QVL::height = 480;
    ga->debugDraw(g, 1, 1);
    EXPECT_TRUE(g.empty());
}

TEST(Grid, HugeGridsCostWhatTheyHold) {
    // Allocating every row of this grid up front would take gigabytes.
    Entity a, b;
    auto huge = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1, 1);
    EXPECT_EQ(huge->rows, INT32_MAX);
    huge->setTile(1000, 1000);
    EXPECT_TRUE(huge->getTileXY(1000, 1000));
    EXPECT_EQ(huge->storedRows(), 1001);
    a.set_mask(huge);
    auto other = std::make_shared<Grid>(INT32_MAX, INT32_MAX, 1, 1);
    other->setTile(1000, 1000);
    b.set_mask(other);
    EXPECT_TRUE(huge->collide(*other));
    b.x = 1;
    EXPECT_FALSE(huge->collide(*other));
    auto box = std::make_shared<Hitbox>(INT32_MAX, INT32_MAX);
    Entity c(-5, -5);
    c.set_mask(box);
    EXPECT_TRUE(huge->collide(*box));
}

TEST(Grid, PixelMasksAreNotTestedButTraced) {
    harness::TraceCapture traces;
    Entity a, b;
    auto grid = std::make_shared<Grid>(16, 16, 16, 16);
    grid->setTile(0, 0);
    auto pixels = std::make_shared<masks::Pixelmask>(std::make_shared<platform::BitmapData>(16, 16, true, 0xFF000000u));
    a.set_mask(grid);
    b.set_mask(pixels);
    EXPECT_FALSE(grid->collide(*pixels));
    EXPECT_FALSE(pixels->collide(*grid));
    ASSERT_EQ(traces.lines().size(), 2u);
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
    g->debugDraw(gr, 2, 1);
    using Op = platform::Graphics::Op;
    std::vector<Op> ops;
    for (const auto& c : gr.commands()) ops.push_back(c.op);
    // Two squares; only the second cell faces an empty cell inside the grid (to its right).
    EXPECT_EQ(ops, (std::vector<Op>{Op::LineStyle, Op::Rect, Op::LineStyle, Op::Rect, Op::LineStyle, Op::MoveTo,
                                    Op::LineTo}));
    EXPECT_EQ(gr.commands()[1].v[0], 20);  // (0 + 10) × 2
    EXPECT_EQ(gr.commands()[3].v[0], 52);  // (16 + 10) × 2
    EXPECT_EQ(gr.commands()[5].v[0], 84);  // the right side: 52 + 32
    EXPECT_EQ(gr.commands()[4].color, 0x0000FF);
    // Off screen nothing is drawn.
    platform::Graphics none;
    e.x = 1e6;
    g->debugDraw(none, 1, 1);
    e.x = std::nan("");
    g->debugDraw(none, 1, 1);
    EXPECT_TRUE(none.empty());
}

}  // namespace
