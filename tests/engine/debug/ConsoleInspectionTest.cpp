/*
 * Drives the debug console through the Rig harness with simulated keys and mouse events. It checks
 * pausing and single-stepping, the bar's mode, play and step buttons, rectangle and keyboard
 * selection, moving the selection or panning the camera, the debug panel's text, entity outlines
 * and per-layer counts. Most tests build a Crowd, which pauses the console in debug mode over
 * three Counter entities at known positions, so rectangles and offsets can be checked against
 * exact numbers. Results are read straight from the console's underscored members and its lists,
 * such as SELECT_LIST, ENTITY_LIST and LAYER_LIST.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Screen.hpp"
#include "engine/debug/LayerList.hpp"
#include "engine/input/Key.hpp"
#include "engine/masks/Circle.hpp"
#include "tests/engine/debug/ConsoleTestSupport.hpp"

namespace consoletest {
namespace {

using com::quorvel::utils::Key;
using Op = platform::Graphics::Op;

// Where the buttons are at 1280 pixels wide: the bar at x 657, 20-pixel icons side by side.
constexpr Float kPlayX = 657 + 25, kStepX = 657 + 45, kButtonY = 10;

TEST(ConsolePause, TheToggleKeyPausesAndResumesTheEngine) {
    Rig rig;
    auto e = rig.add(100, 100);
    rig.console->enable();
    rig.h.frames(3);
    // Rig::add puts the entity on the scene from the next frame, and each of the three frames
    // updates it, so the count starts at 3.
    int before = e->updates;
    EXPECT_EQ(before, 3);

    rig.tap(Key::TILDE);
    EXPECT_TRUE(rig.console->_paused);
    EXPECT_TRUE(rig.engine->paused);
    // Debug mode is the starting mode: its panel and the layer list show.
    EXPECT_TRUE(rig.console->_debRead->visible);
    EXPECT_FALSE(rig.console->_logRead->visible);
    EXPECT_TRUE(rig.console->_back->visible);
    EXPECT_TRUE(rig.console->_layerList->visible);
    before = e->updates;
    rig.h.frames(5);
    // Five frames while paused must leave the update count where it was.
    EXPECT_EQ(e->updates, before);

    rig.tap(Key::TILDE);
    EXPECT_FALSE(rig.console->_paused);
    EXPECT_FALSE(rig.engine->paused);
    EXPECT_FALSE(rig.console->_layerList->visible);
    rig.h.frames(2);
    EXPECT_EQ(e->updates, before + 3);  // the frame of the second tap's release too
}

TEST(ConsolePause, StepRunsExactlyOneUpdateAndRender) {
    Rig rig;
    auto e = rig.add(100, 100);
    rig.pauseInDebugMode();
    int before = e->updates;
    // frameList is held to at most 10 records, so one step adds one record only until that cap is
    // reached.
    auto frames = rig.engine->frameList().size();
    rig.console->stepFrame();
    EXPECT_EQ(e->updates, before + 1);
    EXPECT_EQ(rig.engine->frameList().size(), std::min<std::size_t>(frames + 1, 10));

    // The step button: one press, one step, however long the button is held.
    rig.moveMouse(kStepX, kButtonY);
    rig.h.post(platform::MouseButtonDown{platform::MouseButton::LEFT});
    rig.h.frames(3);
    rig.h.post(platform::MouseButtonUp{platform::MouseButton::LEFT});
    rig.frame();
    // Three frames with the button down, plus the release frame, add only one update after the
    // earlier stepFrame call, giving before + 2.
    EXPECT_EQ(e->updates, before + 2);
    // The step icon is fully opaque while the pointer is over it and drops to half opacity one
    // frame after the pointer leaves for (400, 400).
    EXPECT_EQ(rig.console->_butStep->alpha, 1);
    rig.moveMouse(400, 400);
    rig.frame();
    EXPECT_EQ(rig.console->_butStep->alpha, 0.5);
}

TEST(ConsolePause, ThePlayButtonRunsTheEngineUnderThePausedConsole) {
    Rig rig;
    auto e = rig.add(100, 100);
    rig.pauseInDebugMode();
    // Play clears only the engine's pause: the console stays paused and hides its layer list, and
    // a second click on the same spot pauses the engine again.
    rig.click(kPlayX, kButtonY);
    EXPECT_FALSE(rig.engine->paused);
    EXPECT_TRUE(rig.console->_paused);
    EXPECT_FALSE(rig.console->_layerList->visible);
    int before = e->updates;
    rig.h.frames(3);
    EXPECT_EQ(e->updates, before + 3);
    // Meanwhile the selection tools are off.
    rig.drag(50, 50, 300, 300);
    EXPECT_TRUE(rig.console->SELECT_LIST.empty());
    rig.click(kPlayX, kButtonY);
    EXPECT_TRUE(rig.engine->paused);
}

TEST(ConsolePause, TheModeButtonSwitchesBetweenDebugAndOutput) {
    Rig rig;
    rig.pauseInDebugMode();
    rig.frame();
    EXPECT_TRUE(rig.console->_butOutput->visible);
    EXPECT_FALSE(rig.console->_butDebug->visible);
    // x 662 falls on the first 20-pixel icon of the bar, left of play at 682 and step at 702.
    rig.click(657 + 5, kButtonY);
    EXPECT_FALSE(rig.console->_debug);
    EXPECT_TRUE(rig.console->_logRead->visible);
    // Output mode swaps the debug read-out for the log panel and hides the entity outlines, and
    // the icon left showing is the one for the other mode.
    EXPECT_FALSE(rig.console->_entScreen->visible);
    EXPECT_TRUE(rig.console->_butDebug->visible);
    rig.click(657 + 5, kButtonY);
    EXPECT_TRUE(rig.console->_debug);
}

// Three entities on screen: two side by side, one further down.
struct Crowd {
    Rig rig;
    // a and b share y 100 and lie 100 pixels apart, while c sits lower and further right; each
    // position is the centre of a 10 × 10 hit box.
    std::shared_ptr<Counter> a = rig.add(100, 100), b = rig.add(200, 100), c = rig.add(300, 300);
    Crowd() { rig.pauseInDebugMode(); }
    // Returns a copy of the console's selection, in the order the console keeps it.
    std::vector<std::shared_ptr<Entity>> selected() const { return rig.console->SELECT_LIST; }
    // Turns a braced list into a vector, so that EXPECT_EQ can compare it with selected().
    std::vector<std::shared_ptr<Entity>> of(std::initializer_list<std::shared_ptr<Entity>> list) const { return list; }
};

TEST(ConsoleSelect, ARectangleSelectsTheEntitiesWhosePositionItMeets) {
    struct Case {
        platform::Rectangle r;
        std::vector<int> expected;  // indices into a, b, c
    } cases[] = {
        {{90, 90, 120, 20}, {0, 1}}, {{210, 110, -120, -20}, {0, 1}},  // drawn up and to the left
        {{101, 101, 0, 0}, {0}},                                       // a click: a 1 × 1 rectangle
        {{103, 100, 0, 0}, {}},                                        // touching the probe's edge only
        {{102, 100, 0, 0}, {0}},     {{0, 0, 1280, 720}, {0, 1, 2}},  {{500, 500, 10, 10}, {}},
    };
    // Each case builds its own Crowd, so no selection carries over from one case to the next. The
    // last cases show that a one-pixel rectangle at x 102 still meets a at x 100, while one at x
    // 103 does not.
    for (const Case& c : cases) {
        Crowd crowd;
        std::shared_ptr<Entity> all[] = {crowd.a, crowd.b, crowd.c};
        std::vector<std::shared_ptr<Entity>> expected;
        for (int i : c.expected) expected.push_back(all[i]);
        platform::Rectangle r = c.r;
        // selectEntities normalises the rectangle it is given in place. (210, 110, −120, −20)
        // covers x 90 … 210 and y 90 … 110, the same area as the first case, and the checks below
        // require a positive width and height afterwards, for zero-sized rectangles too.
        crowd.rig.console->selectEntities(r);
        EXPECT_EQ(crowd.selected(), expected) << c.r.x << ", " << c.r.y << ", " << c.r.width << ", " << c.r.height;
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
    }
}

TEST(ConsoleSelect, ControlTogglesInsteadOfReplacing) {
    Crowd crowd;
    platform::Rectangle both(90, 90, 120, 20);
    // Without Control held, this call replaces the selection with a and b.
    crowd.rig.console->selectEntities(both);
    crowd.rig.hold(Key::CONTROL);
    crowd.rig.frame();
    platform::Rectangle overA(95, 95, 10, 10), overC(295, 295, 10, 10);
    // With Control held, and registered by the frame before, each call toggles: overA drops a and
    // overC adds c, which leaves b and then c.
    crowd.rig.console->selectEntities(overA);
    crowd.rig.console->selectEntities(overC);
    EXPECT_EQ(crowd.selected(), crowd.of({crowd.b, crowd.c}));
}

TEST(ConsoleSelect, DraggingTheMouseSelectsAndOutlinesInWhite) {
    Crowd crowd;
    // The drag normalises to x 50 … 250 and y 50 … 320, so a and b are in and c, at x 300, is out.
    // After the release the rubber band is neither active nor drawn.
    crowd.rig.drag(250, 320, 50, 50);
    EXPECT_EQ(crowd.selected(), crowd.of({crowd.a, crowd.b}));
    EXPECT_FALSE(crowd.rig.console->_selecting);
    EXPECT_TRUE(crowd.rig.console->_entSelect->graphics->empty());
    // Selected boxes and origins are white, the others red and green.
    std::vector<platform::Int> colours;
    for (const auto& cmd : crowd.rig.console->_entScreen->graphics->commands())
        if (cmd.op == Op::LineStyle) colours.push_back(cmd.color);
    EXPECT_EQ(colours, (std::vector<platform::Int>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
}

TEST(ConsoleSelect, APressOnTheTopStripOrTheDebugPanelStartsNothing) {
    Crowd crowd;
    Console& c = *crowd.rig.console;
    // (300, 20) and (300, 5) are on the top strip and (10, 700) is on the debug panel at the
    // bottom left, and a press on any of them may not start a selection, a drag or a pan.
    for (auto [x, y] : {std::pair<Float, Float>{300, 20}, {300, 5}, {10, 700}}) {
        crowd.rig.moveMouse(x, y);
        crowd.rig.h.post(platform::MouseButtonDown{platform::MouseButton::LEFT});
        crowd.rig.frame();
        EXPECT_FALSE(c._selecting || c._dragging || c._panning) << x << ", " << y;
        crowd.rig.h.post(platform::MouseButtonUp{platform::MouseButton::LEFT});
        crowd.rig.frame();
    }
}

TEST(ConsoleSelect, TheAKeySelectsAllOnScreenOrNone) {
    Crowd crowd;
    // Letters are tapped together with their character. These three taps show that A selects every
    // entity on screen, clears the selection when all of them are already selected, and turns a
    // one-entity selection into all three.
    crowd.rig.tap(Key::A, 'a');
    EXPECT_EQ(crowd.selected(), crowd.of({crowd.a, crowd.b, crowd.c}));
    crowd.rig.tap(Key::A, 'a');
    EXPECT_TRUE(crowd.selected().empty());
    platform::Rectangle one(95, 95, 10, 10);
    crowd.rig.console->selectEntities(one);
    crowd.rig.tap(Key::A, 'a');
    EXPECT_EQ(crowd.selected().size(), 3u);
}

TEST(ConsoleSelect, ResumingForgetsTheSelection) {
    Crowd crowd;
    crowd.rig.tap(Key::A, 'a');
    // The tilde resumes the engine, and resuming empties both the selection and the list of
    // on-screen entities.
    crowd.rig.tap(Key::TILDE);
    EXPECT_TRUE(crowd.selected().empty());
    EXPECT_TRUE(crowd.rig.console->ENTITY_LIST.empty());
}

TEST(ConsoleMove, ShiftAndArrowsMoveTheSelectionOnePixelPerPress) {
    Crowd crowd;
    platform::Rectangle one(95, 95, 10, 10);
    crowd.rig.console->selectEntities(one);
    crowd.rig.hold(Key::SHIFT);
    crowd.rig.hold(Key::RIGHT);
    // Four frames of holding right move a by one pixel only, because the move fires on the press;
    // each tap of down adds one more, so a ends at (101, 102) and the unselected b stays at x 200.
    crowd.rig.h.frames(4);  // held: one press only
    crowd.rig.release(Key::RIGHT);
    crowd.rig.tap(Key::DOWN);
    crowd.rig.tap(Key::DOWN);
    EXPECT_EQ(crowd.a->x, 101);
    EXPECT_EQ(crowd.a->y, 102);
    EXPECT_EQ(crowd.b->x, 200);
}

TEST(ConsoleMove, ShiftDragMovesTheSelectionWithTheMouse) {
    Crowd crowd;
    platform::Rectangle one(95, 95, 10, 10);
    crowd.rig.console->selectEntities(one);
    crowd.rig.hold(Key::SHIFT);
    // The pointer moves by (+30, −10) between press and release, so a goes from (100, 100) to
    // (130, 90), and the drag state ends with the release.
    crowd.rig.drag(400, 400, 430, 390);
    EXPECT_EQ(crowd.a->x, 130);
    EXPECT_EQ(crowd.a->y, 90);
    EXPECT_FALSE(crowd.rig.console->_dragging);
}

TEST(ConsoleMove, WithNothingSelectedShiftPansTheCamera) {
    Crowd crowd;
    crowd.rig.hold(Key::SHIFT);
    crowd.rig.hold(Key::LEFT);
    crowd.rig.h.frames(3);  // held: one pixel a frame
    crowd.rig.release(Key::LEFT);
    crowd.rig.frame();
    // Unlike moving a selection, a held arrow pans once for every frame, so three frames give −3.
    EXPECT_EQ(QVL::camera->x, -3);
    EXPECT_EQ(QVL::camera->y, 0);
    // The world follows the pointer: the mouse 10 pixels right, the camera 10 left.
    crowd.rig.drag(500, 500, 510, 500);
    EXPECT_EQ(QVL::camera->x, -13);
    EXPECT_FALSE(crowd.rig.console->_panning);
    // setCamera sets an absolute position and does not offset from −13.
    crowd.rig.console->setCamera(40, 50);
    EXPECT_EQ(QVL::camera->x, 40);
    EXPECT_EQ(QVL::camera->y, 50);
}

TEST(ConsoleInspect, TheDebugPanelDescribesTheSelection) {
    Crowd crowd;
    Console& c = *crowd.rig.console;
    crowd.rig.moveMouse(640, 360);
    crowd.rig.frame();
    // With nothing selected, the panel shows only the mouse and camera lines.
    EXPECT_EQ(c._debReadText1->get_text(), "Mouse: 640, 360\nCamera: 0, 0");

    platform::Rectangle one(95, 95, 10, 10);
    c.selectEntities(one);
    // Watched names follow the default x and y, and "nothing", which matches no field, is left out
    // as well.
    c.watch({"width", "followCamera", "centerX", "nothing"});  // centerX is a getter: not shown
    crowd.rig.frame();
    // One selected entity adds a header with its class name, followed by each shown watched value;
    // the boolean followCamera prints as 0.
    EXPECT_EQ(c._debReadText1->get_text(),
              "Mouse: 640, 360\nCamera: 0, 0\n\n- com.quorvel.Entity -\n\nx: 100\ny: 100\nwidth: 10\nfollowCamera: 0");
    // The panel grows to its text and stands on the window's bottom edge.
    EXPECT_EQ(c._debRead->get_y(), platform::toInt(720 - c._debReadText1->get_height()));
    EXPECT_GT(c._debReadText1->get_width(), 80);

    // With three entities selected, the per-entity block gives way to a count.
    crowd.rig.tap(Key::A, 'a');
    EXPECT_EQ(c._debReadText1->get_text(), "Mouse: 640, 360\nCamera: 0, 0\n\nSelected: 3");
}

TEST(ConsoleInspect, OutlinesSkipTheBoxOfAFlatEntityAndDrawMasksOnRequest) {
    Rig rig;
    auto boxed = rig.add(100, 100);
    boxed->set_mask(std::make_shared<com::quorvel::masks::Circle>(8));
    auto flat = rig.add(200, 100);
    flat->set_mask(std::make_shared<com::quorvel::masks::Circle>(8));
    // A zero-width hit box makes this entity flat, so it gets no outline box even though it has a
    // mask.
    flat->setHitbox(0, 10);  // after the mask, which sizes the hit box to itself
    auto off = rig.add(5000, 100);
    rig.pauseInDebugMode();
    Console& c = *rig.console;
    // The entity at x 5000 is outside the 1280-pixel window and is left out of SCREEN_LIST.
    EXPECT_EQ(c.SCREEN_LIST.size(), 2u);
    const auto& g = *c._entScreen->graphics;
    // Every entity shows its origin; only the boxed one its box and, while masks are drawn, its mask.
    EXPECT_EQ(countOps(g, Op::Ellipse), 3);
    EXPECT_EQ(countOps(g, Op::Rect), 1);
    c.set_debugDraw(false);
    EXPECT_EQ(countOps(g, Op::Rect), 1);
    EXPECT_EQ(countOps(g, Op::Ellipse), 2);
}

TEST(ConsoleInspect, LayerCountsKeepLayersThatEmptied) {
    Rig rig;
    auto a = rig.add(100, 100, 3);
    rig.add(140, 100, -1);
    rig.pauseInDebugMode();
    Console& c = *rig.console;
    // LAYER_LIST maps each layer to the number of entities on it, with layers in ascending order.
    EXPECT_EQ(c.LAYER_LIST, (std::map<Int, Int>{{-1, 1}, {3, 1}}));
    c.set_paused(false);
    // The console is unpaused for one frame so that the scene applies the removal before the
    // console counts again.
    rig.scene->remove(a);
    rig.frame();
    c.set_paused(true);
    // Pausing again recounts: layer 3 stays in the map with a count of 0 instead of being erased,
    // while the layer list widget shows a single label.
    EXPECT_EQ(c.LAYER_LIST, (std::map<Int, Int>{{-1, 1}, {3, 0}}));
    EXPECT_EQ(c._layerList->labels().size(), 1u);
}

}  // namespace
}  // namespace consoletest
