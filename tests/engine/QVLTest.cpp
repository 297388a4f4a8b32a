/*
 * Covers QVL's stateless helpers and its global state. The helpers are the Park-Miller random
 * generator with choose and shuffle, numeric clamping and rounding, angles measured with y
 * pointing down, position helpers that work on any type with x and y fields, and array stepping
 * and sorted insertion. The state tests cover pan, volume, camera, resize, render mode and the
 * console. Tests that touch global state build a Harness first, and those needing the screen or
 * camera also create an Engine through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/debug/Console.hpp"
#include "platform/core/Error.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using harness::Harness;

namespace {
// Has nothing but x and y fields, to show that the position templates accept any such type.
struct XY {
    double x = 0;
    double y = 0;
};
}  // namespace

TEST(QVLRandom, ParkMillerSequenceFromSeedOne) {
    Harness h;
    QVL::set_randomSeed(1);
    // Park-Miller steps seed = seed * 16807 mod 2147483647, so from 1 the seeds are 16807, then
    // 16807² mod 2147483647 = 282475249, and so on. Each draw returns seed / 2147483647.
    for (int expected : {16807, 282475249, 1622650073}) {
        double r = QVL::get_random();
        EXPECT_EQ(QVL::_seed, expected);
        EXPECT_DOUBLE_EQ(r, expected / 2147483647.0);
    }
    QVL::set_randomSeed(1);
    // From seed 1 the first draw is about 0.0000078, and times 10 that truncates to 0. rand(0) is
    // always 0.
    EXPECT_EQ(QVL::rand(10), 0);
    EXPECT_EQ(QVL::rand(0), 0);
    // randomSeed keeps the seed given, not the running state.
    EXPECT_EQ(QVL::get_randomSeed(), 1);
}

TEST(QVLRandom, SeedsAreClamped) {
    Harness h;
    struct Case {
        int given, stored;
    };
    // Zero and negative seeds become 1. The modulus itself becomes 2147483646, because a seed
    // equal to the modulus would turn into 0 after one step and then stay 0.
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{2147483647, 2147483646}, Case{77, 77}}) {
        EXPECT_EQ(QVL::set_randomSeed(c.given), c.stored);
        EXPECT_EQ(QVL::_seed, c.stored);
    }
    QVL::_seed = 0;  // an unseeded state draws 0 and stays 0
    EXPECT_EQ(QVL::get_random(), 0.0);
    EXPECT_EQ(QVL::_seed, 0);
}

TEST(QVLRandom, ChooseAndShuffleDrawFromTheGenerator) {
    Harness h;
    EXPECT_THROW(QVL::_choose(std::vector<int>{}), platform::Error);
    try {
        QVL::choose<int>({});
    } catch (const platform::Error& e) {
        // The empty-array error carries this exact message.
        EXPECT_STREQ(e.what(), "Can't choose a random element on an empty array");
    }
    QVL::set_randomSeed(1);
    // Even a single-element choice consumes one draw, moving the seed from 1 to 16807.
    EXPECT_EQ(QVL::_choose(std::vector<int>{7}), 7);
    EXPECT_EQ(QVL::_seed, 16807) << "one draw";
    int picked = QVL::choose({3, 4});
    EXPECT_TRUE(picked == 3 || picked == 4);
    EXPECT_EQ(QVL::_seed, 282475249);

    std::vector<int> one{5};
    QVL::shuffle(one);
    EXPECT_EQ(QVL::_seed, 282475249) << "fewer than two elements draw nothing";
    std::vector<int> three{1, 2, 3};
    QVL::set_randomSeed(1);
    // Three elements take two draws (seed 1 to 282475249), one fewer than the element count;
    // sorting the result shows that it is a permutation.
    QVL::shuffle(three);
    EXPECT_EQ(QVL::_seed, 282475249) << "three elements draw twice";
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<int>{1, 2, 3}));
}

TEST(QVLNumbers, ClampScaleApproachRound) {
    struct Clamp {
        double v, lo, hi, want;
    };
    // Reversed bounds are accepted: 11 clamped to 10..0 gives 10 and -1 gives 0.
    for (Clamp c :
         {Clamp{5, 0, 10, 5}, Clamp{-1, 0, 10, 0}, Clamp{11, 10, 0, 10}, Clamp{-1, 10, 0, 0}, Clamp{10, 0, 10, 10}})
        EXPECT_EQ(QVL::clamp(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;

    // scale extrapolates linearly (15 in 0..10 maps to 150); scaleClamp caps at the target range,
    // even when that range is reversed (100..0).
    EXPECT_EQ(QVL::scale(15, 0, 10, 0, 100), 150);
    EXPECT_EQ(QVL::scaleClamp(15, 0, 10, 0, 100), 100);
    EXPECT_EQ(QVL::scaleClamp(-5, 0, 10, 100, 0), 100);

    struct Approach {
        double v, target, amount, want;
    };
    // approach moves by at most the amount and never overshoots: from 9 towards 10 by 3 lands on
    // 10.
    for (Approach a : {Approach{0, 10, 3, 3}, Approach{9, 10, 3, 10}, Approach{10, 0, 3, 7}})
        EXPECT_EQ(QVL::approach(a.v, a.target, a.amount), a.want);

    struct Round {
        double num;
        int precision;
        double want;
    };
    // Halves round towards positive infinity (-2.5 becomes -2). A negative precision rounds to
    // tens and hundreds: 1234 at -2 becomes 1200.
    for (Round r : {Round{2.5, 0, 3}, Round{-2.5, 0, -2}, Round{3.14159, 2, 3.14}, Round{1234, -2, 1200}})
        EXPECT_DOUBLE_EQ(QVL::round(r.num, r.precision), r.want) << r.num << " to " << r.precision;

    EXPECT_EQ(QVL::sign(0.0), 0);
    EXPECT_EQ(QVL::sign(-0.0), 0);
    EXPECT_EQ(QVL::sign(-3), -1);
    EXPECT_EQ(QVL::sign(0.1), 1);
    // t defaults to 1, which answers the end value.
    EXPECT_EQ(QVL::lerp(2, 4), 4);
    EXPECT_EQ(QVL::lerp(2, 4, 0.5), 3);
}

TEST(QVLAngles, AnglesAndDifferences) {
    struct Angle {
        double x, y, want;
    };
    // With y pointing down, the point (0, -1) lies at 90 degrees and (0, 1) at 270.
    for (Angle a : {Angle{1, 0, 0}, Angle{0, -1, 90}, Angle{-1, 0, 180}, Angle{0, 1, 270}})
        EXPECT_NEAR(QVL::angle(0, 0, a.x, a.y), a.want, 1e-12) << a.x << "," << a.y;

    struct Diff {
        double a1, a2, want;
    };
    // The answer is the signed shortest turn from a1 to a2: 350 to 10 is +20. A half turn keeps
    // its sign, and 725 wraps to 5.
    for (Diff d : {Diff{350, 10, 20}, Diff{10, 350, -20}, Diff{0, 180, 180}, Diff{0, -180, -180}, Diff{0, 725, 5}})
        EXPECT_DOUBLE_EQ(QVL::angleDifference(d.a1, d.a2), d.want) << d.a1 << " -> " << d.a2;
    // Huge and infinite inputs end (the loops alone would run for ages or forever).
    EXPECT_LE(std::abs(QVL::angleDifference(0, 1e300)), 180);
    EXPECT_TRUE(std::isnan(QVL::angleDifference(0, std::numeric_limits<double>::infinity())));

    // DEG is negative, -180/pi, and RAD is its reciprocal, so their product is 1.
    EXPECT_DOUBLE_EQ(QVL::get_DEG() * QVL::get_RAD(), 1.0);
    EXPECT_DOUBLE_EQ(QVL::get_DEG(), -180 / std::numbers::pi);
}

TEST(QVLGeometry, PositionsAreMovedThroughTheirFields) {
    XY o;
    // A point 10 away at 90 degrees lies above the origin, at (0, -10).
    QVL::angleXY(o, 90, 10);
    EXPECT_NEAR(o.x, 0, 1e-9);
    EXPECT_NEAR(o.y, -10, 1e-9);

    XY anchor;
    for (bool relative : {true, false}) {
        XY p{10, 0};
        // The anchor sits at the origin, so relative and absolute rotation must agree here: (10,
        // 0) turned 90 degrees goes to (0, -10).
        QVL::rotateAround(p, anchor, 90, relative);
        EXPECT_NEAR(p.x, 0, 1e-9);
        EXPECT_NEAR(p.y, -10, 1e-9);
    }

    XY near{3, 0}, far{10, 0};
    // anchorTo only pulls in objects beyond the distance: near stays at 3 and far is pulled to 5.
    // With no distance given, the object snaps onto the anchor.
    QVL::anchorTo(near, anchor, 5);
    QVL::anchorTo(far, anchor, 5);
    EXPECT_DOUBLE_EQ(near.x, 3);
    EXPECT_DOUBLE_EQ(far.x, 5);
    XY onto{4, 4};
    QVL::anchorTo(onto, anchor);
    EXPECT_DOUBLE_EQ(onto.x, 0);
    EXPECT_DOUBLE_EQ(onto.y, 0);

    XY a{0, 0}, b{8, 0};
    // Each step moves at most 3 units without overshooting, so b stops at 10 rather than 11.
    QVL::stepTowards(a, 10, 0, 3);
    QVL::stepTowards(b, 10, 0, 3);
    EXPECT_DOUBLE_EQ(a.x, 3);
    EXPECT_DOUBLE_EQ(b.x, 10);

    XY c{-5, 50};
    // Padding 2 keeps x and y within 2..18 of the 20x20 rectangle.
    QVL::clampInRect(c, 0, 0, 20, 20, 2);
    EXPECT_DOUBLE_EQ(c.x, 2);
    EXPECT_DOUBLE_EQ(c.y, 18);

    // A platform point is a position too.
    platform::Point p{0, 0};
    QVL::stepTowards(p, 0, 10, 4);
    EXPECT_DOUBLE_EQ(p.y, 4);
}

TEST(QVLGeometry, Distances) {
    EXPECT_DOUBLE_EQ(QVL::distance(0, 0, 3, 4), 5);
    // With only two arguments, the distance is measured from the origin.
    EXPECT_DOUBLE_EQ(QVL::distance(3, 4), 5);
    EXPECT_DOUBLE_EQ(QVL::distanceSquared(0, 0, 3, 4), 25);
    // Rectangle gaps: 10..20 apart on x gives 10; a corner gap of (3, 4) gives 5; overlapping or
    // touching rectangles give 0.
    EXPECT_DOUBLE_EQ(QVL::distanceRects(0, 0, 10, 10, 20, 0, 5, 5), 10);
    EXPECT_DOUBLE_EQ(QVL::distanceRects(0, 0, 10, 10, 13, 14, 5, 5), 5);
    EXPECT_DOUBLE_EQ(QVL::distanceRects(0, 0, 10, 10, 5, 5, 10, 10), 0);
    EXPECT_DOUBLE_EQ(QVL::distanceRects(0, 0, 10, 10, 10, 0, 5, 5), 0) << "touching rectangles";
    EXPECT_DOUBLE_EQ(QVL::distanceRectPoint(5, 5, 0, 0, 10, 10), 0);
    EXPECT_DOUBLE_EQ(QVL::distanceRectPoint(10, 5, 0, 0, 10, 10), 0);
    EXPECT_DOUBLE_EQ(QVL::distanceRectPoint(15, 5, 0, 0, 10, 10), 5);
    EXPECT_DOUBLE_EQ(QVL::distanceRectPoint(13, 14, 0, 0, 10, 10), 5);
}

TEST(QVLArrays, NextPrevAndSortedInsertion) {
    std::vector<int> options{1, 2, 3};
    // With looping, next wraps from the last element to the first; without it, next stays on the
    // last and prev stays on the first.
    EXPECT_EQ(QVL::next(3, options), 1);
    EXPECT_EQ(QVL::next(3, options, false), 3);
    EXPECT_EQ(QVL::next(1, options, false), 2);
    EXPECT_EQ(QVL::prev(1, options), 3);
    EXPECT_EQ(QVL::prev(1, options, false), 1);
    // A value that is not in the array is stepped from as well: next answers 1 and prev answers 2
    // for this list.
    EXPECT_EQ(QVL::next(9, options), 1);
    EXPECT_EQ(QVL::prev(9, options), 2);
    // An empty array answers the empty value instead of dividing by zero.
    EXPECT_EQ(QVL::next(1, std::vector<int>{}), 0);
    EXPECT_EQ(QVL::prev(1, std::vector<int>{}), 0);
    EXPECT_EQ(QVL::next(std::string("a"), std::vector<std::string>{}, false), "");
    // swap answers b when the current value equals a; any other value answers a.
    EXPECT_EQ(QVL::swap(1, 1, 2), 2);
    EXPECT_EQ(QVL::swap(5, 1, 2), 1);

    // The comparator returns b - a, which keeps the list in descending order.
    auto descending = [](int a, int b) { return b - a; };
    std::vector<int> list;
    QVL::insertSortedKey(list, 5, descending);
    EXPECT_EQ(list, (std::vector<int>{5}));
    list = {5, 3, 1};
    QVL::insertSortedKey(list, 4, descending);
    EXPECT_EQ(list, (std::vector<int>{5, 4, 3, 1}));
    // A key already in the list is not inserted a second time.
    QVL::insertSortedKey(list, 3, descending);
    EXPECT_EQ(list, (std::vector<int>{5, 4, 3, 1}));
    QVL::insertSortedKey(list, 0, [](int, int) { return std::optional<int>(); });
    EXPECT_EQ(list, (std::vector<int>{5, 4, 3, 1})) << "a comparator without an answer inserts nothing";
    QVL::clear(list);
    EXPECT_TRUE(list.empty());
}

TEST(QVLState, VolumePanAndCamera) {
    Harness h;
    // Pan is clamped to -1..1; volume is only floored at 0, so 4 is kept.
    EXPECT_EQ(QVL::set_pan(3), 1);
    EXPECT_EQ(QVL::set_pan(-7), -1);
    EXPECT_EQ(QVL::set_volume(-0.5), 0);
    EXPECT_EQ(QVL::set_volume(4), 4);
    EXPECT_EQ(QVL::get_volume(), 4);

    h.engine<Engine>();
    // setCamera's missing arguments default to 0, so y is 0 and a call with no arguments resets x
    // as well.
    QVL::setCamera(5);
    EXPECT_EQ(QVL::camera->x, 5);
    EXPECT_EQ(QVL::camera->y, 0);
    QVL::setCamera();
    EXPECT_EQ(QVL::camera->x, 0);

    // After a switch setCamera moves the new scene's camera, not the old one.
    auto first = QVL::camera;
    auto scene = std::make_shared<Scene>();
    QVL::set_world(scene);
    // set_world takes effect only at the next frame, and from then on QVL::camera refers to the
    // new scene's camera.
    h.frame();
    EXPECT_EQ(QVL::get_scene(), scene);
    QVL::setCamera(7, 8);
    EXPECT_EQ(scene->camera->x, 7);
    EXPECT_EQ(first->x, 0);
    QVL::resetCamera();
    EXPECT_EQ(scene->camera->y, 0);
}

TEST(QVLState, ResizeDividesByTheFullScales) {
    Harness h;
    h.engine<Engine>();
    struct Case {
        int w, h;
        double scale;
        int gw, gh;
    };
    // Sizes are divided by the full scale and truncated: 1281 / 2 = 640.5 becomes 640, and
    // halfWidth is 320.
    for (Case c : {Case{1280, 720, 1, 1280, 720}, Case{1280, 720, 2, 640, 360}, Case{1281, 721, 2, 640, 360}}) {
        QVL::screen->fullScaleX = QVL::screen->fullScaleY = c.scale;
        QVL::resize(c.w, c.h);
        EXPECT_EQ(QVL::width, c.gw);
        EXPECT_EQ(QVL::height, c.gh);
        EXPECT_DOUBLE_EQ(QVL::halfWidth, c.gw * 0.5);
        EXPECT_EQ(QVL::bounds, platform::Rectangle(0, 0, c.gw, c.gh));
        EXPECT_EQ(QVL::screen->width, c.gw);
    }
}

TEST(QVLState, RenderModeReinitialisesTheExistingScreen) {
    Harness h;
    h.engine<Engine>();
    auto screen = QVL::screen;
    QVL::screen->set_x(12);
    // Changing the render mode keeps the same screen object but re-initialises it, which resets
    // its x from 12 to 0.
    QVL::set_renderMode(RenderMode::HARDWARE);
    EXPECT_EQ(QVL::screen, screen);
    EXPECT_EQ(QVL::screen->x, 0);
}

TEST(QVLConsole, LogAndWatchOnlyReachAnExistingConsole) {
    Harness h;
    QVL::log("lost", 1);
    EXPECT_FALSE(QVL::consoleEnabled());
    auto console = QVL::get_console();
    EXPECT_TRUE(QVL::consoleEnabled());
    EXPECT_EQ(QVL::get_console(), console);
    // Arguments are joined with spaces, nullptr prints as "null", and a newline starts a new LOG
    // entry.
    QVL::log("a", 2, 0.5, nullptr, "b\nc");
    EXPECT_EQ(console->LOG, (std::vector<std::string>{"a 2 0.5 null b", "c"}));
    QVL::watch("x", "y");
    // The watch list starts with x and y; watched names follow them.
    EXPECT_EQ(console->WATCH_LIST, (std::vector<std::string>{"x", "y", "x", "y"}));
}
