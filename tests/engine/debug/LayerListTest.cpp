/*
 * Tests the debug console's layer list, a panel that holds one text row per scene layer with its
 * entity count, followed by a "Masks" row. expectRows checks the row map, each row's place and
 * text, and the mask row's place and text. The tests feed counts through set and check row order,
 * replacement on a second set, the icon of a layer the scene hides, the sort comparator and
 * clipping to the panel's box. In a console paused in debug mode, they also check that clicking a
 * row toggles that layer's visibility and the drawing of masks.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/debug/LayerList.hpp"
#include "platform/display/HitTest.hpp"
#include "tests/engine/debug/ConsoleTestSupport.hpp"

namespace consoletest {
namespace {

using com::quorvel::debug::LayerList;
using Counts = std::map<Int, Int>;

// One expected row: the layer key, the row's y inside the list, and its label text.
struct Row {
    Int layer;
    Float y;
    std::string text;
};

// The size is asserted first and each expected layer must then be found, so the map holds exactly
// the expected layers, given no duplicates in rows.
void expectRows(const LayerList& list, const std::vector<Row>& rows, Float maskY) {
    ASSERT_EQ(list.labels().size(), rows.size());
    for (const Row& r : rows) {
        auto it = list.labels().find(r.layer);
        ASSERT_NE(it, list.labels().end()) << r.layer;
        EXPECT_EQ(it->second->get_y(), r.y);
        EXPECT_EQ(it->second->get_x(), 6);
        EXPECT_EQ(it->second->label->get_text(), r.text);
        EXPECT_EQ(it->second->get_parent(), &list);
    }
    ASSERT_TRUE(list.maskLabel());
    EXPECT_EQ(list.maskLabel()->get_y(), maskY);
    EXPECT_EQ(list.maskLabel()->label->get_text(), "Masks");
}

// From the cases, rows start at y 5 and step by 20 in ascending layer order, and a layer with
// count 0 gets no row (layer 2 in the first case). The mask row sits one step below the last row:
// 45 after two rows, 25 after one, 5 with none.
TEST(LayerList, RowsStandInLayerOrderWithTheMaskRowLast) {
    struct Case {
        Counts counts;
        std::vector<Row> rows;
        Float maskY;
    } cases[] = {
        {{{0, 3}, {2, 0}, {-1, 5}}, {{-1, 5, "Layer -1 [5]"}, {0, 25, "Layer 0 [3]"}}, 45},
        {{}, {}, 5},
        {{{7, 1}}, {{7, 5, "Layer 7 [1]"}}, 25},
    };
    // Each case builds a fresh Rig and list, so no row or mask label carries over between cases.
    for (const auto& c : cases) {
        Rig rig;
        LayerList list;
        list.set(c.counts);
        expectRows(list, c.rows, c.maskY);
    }
}

// A second set detaches the old layer rows and builds new ones, here layer 4 alone at y 5 with
// count 3. The mask label stays the very same object, and its display flag is left as it was.
TEST(LayerList, ASecondSetReplacesTheLayerRowsAndKeepsTheMaskRow) {
    Rig rig;
    LayerList list;
    list.set({{1, 2}, {4, 1}});
    auto maskRow = list.maskLabel();
    // The mask row is hidden before the second set to prove that set does not reset its display
    // flag.
    maskRow->set_display(false);
    auto oldRow = list.labels().at(1);
    list.set({{4, 3}});
    EXPECT_EQ(list.maskLabel(), maskRow);
    EXPECT_FALSE(maskRow->display);
    EXPECT_EQ(oldRow->get_parent(), nullptr);
    expectRows(list, {{4, 5, "Layer 4 [3]"}}, 25);
    // Counting the mask row among the children catches it being appended a second time when the
    // rows are rebuilt.
    int maskRows = 0;
    for (const auto& child : list.children()) maskRows += child == maskRow;
    EXPECT_EQ(maskRows, 1);
}

// The scene hides layer 2 before the list is built. Its row therefore starts with display false,
// with the inactive icon as a child and the active icon detached, while layer 3 stays shown.
TEST(LayerList, ALayerTheSceneHidesGetsTheShutEye) {
    Rig rig;
    rig.scene->showLayer(2, false);
    LayerList list;
    list.set({{2, 1}, {3, 1}});
    const auto& hidden = *list.labels().at(2);
    EXPECT_FALSE(hidden.display);
    EXPECT_EQ(hidden.inactive->get_parent(), &hidden);
    EXPECT_EQ(hidden.active->get_parent(), nullptr);
    EXPECT_TRUE(list.labels().at(3)->display);
    ASSERT_TRUE(hidden.inactive->bitmapData);
    EXPECT_EQ(hidden.inactive->bitmapData->get_width(), 20);
}

// The comparator returns a positive value, negative value or zero as a is above, below or equal to
// b. The extreme cases check that the sign stays right where a plain Int subtraction would
// overflow. Near values return the exact difference, for example 3 − (−2) = 5.
TEST(LayerList, LayerSortOrdersAscendingEvenFarApart) {
    Rig rig;
    LayerList list;
    struct Case {
        Int a, b, sign;
    } cases[] = {{3, -2, 1}, {-2, 3, -1}, {4, 4, 0}, {QVL::INT_MIN_VALUE, 1, -1}, {QVL::INT_MAX_VALUE, -1, 1}};
    for (const Case& c : cases) {
        Int d = list.layerSort(c.a, c.b);
        EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << " " << c.b;
    }
    EXPECT_EQ(list.layerSort(3, -2), 5);
    EXPECT_EQ(list.layerSort(-2, 3), -5);
}

// Ten rows sit at y 5 + 20i in a panel 100 high. The hit test finds row 0 at y 10 and row 4 (85 …
// 105) at y 90. At y 150, row 7 lies past the panel's height, so nothing is hit.
TEST(LayerList, RowsBelowThePanelAreCutOff) {
    Rig rig;
    LayerList list(250, 100);
    Counts many;
    for (Int layer = 0; layer < 10; ++layer) many[layer] = 1;
    list.set(many);
    EXPECT_EQ(platform::hitTest(list, 30, 10), list.labels().at(0)->label.get());
    EXPECT_EQ(platform::hitTest(list, 30, 90), list.labels().at(4)->label.get());
    EXPECT_EQ(platform::hitTest(list, 30, 150), nullptr);  // row 7, outside the box
}

// The layer list of an enabled console paused in debug mode: at x 1010, y 160 of a 1280 × 720 window.
struct PausedScene {
    // Two counters on layers −1 and 2 give two layer rows: row 0 is layer −1, row 1 is layer 2 and
    // row 2 is the mask row.
    Rig rig;
    std::shared_ptr<Counter> low = rig.add(100, 100, -1), high = rig.add(200, 100, 2);
    PausedScene() {
        rig.pauseInDebugMode();
        // One frame after pausing fills the list from the scene, so the rows exist before any
        // click.
        rig.frame();
    }
    // The middle of row i's text.
    void clickRow(int i) { rig.click(1010 + 6 + 40, 160 + 5 + 20 * i + 8); }
};

// Row 0 is layer −1 because rows go in ascending order. The first click hides that layer in the
// scene and marks its row hidden, and SCREEN_LIST drops `low`. The second click restores all
// three.
TEST(LayerList, ClickingALayerRowHidesAndShowsTheLayer) {
    PausedScene s;
    Console& c = *s.rig.console;
    ASSERT_TRUE(c._layerList->visible);
    EXPECT_EQ(c._layerList->get_x(), 1010);
    EXPECT_EQ(c._layerList->get_y(), 160);
    EXPECT_EQ(c.SCREEN_LIST.size(), 2u);

    s.clickRow(0);
    EXPECT_FALSE(s.rig.scene->layerVisible(-1));
    EXPECT_FALSE(c._layerList->labels().at(-1)->display);
    EXPECT_EQ(c.SCREEN_LIST, (Console::Entities{s.high}));

    s.clickRow(0);
    EXPECT_TRUE(s.rig.scene->layerVisible(-1));
    EXPECT_TRUE(c._layerList->labels().at(-1)->display);
    EXPECT_EQ(c.SCREEN_LIST.size(), 2u);
}

// With two layer rows, row 2 is the mask row. Clicking it flips the console's debugDraw and the
// row's display together.
TEST(LayerList, ClickingTheMaskRowTurnsMaskOutlinesOffAndOn) {
    PausedScene s;
    Console& c = *s.rig.console;
    EXPECT_TRUE(c.debugDraw);
    s.clickRow(2);
    EXPECT_FALSE(c.debugDraw);
    EXPECT_FALSE(c._layerList->maskLabel()->display);
    s.clickRow(2);
    EXPECT_TRUE(c.debugDraw);
}

}  // namespace
}  // namespace consoletest
