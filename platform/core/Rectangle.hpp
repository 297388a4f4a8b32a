#pragma once
// An axis-aligned rectangle: position of its top-left corner and its size.
#include "platform/core/Int.hpp"

namespace platform {

struct Rectangle {
    Float x = 0;
    Float y = 0;
    Float width = 0;
    Float height = 0;

    Rectangle() = default;
    Rectangle(Float x_, Float y_, Float w, Float h) : x(x_), y(y_), width(w), height(h) {}

    Float left() const { return x; }
    Float top() const { return y; }
    Float right() const { return x + width; }
    Float bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(Float px, Float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // The overlap of two rectangles; an empty rectangle (all zero) when they do not overlap.
    Rectangle intersection(const Rectangle& o) const;
    bool intersects(const Rectangle& o) const { return !intersection(o).isEmpty(); }
    void setTo(Float x_, Float y_, Float w, Float h) {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }

    bool operator==(const Rectangle&) const = default;
};

}  // namespace platform
