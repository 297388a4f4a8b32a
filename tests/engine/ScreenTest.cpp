/*
 * Checks the screen reached through QVL::screen. Each test builds its own Harness and Engine, so
 * no state carries over between tests. The tests cover setters that skip unchanged values, the
 * order in which the sprite matrix scales, turns about the origin and moves, and shake timing and
 * restore. They also cover smoothing, the two buffers of buffer mode, mouse truncation and
 * capture. h.frame() runs one engine frame.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "platform/core/Error.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using harness::Harness;

TEST(Screen, SettersReturnEarlyOnAnUnchangedValue) {
    Harness h;
    h.engine<Engine>();
    Screen& s = *QVL::screen;
    // Clearing the flag first means only the setters below can set it again.
    s.needsResize = false;
    s.set_scale(1);
    s.set_scaleX(1);
    EXPECT_FALSE(s.needsResize);

    s.set_scale(1.5);
    s.set_scaleX(2);
    // fullScaleX is scale times scaleX: 1.5 × 2 = 3.
    EXPECT_DOUBLE_EQ(s.fullScaleX, 3);
    EXPECT_TRUE(s.needsResize);
    s.resize();
    EXPECT_FALSE(s.needsResize);
    EXPECT_EQ(s.width, QVL::width);

    s.set_angle(90);
    EXPECT_DOUBLE_EQ(s.get_angle(), 90);
    // The matrix is saved before the same angle is set again, so equality shows that the early
    // return left it alone.
    auto before = s.sprite()->get_matrix();
    s.set_angle(90);
    EXPECT_EQ(s.sprite()->get_matrix(), before);
}

TEST(Screen, TransformScalesThenTurnsAboutTheOriginThenMoves) {
    Harness h;
    h.engine<Engine>();
    Screen& s = *QVL::screen;
    s.set_originX(10);
    s.set_originY(10);
    s.set_scale(2);
    s.set_x(5);
    EXPECT_DOUBLE_EQ(QVL::engine->get_x(), 5) << "the screen offset moves the engine";
    // (11, 10) scaled by 2 is (22, 20), turning by zero about (10, 10) leaves it there, and the
    // offset of 5 gives (27, 20).
    auto p = s.sprite()->get_matrix().transformPoint({11, 10});
    EXPECT_DOUBLE_EQ(p.x, 27);
    EXPECT_DOUBLE_EQ(p.y, 20);
    // A positive angle turns counter-clockwise on screen about the origin: +x goes up.
    s.set_scale(1);
    s.set_x(0);
    s.set_angle(90);
    // At scale 1 the point is (1, 0) from the origin; turned 90 degrees it is (0, -1) from it,
    // which is (10, 9).
    p = s.sprite()->get_matrix().transformPoint({11, 10});
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 9, 1e-9);
}

TEST(Screen, ShakeKeepsTheLongerDurationAndRestoresThePosition) {
    Harness h;
    h.engine<Engine>();
    Screen& s = *QVL::screen;
    s.set_x(3);
    // The second call's shorter time leaves 0.5 s in place; the bound of 2 below matches the
    // second call's magnitude.
    s.shake(4, 0.5);
    s.shake(2, 0.2);
    QVL::elapsed = 0.1;
    for (int i = 0; i < 4; ++i) {
        s.update();
        EXPECT_LE(std::abs(s.x - 3), 2);
    }
    s.shakeStop();
    s.update();
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 0);

    // A zero magnitude moves nothing; a negative one offsets by -magnitude on both axes.
    s.shake(0, 1);
    s.update();
    EXPECT_EQ(s.x, 3);
    s.shakeStop();
    s.update();
    // With elapsed still 0.1, one update spends all of the 0.05 s; a magnitude of -2 moves x from
    // 3 to 5 and y from 0 to 2.
    s.shake(-2, 0.05);
    s.update();  // this step uses up the time, and its offset stays until the next
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 2);
    s.update();
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 0);
}

TEST(Screen, ShakeLeavesTheSeededSequenceAlone) {
    Harness h;
    h.engine<Engine>();
    QVL::set_randomSeed(1);
    QVL::screen->shake(5, 1);
    QVL::elapsed = 0.01;
    QVL::screen->update();
    // An unchanged seed shows that shake's offsets do not draw from QVL's seeded generator.
    EXPECT_EQ(QVL::_seed, 1);
}

TEST(Screen, SmoothingFollowsTheRenderMode) {
    {
        Harness h;
        h.engine<Engine>();
        QVL::screen->set_smoothing(true);
        EXPECT_TRUE(graphics::atlas::Atlas::smooth);
        EXPECT_TRUE(QVL::screen->get_smoothing());
        QVL::screen->set_smoothing(false);
        EXPECT_FALSE(graphics::atlas::Atlas::smooth);
    }
    {
        Harness h;
        h.engine<Engine>(0, 0, 60, false, RenderMode::BUFFER);
        QVL::screen->set_smoothing(false);
        EXPECT_FALSE(QVL::screen->buffers()[0]->smoothing);
        EXPECT_FALSE(QVL::screen->buffers()[1]->smoothing);
        EXPECT_FALSE(QVL::screen->get_smoothing());
    }
}

TEST(Screen, BufferModeSwapsAndShowsOneBuffer) {
    Harness h({.width = 16, .height = 16});
    h.engine<Engine>(0, 0, 60, false, RenderMode::BUFFER);
    Screen& s = *QVL::screen;
    ASSERT_TRUE(QVL::engine->contains(s.sprite().get()));
    EXPECT_EQ(s.currentBuffer(), 0);
    // swap moves to buffer 1 and points QVL::buffer at its bitmap; redraw then shows only that
    // buffer.
    s.swap();
    EXPECT_EQ(s.currentBuffer(), 1);
    EXPECT_EQ(QVL::buffer, s.buffers()[1]->bitmapData);
    s.redraw();
    EXPECT_TRUE(s.buffers()[1]->visible);
    EXPECT_FALSE(s.buffers()[0]->visible);
}

TEST(Screen, MouseIsTruncatedTowardZero) {
    Harness h;
    h.engine<Engine>();
    // Truncating -0.5 toward zero gives 0, where flooring would give -1.
    h.post(platform::MouseMoved{10.9, -0.5});
    h.deliver();
    EXPECT_EQ(QVL::screen->get_mouseX(), 10);
    EXPECT_EQ(QVL::screen->get_mouseY(), 0);
}

TEST(Screen, SwitchingToBufferModeMakesTheBuffersBeforeTheNextRender) {
    Harness h({.width = 32, .height = 24, .color = 0x336699});
    h.engine<Engine>();
    h.frame();
    ASSERT_EQ(QVL::screen->buffers()[0], nullptr);
    QVL::set_renderMode(RenderMode::BUFFER);
    Screen& s = *QVL::screen;
    // The buffers exist right after the mode change, sized 32 by 24, and the next frame swaps to
    // buffer 1.
    ASSERT_NE(s.buffers()[0], nullptr);
    EXPECT_EQ(s.buffers()[0]->bitmapData->get_width(), 32);
    EXPECT_EQ(s.buffers()[1]->bitmapData->get_height(), 24);
    EXPECT_EQ(QVL::buffer, s.buffers()[0]->bitmapData);
    h.frame();
    EXPECT_EQ(s.currentBuffer(), 1);
    EXPECT_TRUE(s.buffers()[1]->visible);
    EXPECT_EQ(h.pixel(5, 5), 0xFF336699u);
}

TEST(Screen, CaptureCopiesTheShownBufferInBufferModeOnly) {
    Harness h({.width = 8, .height = 6, .color = 0x336699});
    h.engine<Engine>();
    try {
        QVL::screen->capture();
        ADD_FAILURE() << "captured in hardware mode";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Screen.capture only supported with buffer rendering");
    }
    QVL::set_renderMode(RenderMode::BUFFER);
    h.frame();
    Screen& s = *QVL::screen;
    auto shown = s.buffers()[s.currentBuffer()]->bitmapData;
    // A red pixel on the shown buffer marks which bitmap capture copies.
    shown->setPixel32(2, 3, 0xFFFF0000);
    auto picture = s.capture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->blit);
    EXPECT_EQ(picture->get_width(), 8);
    EXPECT_EQ(picture->get_height(), 6);
    EXPECT_EQ(picture->buffer()->getPixel32(2, 3), 0xFFFF0000u);
    EXPECT_EQ(picture->buffer()->getPixel32(0, 0), 0xFF336699u);
    // A copy: later frames leave the captured picture alone.
    shown->setPixel32(2, 3, 0xFF00FF00);
    h.frames(2);
    EXPECT_EQ(picture->buffer()->getPixel32(2, 3), 0xFFFF0000u);
}
