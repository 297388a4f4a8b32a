#pragma once
// Vector operations on the platform's point, which the masks use as axes and offsets: a vector is a
// Point seen through these functions. Operations that answer a vector return a new point and leave
// their arguments alone; invert and normalize change their argument in place. Angles in radians.
#include <cmath>

#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"

namespace com::quorvel::math {

struct Vector {
    using Point = platform::Point;
    using Float = platform::Float;

    static Point _new(Float x = 0, Float y = 0) { return {x, y}; }
    static Point fromPoint(const Point& p) { return {p.x, p.y}; }
    static Point& toPoint(Point& v) { return v; }
    static Float get_x(const Point& v) { return v.x; }
    static Float get_y(const Point& v) { return v.y; }
    static Float set_x(Point& v, Float value) { return v.x = value; }
    static Float set_y(Point& v, Float value) { return v.y = value; }

    static Float dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
    // Defined as a.x·b.x − a.y·b.y, which is not the 2D cross product (a.x·b.y − a.y·b.x); code
    // written against this API gets that value. Nothing in this tree calls it.
    static Float cross(const Point& a, const Point& b) { return a.x * b.x - a.y * b.y; }
    static void invert(Point& v) {
        v.x = -v.x;
        v.y = -v.y;
    }
    static Point rotate(const Point& v, Float angle) {
        const Float c = std::cos(angle), s = std::sin(angle);
        return {v.x * c - v.y * s, v.x * s + v.y * c};
    }
    // To length `size`; (0, 0) stays (0, 0). A NaN length is not 0 and divides.
    static void normalize(Point& v, Float size = 1) {
        const Float l = std::sqrt(v.y * v.y + v.x * v.x);
        if (l == 0) {
            v.x = 0;
            v.y = 0;
            return;
        }
        v.x = v.x / l * size;
        v.y = v.y / l * size;
    }
    static Float get_length(const Point& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
    static Float get_squareLength(const Point& v) { return v.x * v.x + v.y * v.y; }
    static Float get_angle(const Point& v) { return std::atan2(v.y, v.x); }
    // Divides without testing the length: (0, 0) gives NaN coordinates.
    static Point get_unit(const Point& v) {
        const Float l = get_length(v);
        return {v.x / l, v.y / l};
    }
    static Point add(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
    static Point sub(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
    static Point scalar_mult(const Point& v, Float s) { return {v.x * s, v.y * s}; }
    static Point scalar_divide(const Point& v, Float s) { return {v.x / s, v.y / s}; }
};

}  // namespace com::quorvel::math
