/*
 * Implements the sloped grid: cells are written through makeTile and store into the chunked data
 * map, and read back through tileAt, which answers the shared empty record outside the grid. Point
 * tests find the cell under the point and ask collidePointInSlope which side of the line it lies
 * on. Box tests visit only stored cells under the box and test one clamped box corner per slope
 * cell. debugDraw outlines solid cells and draws each slope's line clipped to its cell.
 */
#include "engine/masks/SlopedGrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/GridSupport.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::masks {

// Built once on first call and shared by every grid: the Hitbox table plus this class's own
// handlers for plain masks and hit boxes.
const Mask::CheckMap& SlopedGrid::checks() {
    static const CheckMap map(Hitbox::checks(),
                              {{Mask::CLASS_NAME, &bind<SlopedGrid, Mask, &SlopedGrid::collideMask>},
                               {Hitbox::CLASS_NAME, &bind<SlopedGrid, Hitbox, &SlopedGrid::collideHitbox>}});
    return map;
}

// Cells of new chunks hold copies of this pointer, so all of them share this one record.
const SlopedGrid::Tile& SlopedGrid::_emptyTile() {
    static const Tile empty = std::make_shared<SlopedTile>();
    return empty;
}

SlopedGrid::SlopedGrid(Int width, Int height, Int tileWidth, Int tileHeight, Int x, Int y)
    : TileLayout(width, height, tileWidth, tileHeight, x, y) {
    _check = &checks();
}

// Bounds come first: data.get needs non-negative cells.
const SlopedGrid::Tile& SlopedGrid::tileAt(Int column, Int row) const {
    if (!checkTile(column, row)) return _emptyTile();
    return data.get(column, row);
}

const SlopedGrid::Tile& SlopedGrid::getTile(Int column, Int row) const {
    toCells(column, row);
    return tileAt(column, row);
}

// Cells outside the grid are ignored; a write makes the cell's whole 16 × 16 chunk when it has
// none, even for an Empty record.
void SlopedGrid::store(Int column, Int row, Tile tile) {
    if (!checkTile(column, row)) return;
    data.at(column, row) = std::move(tile);
}

// Each call makes a fresh record. Example for the default case: yOffset 0.5 on 32-pixel-high tiles
// stores 16, so the line meets the left edge halfway down.
SlopedGrid::Tile SlopedGrid::makeTile(TileType type, Float slope, Float yOffset) const {
    const Float h = _tile.height;
    switch (type) {
        // Traced through collidePointInSlope: TopLeft is solid above a line rising from (0, h),
        // TopRight above one falling from (0, 0), and BottomLeft and BottomRight are solid below
        // the same two lines.
        case TileType::TopLeft:
            return std::make_shared<SlopedTile>(SlopedTile{TileType::AboveSlope, -1, h});
        case TileType::TopRight:
            return std::make_shared<SlopedTile>(SlopedTile{TileType::AboveSlope, 1, 0});
        case TileType::BottomLeft:
            return std::make_shared<SlopedTile>(SlopedTile{TileType::BelowSlope, 1, 0});
        case TileType::BottomRight:
            return std::make_shared<SlopedTile>(SlopedTile{TileType::BelowSlope, -1, h});
        default:
            return std::make_shared<SlopedTile>(SlopedTile{type, slope, yOffset * h});
    }
}

void SlopedGrid::setTile(Int column, Int row, TileType type, Float slope, Float yOffset) {
    toCells(column, row);
    if (!checkTile(column, row)) return;
    store(column, row, makeTile(type, slope, yOffset));
}

void SlopedGrid::setRect(Int column, Int row, Int width, Int height, TileType type, Float slope, Float yOffset) {
    forEachCellIn(column, row, width, height, [&](Int c, Int r) { store(c, r, makeTile(type, slope, yOffset)); });
}

// Compares the point's drop below the line's left end with the line's drop over the same run, both
// scaled by the tile width. Example: cell at (0, 0), 32 wide, slope 0.5, yOffset 8, point (16,
// 20): 12 × 32 = 384 > 16 × 16 = 256, so the point is below. AboveSlope then answers false and
// BelowSlope true; other kinds answer false.
bool SlopedGrid::collidePointInSlope(Float cellX, Float cellY, Float px, Float py, const SlopedTile& tile) {
    const Float lineY = cellY + tile.yOffset;
    const Float run = _tile.width, rise = tile.slope * _tile.width;
    const bool below = (py - lineY) * run > (px - cellX) * rise;
    if (tile.type == TileType::AboveSlope) return !below;
    if (tile.type == TileType::BelowSlope) return below;
    return false;
}

bool SlopedGrid::collidePoint(Float x, Float y) {
    const Float ox = worldX(), oy = worldY();
    // Cells come from truncating the offset from the grid's world position; tileAt answers the
    // empty record for any cell outside the grid.
    const Float fc = std::trunc((x - ox) / _tile.width), fr = std::trunc((y - oy) / _tile.height);
    // A point that is nowhere (NaN) lies in no cell.
    if (std::isnan(fc) || std::isnan(fr)) return false;
    const Int column = platform::toInt(fc), row = platform::toInt(fr);
    const Tile& tile = tileAt(column, row);
    if (!tile) return false;
    const Float cellX = ox + column * _tile.width, cellY = oy + row * _tile.height;
    switch (tile->type) {
        case TileType::Solid:
            return true;
        case TileType::AboveSlope:
        case TileType::BelowSlope:
            return collidePointInSlope(cellX, cellY, x, y, *tile);
        default:
            return false;
    }
}

bool SlopedGrid::collideBox(Float left, Float top, Float width, Float height, Float originX, Float originY) {
    _rect->x = left - originX;
    _rect->y = top - originY;
    Int c0, c1, r0, r1;
    cellRange(_rect->x, width, _tile.width, columns, c0, c1);
    cellRange(_rect->y, height, _tile.height, rows, r0, r1);
    const Int tw = get_tileWidth(), th = get_tileHeight();
    // Only cells of stored chunks are visited; the first solid or slope hit ends the scan.
    return data.anyIn(c0, r0, c1, r1, [&](Int c, Int r, const Tile& tile) {
        if (!tile) return false;
        const Float cellX = originX + c * _tile.width, cellY = originY + r * _tile.height;
        Float px, py;
        switch (tile->type) {
            case TileType::Solid:
                return true;
            // Solid lies over the line, so the top edge is tested at the end where the line lies
            // lower: the right end for a line falling rightward.
            case TileType::AboveSlope:
                px = tile->slope > 0 ? left + width : left;
                py = top;
                break;
            // Mirrors the case above: the bottom edge is tested at the end where the line lies
            // higher.
            case TileType::BelowSlope:
                px = tile->slope < 0 ? left + width : left;
                py = top + height;
                break;
            default:
                return false;
        }
        // Clamping keeps the test to the part of the box over this cell. Example: a 32-pixel
        // TopRight cell at (0, 0) and a box at (10, 2) sized 30 × 4: corner (40, 2) becomes (32,
        // 2), above the line's 32 there, so it hits.
        px = QVL::clamp(px, cellX, cellX + tw);
        py = QVL::clamp(py, cellY, cellY + th);
        return collidePointInSlope(cellX, cellY, px, py, *tile);
    });
}

bool SlopedGrid::collideHitbox(Hitbox& other) {
    return collideBox(other.worldX(), other.worldY(), other._width, other._height, worldX(), worldY());
}

bool SlopedGrid::collideMask(Mask& other) {
    // A plain mask is judged as its entity's box, positioned at the entity's position minus its
    // origin.
    const Entity& e = other.parentOrEmpty();
    const Entity& p = parentOrEmpty();
    return collideBox(e.get_x() - e.originX, e.get_y() - e.originY, e.width, e.height, p.get_x() - p.originX,
                      p.get_y() - p.originY);
}

void SlopedGrid::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    ScreenCells window;
    if (!screenCells(scaleX, scaleY, window)) return;
    const Int tw = get_tileWidth(), th = get_tileHeight();
    const Float cw = window.cw, ch = window.ch, sx = window.sx, sy = window.sy;
    // A missing record counts as Empty; slope neighbours earn no edge line.
    auto typeAt = [this](Int c, Int r) {
        const Tile& t = tileAt(c, r);
        return t ? t->type : TileType::Empty;
    };
    for (Int r = window.startY; r < window.endY; ++r) {
        const Float py = (static_cast<Float>(th) * r + sy) * scaleY;
        for (Int c = window.startX; c < window.endX; ++c) {
            const Tile& tile = tileAt(c, r);
            if (!tile) continue;
            const Float px = (static_cast<Float>(tw) * c + sx) * scaleX;
            if (tile->type == TileType::Solid) {
                graphics.lineStyle(1, 0xFFFFFF, 0.3);
                graphics.drawRect(px, py, cw, ch);
                // Flags say whether the neighbour to the right, left, below and above is Empty; a
                // neighbour beyond the border never counts.
                drawEdges(graphics, px, py, cw, ch, c < columns - 1 && typeAt(c + 1, r) == TileType::Empty,
                          c > 0 && typeAt(c - 1, r) == TileType::Empty,
                          r < rows - 1 && typeAt(c, r + 1) == TileType::Empty,
                          r > 0 && typeAt(c, r - 1) == TileType::Empty);
            } else if (tile->type == TileType::AboveSlope || tile->type == TileType::BelowSlope) {
                drawSlope(graphics, *tile, c, r, px, py, scaleX, scaleY);
            }
        }
    }
}

void SlopedGrid::drawSlope(platform::Graphics& graphics, const SlopedTile& tile, Int c, Int r, Float px, Float py,
                           Float scaleX, Float scaleY) {
    const Float tw = get_tileWidth(), th = get_tileHeight();
    // o and e are where the line meets the cell's left and right sides, in unscaled pixels below
    // the top; topCross and bottomCross are where it meets the top and bottom.
    const Float o = tile.yOffset, e = o + tile.slope * tw;
    auto line = [&](Float u1, Float v1, Float u2, Float v2) {
        // A flat line outside the cell crosses its top or bottom nowhere: nothing to draw.
        if (!std::isfinite(u1 + v1 + u2 + v2)) return;
        edgeStyle(graphics);
        graphics.moveTo(px + u1 * scaleX, py + v1 * scaleY);
        graphics.lineTo(px + u2 * scaleX, py + v2 * scaleY);
    };
    auto solidAt = [this](Int cc, Int rr) {
        const Tile& t = tileAt(cc, rr);
        return t && t->type == TileType::Solid;
    };
    // A closed top or bottom adds the stretch of that edge between the cell's side and the
    // crossing.
    const bool topClosed = r == 0 || solidAt(c, r - 1);
    const bool bottomClosed = r == rows - 1 || solidAt(c, r + 1);
    const Float topCross = (0 - o) / tile.slope, bottomCross = (th - o) / tile.slope;
    // Example: 32-pixel cell, o = -16, slope 1: e = 16 and topCross = 16, so the line runs from
    // (16, 0) to (32, 16), plus the top edge from 0 to 16 when closed.
    if (o < 0) {
        if (topClosed) line(0, 0, topCross, 0);
        line(topCross, 0, tw, e);
    } else if (o > th) {
        if (bottomClosed) line(0, th, bottomCross, th);
        line(bottomCross, th, tw, e);
    } else if (e < 0) {
        if (topClosed) line(topCross, 0, tw, 0);
        line(0, o, topCross, 0);
    } else if (e > th) {
        if (bottomClosed) line(bottomCross, th, tw, th);
        line(0, o, bottomCross, th);
    } else {
        line(0, o, tw, e);
    }
}

}  // namespace com::quorvel::masks
