/*
 * Tests the easing functions, which map progress t from 0 to 1 onto eased progress. `kAll` lists
 * all 27 as plain function pointers, and name tests pick out the exponential and in-out groups.
 * The tests cover the end points, the midpoint of each in-out function, values worked out by hand
 * on both sides of each split, how far back dips and overshoots, the continuity of bounce at its
 * break points, NaN from circ outside 0 to 1, and the exact constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Ease.hpp"

using com::quorvel::utils::Ease;
using platform::Float;

namespace {

using Fn = Float (*)(Float);

struct Named {
    const char* name;
    Fn fn;
};

const Named kAll[] = {
    {"quadIn", Ease::quadIn},     {"quadOut", Ease::quadOut},     {"quadInOut", Ease::quadInOut},
    {"cubeIn", Ease::cubeIn},     {"cubeOut", Ease::cubeOut},     {"cubeInOut", Ease::cubeInOut},
    {"quartIn", Ease::quartIn},   {"quartOut", Ease::quartOut},   {"quartInOut", Ease::quartInOut},
    {"quintIn", Ease::quintIn},   {"quintOut", Ease::quintOut},   {"quintInOut", Ease::quintInOut},
    {"sineIn", Ease::sineIn},     {"sineOut", Ease::sineOut},     {"sineInOut", Ease::sineInOut},
    {"bounceIn", Ease::bounceIn}, {"bounceOut", Ease::bounceOut}, {"bounceInOut", Ease::bounceInOut},
    {"circIn", Ease::circIn},     {"circOut", Ease::circOut},     {"circInOut", Ease::circInOut},
    {"expoIn", Ease::expoIn},     {"expoOut", Ease::expoOut},     {"expoInOut", Ease::expoInOut},
    {"backIn", Ease::backIn},     {"backOut", Ease::backOut},     {"backInOut", Ease::backInOut},
};

// `rfind(prefix, 0) == 0` is a starts-with test.
bool isExpo(const Named& f) { return std::string(f.name).rfind("expo", 0) == 0; }
bool isInOut(const Named& f) { return std::string(f.name).find("InOut") != std::string::npos; }

// Equal up to rounding in the last bits.
constexpr Float kUlp = 1e-15;

// The exponentials miss their ends by 2^-10 (expoIn at 0 and expoOut at 1), or by half that for
// expoInOut. These are exact binary fractions, so `EXPECT_EQ` can compare them.
TEST(Ease, EveryFunctionMapsZeroToZeroAndOneToOneExceptTheExponentials) {
    for (const auto& f : kAll) {
        if (isExpo(f)) continue;
        SCOPED_TRACE(f.name);
        EXPECT_NEAR(f.fn(0), 0, kUlp);
        EXPECT_NEAR(f.fn(1), 1, kUlp);
    }
    EXPECT_EQ(Ease::expoIn(0), 0.0009765625);
    EXPECT_EQ(Ease::expoIn(1), 1);
    EXPECT_EQ(Ease::expoOut(0), 0);
    EXPECT_EQ(Ease::expoOut(1), 0.9990234375);
    EXPECT_EQ(Ease::expoInOut(0), 0.00048828125);
    EXPECT_EQ(Ease::expoInOut(1), 0.99951171875);
}

TEST(Ease, EveryInOutFunctionGivesOneHalfAtOneHalf) {
    int checked = 0;
    for (const auto& f : kAll) {
        if (!isInOut(f)) continue;
        SCOPED_TRACE(f.name);
        EXPECT_NEAR(f.fn(0.5), 0.5, kUlp);
        ++checked;
    }
    // Nine in-out entries are listed, one per family. The count shows the name filter matched all
    // of them.
    EXPECT_EQ(checked, 9);
}

// A single point on one curve: the function, its input t and the expected value. For example,
// quadOut at 0.25 expects 1 − 0.75² = 0.4375, and quadInOut at 0.25 expects 2 · 0.25² = 0.125.
struct Point {
    const char* name;
    Fn fn;
    Float t;
    Float expected;
};

// Values worked out by hand from each formula, on both sides of the in-out splits.
const Point kPoints[] = {
    {"quadIn", Ease::quadIn, 0.25, 0.0625},
    {"quadOut", Ease::quadOut, 0.25, 0.4375},
    {"quadInOut", Ease::quadInOut, 0.25, 0.125},
    {"quadInOut", Ease::quadInOut, 0.75, 0.875},
    {"cubeIn", Ease::cubeIn, 0.5, 0.125},
    {"cubeOut", Ease::cubeOut, 0.5, 0.875},
    {"cubeInOut", Ease::cubeInOut, 0.25, 0.0625},
    {"cubeInOut", Ease::cubeInOut, 0.75, 0.9375},
    {"quartIn", Ease::quartIn, 0.5, 0.0625},
    {"quartOut", Ease::quartOut, 0.5, 0.9375},
    {"quartInOut", Ease::quartInOut, 0.25, 0.03125},
    {"quartInOut", Ease::quartInOut, 0.75, 0.96875},
    {"quintIn", Ease::quintIn, 0.5, 0.03125},
    {"quintOut", Ease::quintOut, 0.5, 0.96875},
    {"quintInOut", Ease::quintInOut, 0.25, 0.015625},
    {"quintInOut", Ease::quintInOut, 0.75, 0.984375},
    {"sineIn", Ease::sineIn, 1.0 / 3, 1 - std::sqrt(3.0) / 2},
    {"sineOut", Ease::sineOut, 1.0 / 3, 0.5},
    {"sineInOut", Ease::sineInOut, 0.25, 0.5 - std::sqrt(0.5) / 2},
    {"bounceOut first arc", Ease::bounceOut, 0.2, 0.3025},
    {"bounceOut second arc", Ease::bounceOut, 0.5, 0.765625},
    {"bounceOut third arc", Ease::bounceOut, 0.8, 7.5625 * (0.8 - 2.25 / 2.75) * (0.8 - 2.25 / 2.75) + 0.9375},
    {"bounceOut last arc", Ease::bounceOut, 0.95, 7.5625 * (0.95 - 2.625 / 2.75) * (0.95 - 2.625 / 2.75) + 0.984375},
    {"bounceIn", Ease::bounceIn, 0.5, 0.234375},
    {"bounceInOut", Ease::bounceInOut, 0.25, 0.1171875},
    {"bounceInOut", Ease::bounceInOut, 0.75, 0.8828125},
    {"circIn", Ease::circIn, 0.6, 0.2},
    {"circOut", Ease::circOut, 0.4, 0.8},
    {"circInOut", Ease::circInOut, 0.3, 0.1},
    {"circInOut", Ease::circInOut, 0.7, 0.9},
    {"expoIn", Ease::expoIn, 0.5, 0.03125},
    {"expoOut", Ease::expoOut, 0.5, 0.96875},
    {"expoInOut", Ease::expoInOut, 0.25, 0.015625},
    {"expoInOut", Ease::expoInOut, 0.75, 0.984375},
    {"backIn", Ease::backIn, 0.5, -0.0876975},
    {"backOut", Ease::backOut, 0.5, 1.0876975},
    {"backInOut", Ease::backInOut, 0.25, -0.04384875},
    {"backInOut", Ease::backInOut, 0.75, 1.04384875},
};

TEST(Ease, GivesTheFormulasValuesInsideTheRange) {
    for (const auto& p : kPoints) {
        SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(p.t));
        // The tolerance 1e-12 leaves room for rounding in sqrt and sin.
        EXPECT_NEAR(p.fn(p.t), p.expected, 1e-12);
    }
}

// Samples 1001 points, 0.001 apart. Starting `lowest` at 1 and `highest` at 0 makes the first
// sample of each curve replace them, so backIn's minimum near t = 0.42 and backOut's mirrored
// maximum near 0.58 are what remain.
TEST(Ease, BackDipsBelowZeroAndOvershootsOneByAboutATenth) {
    Float lowest = 1, lowestAt = 0, highest = 0, highestAt = 0;
    for (int i = 0; i <= 1000; ++i) {
        Float t = i / 1000.0;
        if (Ease::backIn(t) < lowest) lowest = Ease::backIn(t), lowestAt = t;
        if (Ease::backOut(t) > highest) highest = Ease::backOut(t), highestAt = t;
    }
    EXPECT_NEAR(lowest, -0.1, 1e-3);
    EXPECT_NEAR(lowestAt, 0.42, 0.005);
    EXPECT_NEAR(highest, 1.1, 1e-3);
    EXPECT_NEAR(highestAt, 0.58, 0.005);
}

TEST(Ease, BounceOutIsContinuousAtItsBreakPoints) {
    // 7.5625 is 2.75² and B1 is 1/2.75, so the first arc reaches exactly 1 at B1. `nextafter(b,
    // 0.0)` is the largest double below b, which tests the value just before each break.
    EXPECT_NEAR(7.5625 * Ease::B1 * Ease::B1, 1, kUlp);
    for (Float b : {Ease::B1, Ease::B2, Ease::B4}) {
        SCOPED_TRACE(b);
        Float before = Ease::bounceOut(std::nextafter(b, 0.0));
        EXPECT_NEAR(Ease::bounceOut(b), 1, 1e-12);
        EXPECT_NEAR(before, 1, 1e-12);
    }
}

TEST(Ease, CircIsNaNOutsideZeroToOne) {
    // The square roots take a negative argument outside 0 to 1, and nothing clamps t.
    EXPECT_TRUE(std::isnan(Ease::circIn(1.5)));
    EXPECT_TRUE(std::isnan(Ease::circOut(-0.5)));
    EXPECT_TRUE(std::isnan(Ease::circInOut(-0.6)));
    EXPECT_TRUE(std::isnan(Ease::circInOut(1.6)));
}

TEST(Ease, HasItsConstants) {
    // B1 to B6 are 1, 2, 1.5, 2.5, 2.25 and 2.625 divided by 2.75. Exact equality makes a change
    // in the last bit of any constant fail.
    EXPECT_EQ(Ease::B1, 0.36363636363636365);
    EXPECT_EQ(Ease::B2, 0.7272727272727273);
    EXPECT_EQ(Ease::B3, 0.5454545454545454);
    EXPECT_EQ(Ease::B4, 0.9090909090909091);
    EXPECT_EQ(Ease::B5, 0.8181818181818182);
    EXPECT_EQ(Ease::B6, 0.9545454545454546);
    EXPECT_EQ(Ease::get_PI(), 3.141592653589793);
    EXPECT_EQ(Ease::get_PI2(), 1.5707963267948966);
    EXPECT_EQ(Ease::get_EL(), 13.962634015954636);
}

}  // namespace
