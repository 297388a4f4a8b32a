#pragma once
// What the two tile grids (Grid, SlopedGrid) share: cell ranges under a box, the grid text reader's
// splitting and number reading, and the window of cells a debug drawing visits.
#include <string_view>

#include "platform/core/Int.hpp"
#include "platform/display/Graphics.hpp"

namespace com::quorvel::masks {

using platform::Float;
using platform::Int;

// The half-open range of cells [from, to) that the pixels [start, start + length − 1] cover in cells
// of `size` pixels, trunc(start / size) to trunc((start + length − 1) / size) + 1, clamped to
// [0, limit]: a far, huge or NaN span costs no more than the grid has cells.
void cellRange(Float start, Float length, Float size, Int limit, Int& from, Int& to);

// Calls piece(p) for each piece of text between occurrences of sep, empty pieces included (n
// separators give n + 1 pieces). An empty separator splits between every character; an empty text
// is one empty piece.
template <class F>
void forEachPiece(std::string_view text, std::string_view sep, F&& piece) {
    if (sep.empty()) {
        if (text.empty()) piece(text);
        for (std::size_t i = 0; i < text.size(); ++i) piece(text.substr(i, 1));
        return;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        if (at == std::string_view::npos) {
            piece(text.substr(from));
            return;
        }
        piece(text.substr(from, at - from));
        from = at + sep.size();
    }
}

// Whether a grid text field reads as an integer above 0: hexadecimal digits right after a leading
// "0x" or "0X"; otherwise optional leading white space, an optional sign, then decimal digits.
// Reading stops at the first other character; words and a lone sign or prefix have no value above
// 0. Any number of digits is fine: the value never wraps.
bool fieldIsSolid(std::string_view field);

// The cells of a grid that can show on screen, with the grid's origin on screen (unscaled) and the
// scaled cell size.
struct ScreenCells {
    Int startX = 0, startY = 0, endX = 0, endY = 0;
    Float sx = 0, sy = 0, cw = 0, ch = 0;
};

// The blue edge style and one line along each side of the cell (px, py, cw, ch) that is asked for,
// in the order right, left, bottom, top.
void drawEdges(platform::Graphics& graphics, Float px, Float py, Float cw, Float ch, bool right, bool left, bool bottom,
               bool top);
// The blue edge style: one pixel, blue, the platform's default alpha.
void edgeStyle(platform::Graphics& graphics);

}  // namespace com::quorvel::masks
