#pragma once
// What the two tile grids (Grid, SlopedGrid) share besides their cells: the cell size, the number of
// columns and rows, the flag that makes the cell operations take pixel positions, and the engine's
// scratch objects. Not a mask kind of its own: only the grids derive from it.
#include <algorithm>

#include "engine/masks/GridSupport.hpp"
#include "engine/masks/Hitbox.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"

namespace com::quorvel::masks {

class TileLayout : public Hitbox {
public:
    Int get_tileWidth() const { return platform::toInt(_tile.width); }
    Int get_tileHeight() const { return platform::toInt(_tile.height); }
    bool checkTile(Int column, Int row) const { return column >= 0 && column < columns && row >= 0 && row < rows; }

    // When on, the position-taking cell operations read pixel positions inside the grid.
    bool usePositions = false;
    Int columns = 0;
    Int rows = 0;
    // (0, 0, tile width, tile height).
    platform::Rectangle _tile;
    // The engine's shared scratch objects, not copies.
    platform::Rectangle* _rect;
    platform::Point* _point;
    platform::Point* _point2;

protected:
    // width × height pixels of tileWidth × tileHeight cells at (x, y); a zero size fails with
    // "Illegal Grid, sizes cannot be 0.". Negative sizes are kept.
    TileLayout(Int width, Int height, Int tileWidth, Int tileHeight, Int x, Int y);
    // The window of cells the game's view can show at these scales; false when none can.
    bool screenCells(Float scaleX, Float scaleY, ScreenCells& window) const;
    // With usePositions on, pixel positions become cells (truncated toward zero).
    void toCells(Int& column, Int& row) const;
    // Calls cell(c, r) for every cell of the rectangle that lies inside the grid, rows outer; with
    // usePositions on, the four numbers are pixels first.
    template <class F>
    void forEachCellIn(Int column, Int row, Int width, Int height, F&& cell) const;
};

template <class F>
void TileLayout::forEachCellIn(Int column, Int row, Int width, Int height, F&& cell) const {
    if (usePositions) {
        toCells(column, row);
        toCells(width, height);
    }
    // In 64 bits: column + width may pass the Int range.
    const long long c0 = column < 0 ? 0 : column, r0 = row < 0 ? 0 : row;
    const long long c1 = std::min<long long>(static_cast<long long>(column) + width, columns);
    const long long r1 = std::min<long long>(static_cast<long long>(row) + height, rows);
    for (long long r = r0; r < r1; ++r)
        for (long long c = c0; c < c1; ++c) cell(static_cast<Int>(c), static_cast<Int>(r));
}

}  // namespace com::quorvel::masks
