/*
 * Checks, through the test harness, that a frame clears to the stage colour, puts a bitmap where
 * its x and y place it, shows a bitmap's pixel change on the next frame, and draws a sprite's
 * vector fill only while it is visible. Each test builds a harness of a given size and colour,
 * adds display objects to Lib::current(), calls frame(), then reads pixels back as ARGB with full
 * alpha.
 */
#include <gtest/gtest.h>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Lib.hpp"
#include "tests/harness/Harness.hpp"

using namespace platform;

TEST(Renderer, ClearsToTheStageColour) {
    harness::Harness h({.width = 64, .height = 32, .color = 0x336699});
    h.frame();
    // The stage colour 0x336699 reads back with alpha FF added, as 0xFF336699, in both opposite
    // corners.
    EXPECT_EQ(h.pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(h.pixel(63, 31), 0xFF336699u);
}

TEST(Renderer, DrawsABitmapWhereItsMatrixPutsIt) {
    harness::Harness h({.width = 64, .height = 64, .color = 0x000000});
    auto data = std::make_shared<BitmapData>(4, 4, false, 0xFFFF0000);
    auto bitmap = std::make_shared<Bitmap>(data);
    bitmap->set_x(10);
    bitmap->set_y(20);
    Lib::current()->addChild(bitmap);
    h.frame();
    EXPECT_EQ(h.pixel(10, 20), 0xFFFF0000u);
    EXPECT_EQ(h.pixel(13, 23), 0xFFFF0000u);
    // A 4x4 bitmap at (10, 20) covers x 10..13 and y 20..23, so (14, 20) and (9, 20) are the first
    // black pixels on either side.
    EXPECT_EQ(h.pixel(14, 20), 0xFF000000u);
    EXPECT_EQ(h.pixel(9, 20), 0xFF000000u);

    // A change of pixels reaches the screen on the next frame (the texture is refreshed).
    data->fillRect({0, 0, 4, 4}, 0xFF00FF00);
    h.frame();
    EXPECT_EQ(h.pixel(11, 21), 0xFF00FF00u);
}

TEST(Renderer, DrawsVectorFillsOfASprite) {
    harness::Harness h({.width = 64, .height = 64, .color = 0x000000});
    auto sprite = std::make_shared<Sprite>();
    sprite->graphics->beginFill(0x0000FF);
    sprite->graphics->drawRect(8, 8, 16, 16);
    sprite->graphics->endFill();
    Lib::current()->addChild(sprite);
    h.frame();
    // drawRect(8, 8, 16, 16) covers 8..23 on each axis: (16, 16) is inside the fill and (30, 30)
    // is outside it.
    EXPECT_EQ(h.pixel(16, 16), 0xFF0000FFu);
    EXPECT_EQ(h.pixel(30, 30), 0xFF000000u);

    sprite->visible = false;
    h.frame();
    EXPECT_EQ(h.pixel(16, 16), 0xFF000000u);
}
