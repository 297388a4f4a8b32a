/*
 * Keeps a solid-or-empty flag per cell in the chunked store data, on the lattice TileLayout
 * describes, and collides it with boxes, entities and other grids. Every writer goes through
 * setTileXY, which drops cells outside the grid, so loading text or arrays never grows it. Box
 * tests turn the other mask into grid-local pixels and ask whether any stored solid cell lies
 * under them. Grid against grid samples the overlap on the finer lattice, only where both grids
 * hold stored chunks.
 */
#include "engine/masks/Grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/GridSupport.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "platform/core/Error.hpp"
#include "platform/system/Trace.hpp"

namespace com::quorvel::masks {

const Mask::CheckMap& Grid::checks() {
    static const CheckMap map(Hitbox::checks(),
                              {{Mask::CLASS_NAME, &bind<Grid, Mask, &Grid::collideMask>},
                               {Hitbox::CLASS_NAME, &bind<Grid, Hitbox, &Grid::collideHitbox>},
                               {"com.quorvel.masks.Pixelmask", &bind<Grid, Pixelmask, &Grid::collidePixelmask>},
                               {CLASS_NAME, &bind<Grid, Grid, &Grid::collideGrid>}});
    return map;
}

Grid::Grid(Int width, Int height, Int tileWidth, Int tileHeight, Int x, Int y)
    : TileLayout(width, height, tileWidth, tileHeight, x, y) {
    // Set after the base is built so collisions dispatch through Grid's table.
    _check = &checks();
}

void Grid::setTile(Int column, Int row, bool solid) {
    toCells(column, row);
    setTileXY(column, row, solid);
}

void Grid::setTileXY(Int column, Int row, bool solid) {
    // Cells outside the grid are ignored without error.
    if (!checkTile(column, row)) return;
    // Marking solid may create storage through at(); clearing goes through find() and so never
    // creates any.
    if (solid)
        data.at(column, row) = true;
    else if (bool* cell = data.find(column, row))  // a cell of no chunk already reads empty
        *cell = false;
}

bool Grid::getTile(Int column, Int row) const {
    toCells(column, row);
    return getTileXY(column, row);
}

// Out-of-range cells read as empty.
bool Grid::getTileXY(Int column, Int row) const { return checkTile(column, row) && data.get(column, row); }

void Grid::setRect(Int column, Int row, Int width, Int height, bool solid) {
    forEachCellIn(column, row, width, height, [&](Int c, Int r) { setTileXY(c, r, solid); });
}

void Grid::loadFromString(std::string_view text, std::string_view columnSep, std::string_view rowSep) {
    Int y = 0;
    // An empty line still advances y, leaving its row as it was; an empty field likewise advances
    // x without touching its cell. Both counters stop at INT32_MAX instead of overflowing.
    forEachPiece(text, rowSep, [&](std::string_view line) {
        if (!line.empty()) {
            Int x = 0;
            forEachPiece(line, columnSep, [&](std::string_view field) {
                if (!field.empty()) setTileXY(x, y, fieldIsSolid(field));
                if (x < INT32_MAX) ++x;
            });
        }
        if (y < INT32_MAX) ++y;
    });
}

void Grid::loadFrom2DArray(const std::vector<std::vector<Int>>& array) {
    if (array.empty()) return;
    // Only the first row sets the width; shorter rows read missing entries as 0 and so clear those
    // cells. Any value above 0 is solid: [0, 2, −1] gives empty, solid, empty.
    const std::size_t width = array[0].size();
    // Cells beyond the grid are dropped anyway: stop where the grid ends.
    const std::size_t h = std::min(array.size(), static_cast<std::size_t>(std::max(rows, 0)));
    const std::size_t w = std::min(width, static_cast<std::size_t>(std::max(columns, 0)));
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const Int v = x < array[y].size() ? array[y][x] : 0;
            setTileXY(static_cast<Int>(x), static_cast<Int>(y), v > 0);
        }
}

std::string Grid::saveToString(std::string_view columnSep, std::string_view rowSep, std::string_view solid,
                               std::string_view empty) const {
    // With separators "," and ";" and marks "1" and "0", a 2 × 2 grid whose only solid cell is (0,
    // 0) gives "1,0;0,0".
    std::string out;
    for (Int r = 0; r < rows; ++r) {
        if (r > 0) out += rowSep;
        for (Int c = 0; c < columns; ++c) {
            if (c > 0) out += columnSep;
            out += getTileXY(c, r) ? solid : empty;
        }
    }
    return out;
}

std::shared_ptr<Grid> Grid::clone() const {
    auto copy = std::make_shared<Grid>(_width, _height, get_tileWidth(), get_tileHeight(), _x, _y);
    copy->data = data;
    return copy;
}

bool Grid::anySolidUnder(Float left, Float top, Float width, Float height) const {
    Int c0, c1, r0, r1;
    // The pixel span becomes a column and a row range, using the tile size and cell count of each
    // axis.
    cellRange(left, width, _tile.width, columns, c0, c1);
    cellRange(top, height, _tile.height, rows, r0, r1);
    return data.anyIn(c0, r0, c1, r1, [](Int, Int, bool solid) { return solid; });
}

bool Grid::collideHitbox(Hitbox& other) {
    // The other box's offset from the grid's world origin, kept in _rect; each call overwrites it.
    _rect->x = other.worldX() - worldX();
    _rect->y = other.worldY() - worldY();
    return anySolidUnder(_rect->x, _rect->y, other._width, other._height);
}

bool Grid::collideMask(Mask& other) {
    const Entity& e = other.parentOrEmpty();
    const Entity& p = parentOrEmpty();
    // Position minus origin is each entity's top-left corner; the difference puts the other
    // entity's box in grid-local pixels.
    _rect->x = (e.get_x() - e.originX) - (p.get_x() - p.originX);
    _rect->y = (e.get_y() - e.originY) - (p.get_y() - p.originY);
    return anySolidUnder(_rect->x, _rect->y, e.width, e.height);
}

bool Grid::collidePixelmask(Pixelmask&) {
    // Every Pixelmask test reports no collision.
    TRACE("Pixelmasks will not work on this target because the platform does not implement bitmap hit tests.");
    return false;
}

bool Grid::collideGrid(Grid& other) {
    Grid& a = *this;
    Grid& b = other;
    const Float ax = a.worldX(), ay = a.worldY(), bx = b.worldX(), by = b.worldY();
    // Bounding boxes apart means no hit; edges that only touch pass on to sampling.
    if (ax + a._width < bx || ax > bx + b._width || ay + a._height < by || ay > by + b._height) return false;
    const Float twA = a._tile.width, thA = a._tile.height, twB = b._tile.width, thB = b._tile.height;
    // Without positive cell sizes there is no lattice to sample (stepping would never end).
    if (!(twA > 0 && thA > 0 && twB > 0 && thB > 0)) return false;
    const Float left = std::max(ax, bx), top = std::max(ay, by);
    const Float right = std::min(ax + a._width, bx + b._width);
    const Float bottom = std::min(ay + a._height, by + b._height);
    // Samples on the finer lattice; ties go to the other grid.
    const Float sw = twB <= twA ? twB : twA, gx = twB <= twA ? bx : ax;
    const Float sh = thB <= thA ? thB : thA, gy = thB <= thA ? by : ay;
    const Float x0 = gx + std::trunc((left - gx) / sw) * sw;
    const Float y0 = gy + std::trunc((top - gy) / sh) * sh;
    auto cell = [](Float d, Float size) { return platform::toInt(std::trunc(d / size)); };
    // Each sample covers one lattice cell and tests its corners, start and start + size − 1 on
    // each axis, in both grids; it hits where both are solid at the same corner. With step 8 over
    // 16-pixel tiles, x = 8 gives cell 0 from both 8 and 15.
    auto hitAt = [&](Float x, Float y) {
        const Int rA = cell(y - ay, thA), rB = cell(y - by, thB);
        const Int rA2 = cell(y - ay + sh - 1, thA), rB2 = cell(y - by + sh - 1, thB);
        const Int cA = cell(x - ax, twA), cB = cell(x - bx, twB);
        const Int cA2 = cell(x - ax + sw - 1, twA), cB2 = cell(x - bx + sw - 1, twB);
        return (a.getTileXY(cA, rA) && b.getTileXY(cB, rB)) || (a.getTileXY(cA2, rA) && b.getTileXY(cB2, rB)) ||
               (a.getTileXY(cA, rA2) && b.getTileXY(cB, rB2)) || (a.getTileXY(cA2, rA2) && b.getTileXY(cB2, rB2));
    };
    // A sample can only hit where both grids have a stored chunk, so the overlap is sampled only
    // where a stored chunk of one meets a stored chunk of the other: each such meeting spans at most
    // a chunk of the finer grid's cells, whatever the grids' sizes. Spans take a few cells of margin
    // for the second cell each sample reads and for rounding far from the origin; a sample visited
    // twice answers the same.
    constexpr Float margin = 4;
    struct Span {
        Float x0, y0, x1, y1;
    };
    auto pixels = [&](Float ox, Float oy, Float tw, Float th, Int c0, Int r0, Int c1, Int r1) {
        return Span{ox + (c0 - margin) * tw, oy + (r0 - margin) * th, ox + (c1 + margin) * tw, oy + (r1 + margin) * th};
    };
    // The cells of grid g (origin ox, oy) that a span's pixels fall in.
    auto cellsOf = [&](const Grid& g, Float ox, Float oy, const Span& s, Int& c0, Int& r0, Int& c1, Int& r1) {
        cellRange(s.x0 - ox, s.x1 - s.x0, g._tile.width, g.columns, c0, c1);
        cellRange(s.y0 - oy, s.y1 - s.y0, g._tile.height, g.rows, r0, r1);
    };
    // Indexed steps: adding a small step to a large coordinate would leave it unchanged.
    auto firstStep = [](Float from, Float start, Float step) -> std::int64_t {
        // The step index one below the one containing from, floored at 0: from 40, start 8, step 8
        // give floor(4) − 1 = 3, the sample at x = 32.
        const Float k = std::floor((from - start) / step) - 1;
        return k > 0 ? static_cast<std::int64_t>(k) : 0;
    };
    auto sample = [&](const Span& s) {
        const Float xEnd = std::min(right, s.x1), yEnd = std::min(bottom, s.y1);
        const std::int64_t i0 = firstStep(s.x0 - sw, x0, sw), j0 = firstStep(s.y0 - sh, y0, sh);
        for (std::int64_t j = j0;; ++j) {
            const Float y = y0 + static_cast<Float>(j) * sh;
            // Negated comparisons also end the loops on NaN.
            if (!(y < yEnd)) break;
            for (std::int64_t i = i0;; ++i) {
                const Float x = x0 + static_cast<Float>(i) * sw;
                if (!(x < xEnd)) break;
                if (hitAt(x, y)) return true;
            }
        }
        return false;
    };
    // Walk the grid with fewer stored chunks, and for each of its chunks the other's chunks under it.
    const bool aLeads = a.data.storedCells() <= b.data.storedCells();
    const Grid& p = aLeads ? a : b;
    const Grid& q = aLeads ? b : a;
    const Float px = aLeads ? ax : bx, py = aLeads ? ay : by, qx = aLeads ? bx : ax, qy = aLeads ? by : ay;
    // The overlap is widened by margin leader tiles on each side before picking the leader's
    // chunks.
    const Float mx = margin * p._tile.width, my = margin * p._tile.height;
    Int c0, r0, c1, r1;
    cellsOf(p, px, py, Span{left - mx, top - my, right + mx, bottom + my}, c0, r0, c1, r1);
    // Each stored chunk of the leader becomes a widened pixel span; the other grid's chunks under
    // it are found, the two spans intersected and the intersection sampled. The first hit ends
    // both walks.
    return p.data.anyChunkIn(c0, r0, c1, r1, [&](Int pc0, Int pr0, Int pc1, Int pr1) {
        const Span ps = pixels(px, py, p._tile.width, p._tile.height, pc0, pr0, pc1, pr1);
        Int qc0, qr0, qc1, qr1;
        cellsOf(q, qx, qy, ps, qc0, qr0, qc1, qr1);
        return q.data.anyChunkIn(qc0, qr0, qc1, qr1, [&](Int c2, Int r2, Int c3, Int r3) {
            const Span qs = pixels(qx, qy, q._tile.width, q._tile.height, c2, r2, c3, r3);
            return sample(
                Span{std::max(ps.x0, qs.x0), std::max(ps.y0, qs.y0), std::min(ps.x1, qs.x1), std::min(ps.y1, qs.y1)});
        });
    });
}

void Grid::squareProjection(const platform::Point& axis, platform::Point& point) const {
    // Orders the two axis components so point.x gets the smaller and point.y the larger.
    if (axis.y > axis.x)
        point.setTo(axis.x, axis.y);
    else
        point.setTo(axis.y, axis.x);
}

void Grid::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    ScreenCells window;
    // When screenCells reports no window, nothing is drawn.
    if (!screenCells(scaleX, scaleY, window)) return;
    const Int tw = get_tileWidth(), th = get_tileHeight();
    const Float cw = window.cw, ch = window.ch, sx = window.sx, sy = window.sy;
    for (Int r = window.startY; r < window.endY; ++r) {
        const Float py = (static_cast<Float>(th) * r + sy) * scaleY;
        for (Int c = window.startX; c < window.endX; ++c) {
            if (!getTileXY(c, r)) continue;
            const Float px = (static_cast<Float>(tw) * c + sx) * scaleX;
            graphics.lineStyle(1, 0xFFFFFF, 0.3);
            graphics.drawRect(px, py, cw, ch);
            // Flags for the right, left, lower and upper neighbours being empty; sides on the
            // grid's border get false.
            drawEdges(graphics, px, py, cw, ch, c < columns - 1 && !getTileXY(c + 1, r), c > 0 && !getTileXY(c - 1, r),
                      r < rows - 1 && !getTileXY(c, r + 1), r > 0 && !getTileXY(c, r - 1));
        }
    }
}

}  // namespace com::quorvel::masks
