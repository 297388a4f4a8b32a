/*
 * Bodies of the helpers that both tile grids share: clamped cell ranges, the text field reader and
 * the blue edge lines for debug drawing.
 */
#include "engine/masks/GridSupport.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace com::quorvel::masks {

// Example: start 10, length 20, cells of 16, limit 5 give from = trunc(10 / 16) = 0 and to =
// trunc(29 / 16) + 1 = 2, so cells 0 and 1. A length of 0 at start 16 gives from 1 and to 1, which
// is no cells.
void cellRange(Float start, Float length, Float size, Int limit, Int& from, Int& to) {
    auto clampCell = [limit](Float v) -> Int {
        if (!(v > 0)) return 0;  // NaN too
        // A negative limit still yields 0, so from and to never drop below 0.
        if (v >= limit) return std::max(limit, 0);
        return platform::toInt(v);
    };
    from = clampCell(std::trunc(start / size));
    to = clampCell(std::trunc((start + length - 1) / size) + 1);
}

bool fieldIsSolid(std::string_view field) {
    // The "0x" comes first or not at all: " 0x1" and "-0x1" read as a decimal 0.
    if (field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        bool nonZero = false;
        for (std::size_t i = 2; i < field.size() && std::isxdigit(static_cast<unsigned char>(field[i])); ++i)
            nonZero = nonZero || field[i] != '0';
        return nonZero;
    }
    // The skip loop below passes over space and the characters from tab through carriage return.
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    bool nonZero = false;
    // Only whether a nonzero digit appears is kept, never the value, so no length can overflow:
    // "007" and "12ab" are solid, while "-0" and "000" are not.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) nonZero = nonZero || field[i] != '0';
    return nonZero && !negative;
}

void edgeStyle(platform::Graphics& graphics) { graphics.lineStyle(1, 0x0000FF); }

void drawEdges(platform::Graphics& graphics, Float px, Float py, Float cw, Float ch, bool right, bool left, bool bottom,
               bool top) {
    auto line = [&](Float x1, Float y1, Float x2, Float y2) {
        // The style is set again before every line.
        edgeStyle(graphics);
        graphics.moveTo(x1, y1);
        graphics.lineTo(x2, y2);
    };
    if (right) line(px + cw, py, px + cw, py + ch);
    if (left) line(px, py, px, py + ch);
    if (bottom) line(px, py + ch, px + cw, py + ch);
    if (top) line(px, py, px + cw, py);
}

}  // namespace com::quorvel::masks
