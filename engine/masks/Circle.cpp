/*
 * Collides a circle against boxes, other circles, solid tile grids and sloped tile grids, picking
 * the test from a class-name table built on Hitbox's. Every box test reduces to one rounded-box
 * check on the distance between centres, done in Float so large coordinates and radii do not wrap.
 * Grid tests first clamp the circle's bounding square to a range of cells, then visit only the
 * stored cells in it. Changing the radius resizes the inherited box and pushes it into the parent
 * through update.
 */
#include "engine/masks/Circle.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/masks/SlopedGrid.hpp"

namespace com::quorvel::masks {

namespace {
// A cell bound computed in Float, clamped into [0, limit] before it becomes an Int (NaN gives 0).
Int cellBound(Float v, Int limit) {
    // Negative values and NaN both fail this test and give 0.
    if (!(v > 0)) return 0;
    if (v >= limit) return std::max(limit, 0);
    return platform::toInt(v);
}

// A circle of radius r whose centre lies (dx, dy) from a box's centre (both ≥ 0) against a box of
// half-size hw × hh; touching counts.
bool roundedBoxHit(Float r, Float dx, Float dy, Float hw, Float hh) {
    // Written so that a NaN distance (a position that is nowhere) fails here instead of passing below.
    if (!(dx <= r + hw)) return false;
    if (!(dy <= r + hh)) return false;
    // When the centre lies within the box's horizontal or vertical band, the two edge checks above
    // already decide. Otherwise the nearest corner decides: with r = 5, hw = hh = 10 and dx = dy =
    // 13, 3² + 3² = 18 ≤ 25 hits; at dx = dy = 14, 32 > 25 misses.
    if (hw >= dx) return true;
    if (hh >= dy) return true;
    // The exact square of the radius: the Int product wraps for radii beyond 46,340.
    return (dx - hw) * (dx - hw) + (dy - hh) * (dy - hh) <= r * r;
}
}  // namespace

const Mask::CheckMap& Circle::checks() {
    // Combines Hitbox's entries with these; built once, on the first call.
    static const CheckMap map(Hitbox::checks(),
                              {{Mask::CLASS_NAME, &bind<Circle, Mask, &Circle::collideMask>},
                               {CLASS_NAME, &bind<Circle, Circle, &Circle::collideCircle>},
                               {Hitbox::CLASS_NAME, &bind<Circle, Hitbox, &Circle::collideHitbox>},
                               {Grid::CLASS_NAME, &bind<Circle, Grid, &Circle::collideGrid>},
                               {SlopedGrid::CLASS_NAME, &bind<Circle, SlopedGrid, &Circle::collideSlopedGrid>}});
    return map;
}

Circle::Circle(Int radius, Int x, Int y) {
    set_radius(radius);
    // _x and _y store the centre: the corner passed in plus the radius.
    _x = platform::wrapAdd(x, radius);
    _y = platform::wrapAdd(y, radius);
    _check = &checks();
}

Int Circle::set_radius(Int value) {
    // An unchanged radius returns at once, skipping the resize and the parent update.
    if (value == _radius) return _radius;
    _radius = value;
    _squaredRadius = platform::wrapMul(value, value);
    set_width(platform::wrapMul(2, value));
    set_height(platform::wrapMul(2, value));
    // With a mask list the list is refreshed; otherwise a parented circle pushes its new square
    // into the parent itself.
    if (list)
        list->update();
    else if (get_parent())
        update();
    return _radius;
}

bool Circle::meetsBox(Float bx, Float by, Float hw, Float hh) const {
    return roundedBoxHit(_radius, std::abs(centerX() - bx), std::abs(centerY() - by), hw, hh);
}

bool Circle::collideGridTile(Float x1, Float y1, Float halfWidth, Float halfHeight, Float x2, Float y2) {
    return roundedBoxHit(_radius, std::abs(x2 - x1), std::abs(y2 - y1), halfWidth, halfHeight);
}

bool Circle::collideHitbox(Hitbox& other) {
    const Entity* p = other.get_parent();
    // The box's top-left corner in world pixels; a parentless Hitbox counts from 0.
    const Float left = other._x + (p ? p->get_x() : 0), top = other._y + (p ? p->get_y() : 0);
    const Float hw = other._width * 0.5, hh = other._height * 0.5;
    return meetsBox(left + hw, top + hh, hw, hh);
}

bool Circle::collideMask(Mask& other) {
    const Entity& e = other.parentOrEmpty();
    const Float hw = e.width * 0.5, hh = e.height * 0.5;
    return meetsBox(e.get_x() - e.originX + hw, e.get_y() - e.originY + hh, hw, hh);
}

bool Circle::collideCircle(Circle& other) {
    // Summing in Float avoids wrapping; the strict comparison leaves circles that exactly touch
    // apart.
    const Float s = static_cast<Float>(_radius) + other._radius;
    const Float dx = centerX() - other.centerX(), dy = centerY() - other.centerY();
    return s * s > dy * dy + dx * dx;
}

void Circle::cellsUnder(const TileLayout& grid, Int rows, Float& gx, Float& gy, Int& c0, Int& r0, Int& c1,
                        Int& r1) const {
    const Entity& e = grid.parentOrEmpty();
    gx = grid.get_x() + e.get_x();
    gy = grid.get_y() + e.get_y();
    const Int tw = grid.get_tileWidth(), th = grid.get_tileHeight(), columns = grid.columns;
    const Float dx = centerX() - gx, dy = centerY() - gy, r = _radius;
    // Floor and ceiling widen the square to whole cells: with 16-pixel tiles, dx = 40 and r = 10
    // give columns 1 and 4.
    c0 = cellBound(std::floor((dx - r) / tw), columns);
    r0 = cellBound(std::floor((dy - r) / th), rows);
    c1 = cellBound(std::ceil((dx + r) / tw), columns);
    r1 = cellBound(std::ceil((dy + r) / th), rows);
}

bool Circle::collideGrid(Grid& other) {
    const Int tw = other.get_tileWidth(), th = other.get_tileHeight();
    Float gx, gy;
    Int c0, r0, c1, r1;
    // Only stored cells can be solid: a huge circle costs what the grid holds.
    cellsUnder(other, other.rows, gx, gy, c0, r0, c1, r1);
    // The grid's origin plus column × tile width plus half a tile is the cell's centre.
    return other.data.anyIn(c0, r0, c1, r1, [&](Int column, Int row, bool solid) {
        return solid && meetsBox(gx + static_cast<Float>(column) * tw + tw * 0.5,
                                 gy + static_cast<Float>(row) * th + th * 0.5, tw * 0.5, th * 0.5);
    });
}

bool Circle::collideSlopedGrid(SlopedGrid& other) {
    const Int tw = other.get_tileWidth(), th = other.get_tileHeight();
    Float gx, gy;
    Int c0, r0, c1, r1;
    cellsUnder(other, other.rows, gx, gy, c0, r0, c1, r1);
    const Float cx = centerX(), cy = centerY(), r = _radius;
    return other.data.anyIn(c0, r0, c1, r1, [&](Int column, Int row, const SlopedGrid::Tile& tile) {
        if (!tile) return false;
        // Solid tiles use the box test; tiles of any type other than the two slopes never hit.
        if (tile->type == TileType::Solid)
            return meetsBox(gx + static_cast<Float>(column) * tw + tw * 0.5,
                            gy + static_cast<Float>(row) * th + th * 0.5, tw * 0.5, th * 0.5);
        if (tile->type != TileType::AboveSlope && tile->type != TileType::BelowSlope) return false;
        const Float x1 = gx + static_cast<Float>(column) * tw;
        const Float y1 = gy + static_cast<Float>(row) * th + tile->yOffset;
        const Float x2 = x1 + tw, y2 = y1 + tile->slope * tw;
        // The sign of the cross product of the slope direction and the centre's offset: with y
        // growing downward, true means the centre lies below the line.
        const bool below = (x2 - x1) * (cy - y1) > (y2 - y1) * (cx - x1);
        // A centre on the tile's solid side of the line hits outright.
        if ((tile->type == TileType::AboveSlope) != below) return true;
        // The centre is on the open side: does the line cross the circle within the cell?
        const Float dX = x2 - x1, dY = y2 - y1, fX = x1 - cx, fY = y1 - cy;
        // Solves |P1 + t·d − C|² = r² for t: a root between 0 and 1 is a crossing inside the cell,
        // and t1 < 0 with t2 > 1 means the whole segment lies inside the circle.
        const Float ka = dX * dX + dY * dY, kb = 2 * (fX * dX + fY * dY), kc = fX * fX + fY * fY - r * r;
        const Float disc = kb * kb - 4 * ka * kc;
        if (disc < 0) return false;
        const Float q = std::sqrt(disc);
        const Float t1 = (-kb - q) / (2 * ka), t2 = (-kb + q) / (2 * ka);
        return (t1 >= 0 && t1 <= 1) || (t2 >= 0 && t2 <= 1) || (t1 < 0 && t2 > 1);
    });
}

void Circle::project(const platform::Point&, math::Projection& projection) {
    // The interval is relative to the centre and the same for every axis.
    projection.min = -static_cast<Float>(_radius);
    projection.max = _radius;
}

void Circle::update() {
    Entity* parent = get_parent();
    if (!parent) return;
    // As _x is the corner plus the radius, _radius − _x is minus the corner, so the parent's box
    // starts at the bounding square.
    parent->originX = platform::wrapSub(_radius, _x);
    parent->originY = platform::wrapSub(_radius, _y);
    parent->width = parent->height = platform::wrapMul(2, _radius);
    if (list) list->update();
}

void Circle::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    // Camera-relative and scaled; the radius uses the horizontal scale only.
    graphics.drawCircle((centerX() - QVL::camera->x) * scaleX, (centerY() - QVL::camera->y) * scaleY, _radius * scaleX);
}

}  // namespace com::quorvel::masks
