/*
 * Sets up the grid's layout from pixel sizes, finds the window of cells that the camera's view
 * covers, and turns pixel positions into cells when usePositions is on.
 */
#include "engine/masks/TileLayout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::masks {

TileLayout::TileLayout(Int width, Int height, Int tileWidth, Int tileHeight, Int x, Int y)
    : _rect(&QVL::rect), _point(&QVL::point), _point2(&QVL::point2) {
    if (width == 0 || height == 0 || tileWidth == 0 || tileHeight == 0)
        throw platform::Error("Illegal Grid, sizes cannot be 0.");
    // Divided as Float, then converted by toInt: 100 pixels of 32-pixel tiles gives 3.125 before
    // conversion.
    columns = platform::toInt(static_cast<Float>(width) / tileWidth);
    rows = platform::toInt(static_cast<Float>(height) / tileHeight);
    _tile = platform::Rectangle(0, 0, tileWidth, tileHeight);
    _width = width;
    _height = height;
    _x = x;
    _y = y;
}

bool TileLayout::screenCells(Float scaleX, Float scaleY, ScreenCells& w) const {
    const Int tw = get_tileWidth(), th = get_tileHeight();
    w.cw = tw * scaleX;
    w.ch = th * scaleY;
    // The grid's left and top on screen, before scaling.
    w.sx = parentOrEmpty().get_x() + _x - QVL::camera->x;
    w.sy = parentOrEmpty().get_y() + _y - QVL::camera->y;
    // Bounds in Float first: a far or NaN position must not reach an Int conversion unclamped.
    const Float startX = std::floor(-w.sx / tw), startY = std::floor(-w.sy / th);
    const Float endX = startX + 1 + std::ceil(static_cast<Float>(QVL::width) / tw);
    const Float endY = startY + 1 + std::ceil(static_cast<Float>(QVL::height) / th);
    // A view wholly past either end of the grid shows no cell.
    if (startX > columns || startY > rows || endX < 0 || endY < 0) return false;
    if (std::isnan(startX + startY + endX + endY)) return false;
    w.startX = platform::toInt(std::max<Float>(startX, 0));
    w.startY = platform::toInt(std::max<Float>(startY, 0));
    w.endX = platform::toInt(std::min<Float>(endX, columns));
    w.endY = platform::toInt(std::min<Float>(endY, rows));
    return true;
}

void TileLayout::toCells(Int& column, Int& row) const {
    if (!usePositions) return;
    // Example: pixel 70 over a 32-pixel tile is 2.1875 before toInt.
    column = platform::toInt(column / _tile.width);
    row = platform::toInt(row / _tile.height);
}

}  // namespace com::quorvel::masks
