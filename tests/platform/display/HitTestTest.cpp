/*
 * Exercises hitTest over the display tree, and mouse click dispatch driven by harness events. It
 * also checks how masks clip both hit testing and rendering, and how System::residentBytes parses
 * memory-statistics text. Panel places a 20 × 20 icon at stage (110, 60) to (130, 80): panel (100,
 * 50) plus row (10, 10). Click tests post raw mouse moves and button events, and then h.frame()
 * delivers them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/HitTest.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/MouseEvent.hpp"
#include "platform/system/System.hpp"
#include "tests/harness/Harness.hpp"

using namespace platform;

namespace {

// Builds a solid size × size bitmap of the given colour and positions it at (x, y) in its parent.
std::shared_ptr<Bitmap> square(Int size, Float x, Float y, std::uint32_t argb = 0xFFFF0000) {
    auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(size, size, true, argb));
    b->set_x(x);
    b->set_y(y);
    return b;
}

// A 20 × 20 row at (10, 10) of a panel at (100, 50): a bitmap child and a filled sprite child.
struct Panel {
    std::shared_ptr<Sprite> panel = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> row = std::make_shared<Sprite>();
    std::shared_ptr<Bitmap> icon = square(20, 0, 0);
    Panel() {
        panel->set_x(100);
        panel->set_y(50);
        row->set_x(10);
        row->set_y(10);
        row->addChild(icon);
        panel->addChild(row);
    }
};

TEST(HitTest, FindsTheTopmostVisibleObjectUnderThePoint) {
    Stage stage(200, 200, 0, 30);
    Panel p;
    stage.addChild(p.panel);
    // The cover spans stage (115, 65) to (120, 70), inside the icon.
    auto cover = square(5, 115, 65);  // over the icon's middle, added later so on top
    stage.addChild(cover);

    struct Case {
        Float x, y;
        DisplayObject* expected;
    } cases[] = {
        {110, 60, p.icon.get()},                      // the icon's top-left corner counts
        {129, 79, p.icon.get()}, {130, 60, nullptr},  // its right edge does not
        {117, 67, cover.get()},  {5, 5, nullptr},     // only the stage there
    };
    for (const Case& c : cases) EXPECT_EQ(hitTest(stage, c.x, c.y), c.expected) << c.x << ", " << c.y;

    // An invisible object is skipped, so the icon beneath it is found.
    cover->visible = false;
    EXPECT_EQ(hitTest(stage, 117, 67), p.icon.get());
    // Hiding the row also hides its icon, and only the bare stage remains under the point.
    p.row->visible = false;
    EXPECT_EQ(hitTest(stage, 117, 67), nullptr);
}

TEST(HitTest, ASpriteIsHitOnItsDrawingAndAMaskLimitsItsChildren) {
    Stage stage(200, 200, 0, 30);
    auto panel = std::make_shared<Sprite>();
    // A fill with only 0.15 alpha still counts as a hit on the sprite.
    panel->graphics->beginFill(0x000000, 0.15);
    panel->graphics->drawRect(0, 0, 50, 30);
    panel->graphics->endFill();
    auto inside = square(10, 5, 5);
    auto below = square(10, 5, 40);  // outside the mask's box
    panel->addChild(inside);
    panel->addChild(below);
    auto clip = std::make_shared<Sprite>();
    clip->graphics->beginFill(0);
    clip->graphics->drawRect(0, 0, 50, 30);
    clip->graphics->endFill();
    panel->addChild(clip);
    // clip is both a child and the mask. At (30, 20) hitTest returns the panel, not the clip,
    // which is on top. below lies at y 40..50, past the mask's 30-pixel height, so it is not hit.
    panel->mask = clip;
    stage.addChild(panel);

    EXPECT_EQ(hitTest(stage, 7, 7), inside.get());
    EXPECT_EQ(hitTest(stage, 30, 20), panel.get());  // the drawing, not the mask on top of it
    EXPECT_EQ(hitTest(stage, 7, 45), nullptr);
}

TEST(HitTest, AClickNeedsThePressAndTheReleaseOnTheSameObjectAndBubblesUp) {
    harness::Harness h;
    Panel p;
    Lib::current()->addChild(p.panel);
    std::vector<std::string> heard;
    // The bitmap icon is what lies under the point, yet the reported target is the row.
    p.row->addEventListener(MouseEvent::CLICK, [&](Event& e) {
        heard.push_back("row");
        EXPECT_EQ(e.target, p.row.get());
    });
    p.panel->addEventListener(MouseEvent::CLICK, [&](Event&) { heard.push_back("panel"); });

    // Posts a move, a press, a move and a release, then runs one frame so the events are handled.
    auto click = [&](Float x0, Float y0, Float x1, Float y1, MouseButton button = MouseButton::LEFT) {
        h.post(MouseMoved{x0, y0});
        h.post(MouseButtonDown{button});
        h.post(MouseMoved{x1, y1});
        h.post(MouseButtonUp{button});
        h.frame();
    };
    // Both points are inside the icon, so the click reaches the row and then bubbles to the panel.
    click(115, 65, 120, 70);
    EXPECT_EQ(heard, (std::vector<std::string>{"row", "panel"}));
    heard.clear();
    click(115, 65, 150, 150);  // released off the row
    click(150, 150, 115, 65);  // pressed off the row
    // Pressing and releasing the right button on the row produces no CLICK.
    click(115, 65, 115, 65, MouseButton::RIGHT);
    EXPECT_TRUE(heard.empty());
}

TEST(HitTest, AClickThatRemovesItsTargetStillReachesTheAncestorsItHad) {
    harness::Harness h;
    Panel p;
    Lib::current()->addChild(p.panel);
    bool panelHeard = false;
    // The row detaches itself while the click is being handled. The panel, its former parent, must
    // still hear the bubbled click.
    p.row->addEventListener(MouseEvent::CLICK, [&](Event&) { p.panel->removeChild(p.row.get()); });
    p.panel->addEventListener(MouseEvent::CLICK, [&](Event&) { panelHeard = true; });
    h.post(MouseMoved{115, 65});
    h.post(MouseButtonDown{MouseButton::LEFT});
    h.post(MouseButtonUp{MouseButton::LEFT});
    h.frame();
    EXPECT_EQ(p.row->get_parent(), nullptr);
    EXPECT_TRUE(panelHeard);
}

TEST(MaskedDrawing, ChildrenAreCutToTheMasksBox) {
    harness::Harness h(harness::Options{.width = 40, .height = 40, .color = 0x000000});
    auto panel = std::make_shared<Sprite>();
    panel->set_x(10);
    panel->set_y(10);
    // The red square covers stage (5, 10) to (35, 40). The clip covers (10, 10) to (30, 20).
    panel->addChild(square(30, -5, 0));  // reaches left of and far below the clip
    auto clip = std::make_shared<Sprite>();
    clip->graphics->beginFill(0x00FF00);  // never drawn: a mask only clips
    clip->graphics->drawRect(0, 0, 20, 10);
    clip->graphics->endFill();
    panel->addChild(clip);
    panel->mask = clip;
    Lib::current()->addChild(panel);
    h.frame();

    struct Case {
        Int x, y;
        std::uint32_t expected;
    } cases[] = {{10, 10, 0xFFFF0000}, {29, 19, 0xFFFF0000}, {9, 12, 0xFF000000},
                 {30, 12, 0xFF000000}, {12, 20, 0xFF000000}, {12, 35, 0xFF000000}};
    // Inside the clip the square shows red. Left of it (9), at its right edge (30) and below it
    // (rows 20 and 35), the black background shows.
    for (const Case& c : cases) EXPECT_EQ(h.pixel(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(SystemMemory, ResidentBytesComeFromTheSecondStatmField) {
    struct Case {
        const char* text;
        std::int64_t pageSize;
        std::optional<double> expected;
    } cases[] = {
        {"5000 1200 300 10 0 800 0\n", 4096, 1200.0 * 4096},
        {"  7   3 1 1 0 1 0", 65536, 3.0 * 65536},
        {"5000", 4096, std::nullopt},
        {"", 4096, std::nullopt},
        {"a b c", 4096, std::nullopt},
        {"5000 -3 1", 4096, std::nullopt},
        {"5000 1200", 0, std::nullopt},
    };
    // The result is the second field times the page size. Input with fewer than two fields,
    // non-numeric or negative fields, or a page size of 0 gives no value.
    for (const Case& c : cases) EXPECT_EQ(System::residentBytes(c.text, c.pageSize), c.expected) << c.text;
    // This very process has some memory resident.
    EXPECT_GT(System::totalMemory(), 1024.0 * 1024);
}

}  // namespace
