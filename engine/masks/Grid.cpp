#include "engine/masks/Grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/GridSupport.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "platform/Error.hpp"
#include "platform/Trace.hpp"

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
    _check = &checks();
}

void Grid::setTile(Int column, Int row, bool solid) {
    toCells(column, row);
    setTileXY(column, row, solid);
}

void Grid::setTileXY(Int column, Int row, bool solid) {
    if (!checkTile(column, row)) return;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    if (r >= data.size()) {
        // An empty cell past the stored ones already reads empty.
        if (!solid) return;
        data.resize(r + 1);
    }
    std::vector<bool>& cells = data[r];
    if (c >= cells.size()) {
        if (!solid) return;
        cells.resize(c + 1);
    }
    cells[c] = solid;
}

bool Grid::getTile(Int column, Int row) const {
    toCells(column, row);
    return getTileXY(column, row);
}

bool Grid::getTileXY(Int column, Int row) const {
    if (!checkTile(column, row)) return false;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    return r < data.size() && c < data[r].size() && data[r][c];
}

void Grid::setRect(Int column, Int row, Int width, Int height, bool solid) {
    forEachCellIn(column, row, width, height, [&](Int c, Int r) { setTileXY(c, r, solid); });
}

void Grid::loadFromString(std::string_view text, std::string_view columnSep, std::string_view rowSep) {
    Int y = 0;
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
    cellRange(left, width, _tile.width, columns, c0, c1);
    cellRange(top, height, _tile.height, std::min(rows, storedRows()), r0, r1);
    for (Int r = r0; r < r1; ++r) {
        const std::vector<bool>& cells = data[static_cast<std::size_t>(r)];
        const Int end = std::min(c1, static_cast<Int>(cells.size()));
        for (Int c = c0; c < end; ++c)
            if (cells[static_cast<std::size_t>(c)]) return true;
    }
    return false;
}

bool Grid::collideHitbox(Hitbox& other) {
    _rect->x = other.worldX() - worldX();
    _rect->y = other.worldY() - worldY();
    return anySolidUnder(_rect->x, _rect->y, other._width, other._height);
}

bool Grid::collideMask(Mask& other) {
    const Entity& e = other.parentOrEmpty();
    const Entity& p = parentOrEmpty();
    _rect->x = (e.get_x() - e.originX) - (p.get_x() - p.originX);
    _rect->y = (e.get_y() - e.originY) - (p.get_y() - p.originY);
    return anySolidUnder(_rect->x, _rect->y, e.width, e.height);
}

bool Grid::collidePixelmask(Pixelmask&) {
    TRACE("Pixelmasks will not work on this target because the platform does not implement bitmap hit tests.");
    return false;
}

bool Grid::collideGrid(Grid& other) {
    Grid& a = *this;
    Grid& b = other;
    const Float ax = a.worldX(), ay = a.worldY(), bx = b.worldX(), by = b.worldY();
    if (ax + a._width < bx || ax > bx + b._width || ay + a._height < by || ay > by + b._height) return false;
    const Float twA = a._tile.width, thA = a._tile.height, twB = b._tile.width, thB = b._tile.height;
    // Without positive cell sizes there is no lattice to sample (stepping would never end).
    if (!(twA > 0 && thA > 0 && twB > 0 && thB > 0)) return false;
    const Float left = std::max(ax, bx), top = std::max(ay, by);
    Float right = std::min(ax + a._width, bx + b._width);
    Float bottom = std::min(ay + a._height, by + b._height);
    // Samples on the finer lattice; ties go to the other grid.
    const Float sw = twB <= twA ? twB : twA, gx = twB <= twA ? bx : ax;
    const Float sh = thB <= thA ? thB : thA, gy = thB <= thA ? by : ay;
    const Float x0 = gx + std::trunc((left - gx) / sw) * sw;
    const Float y0 = gy + std::trunc((top - gy) / sh) * sh;
    // Past a grid's stored rows every cell is empty: no sample there can hit.
    bottom = std::min({bottom, ay + a.storedRows() * thA, by + b.storedRows() * thB});
    auto cell = [](Float d, Float size) { return platform::toInt(std::trunc(d / size)); };
    auto rowLength = [](const Grid& g, Int r) -> Int {
        return r >= 0 && r < g.storedRows() ? static_cast<Int>(g.data[static_cast<std::size_t>(r)].size()) : 0;
    };
    // Indexed steps: adding a small step to a large coordinate would leave it unchanged.
    for (std::int64_t j = 0;; ++j) {
        const Float y = y0 + static_cast<Float>(j) * sh;
        if (!(y < bottom)) break;
        const Int rA = cell(y - ay, thA), rB = cell(y - by, thB);
        const Int rA2 = cell(y - ay + sh - 1, thA), rB2 = cell(y - by + sh - 1, thB);
        const Int lenA = std::max(rowLength(a, rA), rowLength(a, rA2));
        const Int lenB = std::max(rowLength(b, rB), rowLength(b, rB2));
        const Float rowRight = std::min({right, ax + lenA * twA, bx + lenB * twB});
        for (std::int64_t i = 0;; ++i) {
            const Float x = x0 + static_cast<Float>(i) * sw;
            if (!(x < rowRight)) break;
            const Int cA = cell(x - ax, twA), cB = cell(x - bx, twB);
            const Int cA2 = cell(x - ax + sw - 1, twA), cB2 = cell(x - bx + sw - 1, twB);
            if ((a.getTileXY(cA, rA) && b.getTileXY(cB, rB)) || (a.getTileXY(cA2, rA) && b.getTileXY(cB2, rB)) ||
                (a.getTileXY(cA, rA2) && b.getTileXY(cB, rB2)) || (a.getTileXY(cA2, rA2) && b.getTileXY(cB2, rB2)))
                return true;
        }
    }
    return false;
}

void Grid::squareProjection(const platform::Point& axis, platform::Point& point) const {
    if (axis.y > axis.x)
        point.setTo(axis.x, axis.y);
    else
        point.setTo(axis.y, axis.x);
}

void Grid::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    ScreenCells window;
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
            drawEdges(graphics, px, py, cw, ch, c < columns - 1 && !getTileXY(c + 1, r), c > 0 && !getTileXY(c - 1, r),
                      r < rows - 1 && !getTileXY(c, r + 1), r > 0 && !getTileXY(c, r - 1));
        }
    }
}

}  // namespace com::quorvel::masks
