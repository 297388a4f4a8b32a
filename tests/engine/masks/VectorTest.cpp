// Vector operations on points and the projections the separating-axis tests compare.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/Projection.hpp"
#include "engine/math/Vector.hpp"

using com::quorvel::math::Projection;
using com::quorvel::math::Vector;
using platform::Point;

namespace {

// normalize rescales the point in place to length size. A zero vector stays at (0, 0). (3, 4) has
// length 5, so it becomes (0.6, 0.8) for size 1 and (6, 8) for size 10.
TEST(Vector, NormalizeInPlace) {
    struct Case {
        Point v;
        double size;
        Point expected;
    };
    for (const Case& c :
         {Case{{0, 0}, 1, {0, 0}}, Case{{3, 4}, 1, {0.6, 0.8}}, Case{{3, 4}, 10, {6, 8}}, Case{{0, -2}, 1, {0, -1}}}) {
        Point v = c.v;
        Vector::normalize(v, c.size);
        EXPECT_DOUBLE_EQ(v.x, c.expected.x) << c.v.x << "," << c.v.y << " size " << c.size;
        EXPECT_DOUBLE_EQ(v.y, c.expected.y) << c.v.x << "," << c.v.y << " size " << c.size;
    }
    Point nan(std::nan(""), 1);
    Vector::normalize(nan);  // a NaN length is not 0: it divides
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y));
}

// get_unit does not check for length 0, so (0, −2) / 2 = (0, −1), but (0, 0) becomes 0 / 0, which
// is NaN on both axes, unlike normalize.
TEST(Vector, UnitDividesWithoutTestingTheLength) {
    Point u = Vector::get_unit({0, -2});
    EXPECT_EQ(u, Point(0, -1));
    Point z = Vector::get_unit({0, 0});
    EXPECT_TRUE(std::isnan(z.x) && std::isnan(z.y));
}

// The dot product of (1, 2) and (3, 4) is 1 × 3 + 2 × 4 = 11. The angle of the zero vector is
// expected to be exactly 0.
TEST(Vector, AnglesLengthsAndProducts) {
    EXPECT_DOUBLE_EQ(Vector::get_angle({0, 1}), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(Vector::get_angle({-1, 0}), std::numbers::pi);
    EXPECT_EQ(Vector::get_angle({0, 0}), 0);
    EXPECT_EQ(Vector::get_length({3, 4}), 5);
    EXPECT_EQ(Vector::get_squareLength({3, 4}), 25);
    EXPECT_EQ(Vector::dot({1, 2}, {3, 4}), 11);
    EXPECT_EQ(Vector::cross({1, 2}, {3, 4}), 3 - 8);
}

// rotate, add, sub, scalar_mult and scalar_divide return new points and leave const inputs
// untouched. invert and set_x change their argument in place, and toPoint returns a reference to
// the very point it was given.
TEST(Vector, RotateAndArithmeticLeaveTheirArgumentsAlone) {
    const Point one(1, 0);
    Point r = Vector::rotate(one, std::numbers::pi / 2);
    EXPECT_EQ(r.x, std::cos(std::numbers::pi / 2));
    // π/2 is not exact in double, so cos gives about 6.1e-17 rather than 0. The test pins that
    // value instead of expecting 0.
    EXPECT_NEAR(r.x, 6.1e-17, 1e-18);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(one, Point(1, 0));
    EXPECT_EQ(Vector::add({1, 2}, {3, 5}), Point(4, 7));
    EXPECT_EQ(Vector::sub({1, 2}, {3, 5}), Point(-2, -3));
    EXPECT_EQ(Vector::scalar_mult({1, 2}, 3), Point(3, 6));
    EXPECT_EQ(Vector::scalar_divide({1, 2}, 4), Point(0.25, 0.5));
    Point v(2, -3);
    Vector::invert(v);
    EXPECT_EQ(v, Point(-2, 3));
    EXPECT_EQ(&Vector::toPoint(v), &v);
    EXPECT_EQ(Vector::set_x(v, 7), 7);
    EXPECT_EQ(Vector::get_x(v), 7);
}

// overlaps counts intervals that meet at one end as overlapping. In every case the expected
// overlap equals the greater max minus the other interval's min: [0, 10] with [2, 4] gives 10 − 2
// = 8. On equal maxima it is the second's max minus the first's min, 4 − 1 = 3.
TEST(Projection, OverlapsAndOverlap) {
    struct Case {
        double aMin, aMax, bMin, bMax;
        bool overlaps;
        double overlap;
    };
    for (const Case& c : {
             Case{0, 5, 5, 9, true, 9},                               // touching intervals overlap
             Case{5, 9, 0, 5, true, 9}, Case{0, 10, 2, 4, true, 8},   // containment
             Case{2, 4, 0, 10, true, 8}, Case{0, 1, 5, 9, false, 9},  // disjoint: the overlap is positive all the same
             Case{1, 4, 0, 4, true, 3},                               // equal maxima take the other's max − min
         }) {
        Projection a, b;
        a.min = c.aMin, a.max = c.aMax, b.min = c.bMin, b.max = c.bMax;
        EXPECT_EQ(a.overlaps(b), c.overlaps) << a.toString() << " " << b.toString();
        EXPECT_EQ(a.getOverlap(b), c.overlap) << a.toString() << " " << b.toString();
    }
}

// Each end is printed as a default-formatted double, so 1e20 appears as 1e+20.
TEST(Projection, PrintsBothEnds) {
    EXPECT_EQ(Projection().toString(), "[ 0, 0 ]");
    Projection p;
    p.min = -1.5;
    p.max = 1e20;
    EXPECT_EQ(p.toString(), "[ -1.5, 1e+20 ]");
}

}  // namespace
