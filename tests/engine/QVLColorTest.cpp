/*
 * Checks QVL's colour helpers on platform::Int values: packing and unpacking 0xRRGGBB channels,
 * conversion between HSV and RGB in both directions, per-channel interpolation including alpha,
 * and the frames sequence builder.
 */
#include <gtest/gtest.h>

#include "engine/QVL.hpp"
#include "platform/core/Error.hpp"

using com::quorvel::QVL;
using platform::Int;

namespace {

TEST(QVLColorTest, ChannelsPackAndUnpack) {
    EXPECT_EQ(QVL::getColorRGB(255, 128, 0), 0xFF8000);
    // The channels are shifted without masking, so red 256 becomes 256 << 16 = 0x1000000.
    EXPECT_EQ(QVL::getColorRGB(256, 0, 0), 0x1000000);  // unmasked: spills over
    EXPECT_EQ(QVL::getColorRGB(), 0);
    EXPECT_EQ(QVL::getRed(0x123456), 0x12);
    EXPECT_EQ(QVL::getGreen(0x123456), 0x34);
    EXPECT_EQ(QVL::getBlue(0x123456), 0x56);
    // getRed reads only bits 16 to 23, so the alpha byte 0xFF is ignored and 0xAB comes back.
    EXPECT_EQ(QVL::getRed(static_cast<Int>(0xFFAB0000u)), 0xAB);
}

TEST(QVLColorTest, HsvGivesWholeDegreeColours) {
    struct Case {
        double h, s, v;
        Int color;
    };
    // Hue runs from 0 to 1, with 0 and 1 both red. A value of 0.5 scales 255 to 127.5, which
    // truncates to 0x7F. A whole negative hue (-1) gives red, while -1/6 gives 0.
    for (const auto& c : std::vector<Case>{{0, 1, 1, 0xFF0000},
                                           {0.5, 1, 1, 0x00FFFF},
                                           {1, 1, 1, 0xFF0000},
                                           {0, 0, 1, 0xFFFFFF},
                                           {0.5, 1, 0.5, 0x007F7F},
                                           {1.0 / 3, 1, 1, 0x00FF00},
                                           {-1.0 / 6, 1, 1, 0},
                                           {-1, 1, 1, 0xFF0000}}) {
        EXPECT_EQ(QVL::getColorHSV(c.h, c.s, c.v), c.color) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(QVLColorTest, HueSaturationAndValue) {
    EXPECT_DOUBLE_EQ(QVL::getColorHue(0xFF0000), 0);
    EXPECT_DOUBLE_EQ(QVL::getColorHue(0x00FF00), 1.0 / 3);
    EXPECT_DOUBLE_EQ(QVL::getColorHue(0x0000FF), 2.0 / 3);
    EXPECT_DOUBLE_EQ(QVL::getColorHue(0x808080), 0);
    EXPECT_DOUBLE_EQ(QVL::getColorHue(0xFF00FF), 300.0 / 360);  // a red/blue tie takes red first
    EXPECT_DOUBLE_EQ(QVL::getColorSaturation(0), 0);
    EXPECT_DOUBLE_EQ(QVL::getColorSaturation(0xFF8000), 1);
    // Saturation of 0x808040 is (max - min) / max = (128 - 64) / 128 = 0.5; value of 0x003300 is
    // 0x33 / 255 = 51 / 255 = 0.2.
    EXPECT_DOUBLE_EQ(QVL::getColorSaturation(0x808040), 0.5);
    EXPECT_DOUBLE_EQ(QVL::getColorValue(0xFFFFFF), 1);
    EXPECT_DOUBLE_EQ(QVL::getColorValue(0x003300), 0.2);
}

TEST(QVLColorTest, LerpWorksPerChannelIncludingAlpha) {
    // The truncated delta is added to the start colour. Going 0 to 255 at 0.5 gives 0 + 127 =
    // 0x7F. Going alpha 255 to 0 gives 255 - 127 = 0x80. In the last case red is 255 - 63 = 0xC0
    // and blue is 0 + 63 = 0x3F. t is clamped to 0..1 and defaults to 1.
    EXPECT_EQ(QVL::colorLerp(0x000000, 0xFFFFFF, 0.5), 0x7F7F7F);
    EXPECT_EQ(QVL::colorLerp(0x000000, 0xFFFFFF), 0xFFFFFF);
    EXPECT_EQ(static_cast<std::uint32_t>(QVL::colorLerp(static_cast<Int>(0xFF000000u), 0, 0.5)), 0x80000000u);
    EXPECT_EQ(QVL::colorLerp(0x102030, 0x405060, 0), 0x102030);
    EXPECT_EQ(QVL::colorLerp(0x102030, 0x405060, -3), 0x102030);
    EXPECT_EQ(QVL::colorLerp(0x102030, 0x405060, 7), 0x405060);
    EXPECT_EQ(QVL::colorLerp(0xFF0000, 0x0000FF, 0.25), 0xC0003F);
}

TEST(QVLColorTest, FramesCountBothEndsInSteps) {
    using V = std::vector<Int>;
    EXPECT_EQ(QVL::frames(1, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(QVL::frames(4, 1), (V{4, 3, 2, 1}));
    // The third argument is the number of frames skipped, so the step is 3: 0, 3, 6, 9, and then
    // 12 passes 10. The sequence counts down when from > to.
    EXPECT_EQ(QVL::frames(0, 10, 2), (V{0, 3, 6, 9}));
    EXPECT_EQ(QVL::frames(5, 5), (V{5}));
    // The next frame would pass INT_MAX, so only the start is produced, with no wrap-around.
    EXPECT_EQ(QVL::frames(QVL::INT_MAX_VALUE - 1, QVL::INT_MAX_VALUE, 5), (V{QVL::INT_MAX_VALUE - 1}));
    EXPECT_EQ(QVL::frames(QVL::INT_MIN_VALUE + 2, QVL::INT_MIN_VALUE, 1),
              (V{QVL::INT_MIN_VALUE + 2, QVL::INT_MIN_VALUE}));
    EXPECT_THROW(QVL::frames(0, 10, -1), platform::Error);
}

}  // namespace
