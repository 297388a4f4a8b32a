#pragma once
// A 2D point or vector. A value type; where the engine shares one point object between owners (a
// scene's camera is QVL.camera), it holds a std::shared_ptr<Point>.
#include "platform/core/Int.hpp"

namespace platform {

struct Point {
    Float x = 0;
    Float y = 0;

    Point() = default;
    Point(Float x_, Float y_) : x(x_), y(y_) {}

    Float get_length() const;
    // Scales the point to the given length; a zero-length point stays where it is.
    void normalize(Float thickness);
    void setTo(Float x_, Float y_) {
        x = x_;
        y = y_;
    }
    Point add(const Point& o) const { return {x + o.x, y + o.y}; }
    Point subtract(const Point& o) const { return {x - o.x, y - o.y}; }
    void offset(Float dx, Float dy) {
        x += dx;
        y += dy;
    }
    static Float distance(const Point& a, const Point& b);

    bool operator==(const Point&) const = default;
};

}  // namespace platform
