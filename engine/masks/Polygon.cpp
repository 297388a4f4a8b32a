/*
 * Implements the polygon mask: points relative to the mask's position, one unit edge normal per
 * edge once duplicates are dropped, and bounds pushed into the parent or list. Tests against
 * boxes, other polygons and grid cells are separating axis tests over the static scratch
 * projections firstProj and secondProj, so each test overwrites them. Circles use a crossing test
 * and edge distances instead. Rotation turns points and axes together around origin, and update()
 * then recomputes the bounds. collideGrid tests each solid cell through a cell-sized fake hitbox
 * parented to a fake entity.
 */
#include "engine/masks/Polygon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/math/Vector.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::masks {

using math::Vector;

namespace {
constexpr const char* TOO_FEW = "The polygon needs at least 3 sides.";

// Whether the two scratch projections are apart once the first is moved by s.
bool separated(Float s) {
    // Moves the first projection by s, the offset between the two shapes along the axis, before
    // the two are compared.
    Polygon::firstProj.min += s;
    Polygon::firstProj.max += s;
    // The comparison is strict, so touching intervals overlap. Example: [0, 10] and [10, 20] with
    // s = 0 give 0 > 20 and 10 > 10, both false, so they are not separated.
    return Polygon::firstProj.min > Polygon::secondProj.max || Polygon::secondProj.min > Polygon::firstProj.max;
}
}  // namespace

const Mask::CheckMap& Polygon::checks() {
    static const CheckMap map(Hitbox::checks(), {{Mask::CLASS_NAME, &bind<Polygon, Mask, &Polygon::collideMask>},
                                                 {Hitbox::CLASS_NAME, &bind<Polygon, Hitbox, &Polygon::collideHitbox>},
                                                 {Grid::CLASS_NAME, &bind<Polygon, Grid, &Polygon::collideGrid>},
                                                 {Circle::CLASS_NAME, &bind<Polygon, Circle, &Polygon::collideCircle>},
                                                 {CLASS_NAME, &bind<Polygon, Polygon, &Polygon::collidePolygon>}});
    return map;
}

Polygon::Polygon(Points points, platform::Point origin_) {
    // Fails before anything is stored.
    if (points.size() < 3) throw platform::Error(TOO_FEW);
    _points = std::move(points);
    // Made once and reused by every collideGrid call.
    _fakeEntity = std::make_shared<Entity>();
    _fakeTileHitbox = std::make_shared<Hitbox>();
    _check = &checks();
    origin = origin_;
    _angle = 0;
    // The axes come from the points before update computes the bounds.
    updateAxes();
}

std::shared_ptr<Polygon> Polygon::createPolygon(Int sides, Float radius, Float angle) {
    if (sides < 3) throw platform::Error(TOO_FEW);
    // step is 2π / sides and the first vertex sits at angle π, so the points fit in [0, 2·radius].
    // Example: 4 sides with radius 10 give (0, 10), (10, 0), (20, 10), (10, 20).
    const Float step = (std::numbers::pi + std::numbers::pi) / sides;
    Points points;
    points.reserve(static_cast<std::size_t>(sides));
    for (Int i = 0; i < sides; ++i) {
        const Float a = i * step + std::numbers::pi;
        points.emplace_back(std::cos(a) * radius + radius, std::sin(a) * radius + radius);
    }
    auto polygon = std::make_shared<Polygon>(std::move(points));
    // origin is set after construction, so set_angle turns the points around the centre (radius,
    // radius).
    polygon->origin = {radius, radius};
    polygon->set_angle(angle);
    return polygon;
}

std::shared_ptr<Polygon> Polygon::createFromArray(const std::vector<Float>& numbers) {
    Points points;
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        points.emplace_back(numbers[i], i + 1 < numbers.size() ? numbers[i + 1] : 0);
    return std::make_shared<Polygon>(std::move(points));
}

Float Polygon::set_angle(Float value) {
    if (value == _angle) return value;
    // rotate adds the difference to _angle, and the assignment then sets it to value exactly.
    rotate(value - _angle);
    _angle = value;
    if (list || get_parent()) update();
    return value;
}

const Polygon::Points& Polygon::set_points(Points value) {
    _points = std::move(value);
    // Without a list or parent, the axes and bounds are left as they were.
    if (list || get_parent()) updateAxes();
    return _points;
}

void Polygon::rotate(Float angle) {
    _angle += angle;
    // Converts degrees to radians with the sign flipped: 90 gives −π/2.
    const Float rad = angle * (std::numbers::pi / -180);
    for (platform::Point& p : _points) {
        const Float dx = p.x - origin.x, dy = p.y - origin.y;
        // Each point keeps its distance from origin while its angle turns.
        const Float a = std::atan2(dy, dx) + rad, d = std::sqrt(dy * dy + dx * dx);
        p.x = std::cos(a) * d + origin.x;
        p.y = std::sin(a) * d + origin.y;
    }
    // The axes are unit vectors turned by the same amount, so they need no regeneration.
    for (platform::Point& v : _axes) {
        const Float a = std::atan2(v.y, v.x) + rad;
        v.x = std::cos(a);
        v.y = std::sin(a);
    }
}

void Polygon::generateAxes() {
    _axes.clear();
    const std::size_t n = _points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const platform::Point& a = _points[i];
        const platform::Point& b = _points[i == 0 ? n - 1 : i - 1];
        // This is the normal of the edge from the previous point: a = (10, 0) and b = (0, 0) give
        // (0, −10), normalised to (0, −1). Point 0 pairs with the last point.
        platform::Point axis(a.y - b.y, -(a.x - b.x));
        Vector::normalize(axis);
        _axes.push_back(axis);
    }
}

void Polygon::removeDuplicateAxes() {
    auto& a = _axes;
    // An axis equal or opposite to an earlier one within EPSILON is dropped, because it separates
    // the same way. A square's four normals leave two.
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(a.size()) - 1, j = i - 1;
    while (i > 0) {
        const platform::Point &ai = a[static_cast<std::size_t>(i)], &aj = a[static_cast<std::size_t>(j)];
        if ((std::abs(ai.x - aj.x) < EPSILON && std::abs(ai.y - aj.y) < EPSILON) ||
            (std::abs(aj.x + ai.x) < EPSILON && std::abs(ai.y + aj.y) < EPSILON)) {
            a.erase(a.begin() + i);
            --i;
        }
        --j;
        if (j < 0) {
            --i;
            j = i - 1;
        }
    }
}

void Polygon::updateAxes() {
    generateAxes();
    removeDuplicateAxes();
    update();
}

void Polygon::project(const platform::Point& axis, math::Projection& projection) {
    // Points replaced by fewer than one leave nothing to project: an empty interval at 0.
    if (_points.empty()) {
        projection.min = projection.max = 0;
        return;
    }
    // else if is enough here, because a value below min cannot also be above max.
    Float min = Vector::dot(_points[0], axis), max = min;
    for (std::size_t i = 1; i < _points.size(); ++i) {
        const Float v = Vector::dot(_points[i], axis);
        if (v < min)
            min = v;
        else if (v > max)
            max = v;
    }
    projection.min = min;
    projection.max = max;
}

void Polygon::update() {
    // Rounds halves up: 2.5 gives 3, and −2.5 gives −2.
    auto rounded = [](Float v) { return platform::toInt(std::floor(v + 0.5)); };
    project(horizontal, firstProj);
    const Int left = rounded(firstProj.min);
    // The width rounds the span itself, not the difference of the rounded ends.
    _width = rounded(firstProj.max - firstProj.min);
    project(vertical, secondProj);
    const Int top = rounded(secondProj.min);
    _height = rounded(secondProj.max - secondProj.min);
    // The bounds are relative to the parent: the mask's offset plus the points' left and top,
    // wrapping like all Int arithmetic.
    minX = platform::wrapAdd(_x, left);
    minY = platform::wrapAdd(_y, top);
    maxX = platform::wrapAdd(minX, _width);
    maxY = platform::wrapAdd(minY, _height);
    if (list) {
        // The list pushes the combined box into the parent.
        list->update();
        return;
    }
    if (Entity* parent = get_parent()) {
        // originX = −minX puts the parent's box left, x − originX, at x + minX.
        parent->originX = platform::wrapSub(0, minX);
        parent->originY = platform::wrapSub(0, minY);
        parent->width = _width;
        parent->height = _height;
    }
}

bool Polygon::collideBoxLike(Mask& other) {
    const Entity& e = other.parentOrEmpty();
    // The other box projects relative to its own parent, so this polygon's projection is moved by
    // the distance between the two positions along each axis.
    const Float ox = posX() - e.get_x(), oy = posY() - e.get_y();
    auto apart = [&](const platform::Point& axis) {
        project(axis, firstProj);
        other.project(axis, secondProj);
        return separated(axis.x * ox + axis.y * oy);
    };
    // A box's own edge normals are these two axes, so they are tested first.
    if (apart(vertical) || apart(horizontal)) return false;
    for (const platform::Point& axis : _axes)
        if (apart(axis)) return false;
    return true;
}

bool Polygon::collidePolygon(Polygon& other) {
    // Both shapes' axes are tried, and any one that separates is enough for false.
    const Float ox = posX() - other.posX(), oy = posY() - other.posY();
    auto apart = [&](const platform::Point& axis) {
        project(axis, firstProj);
        other.project(axis, secondProj);
        return separated(axis.x * ox + axis.y * oy);
    };
    for (const platform::Point& axis : _axes)
        if (apart(axis)) return false;
    for (const platform::Point& axis : other._axes)
        if (apart(axis)) return false;
    return true;
}

bool Polygon::collideCircle(Circle& other) {
    const Entity& e = other.parentOrEmpty();
    // The circle's centre in world coordinates: its parent's position plus its offset.
    const Float cx = e.get_x() + other._x, cy = e.get_y() + other._y;
    // The exact square: the Int product wraps for radii beyond 46,340.
    const Float r2 = static_cast<Float>(other._radius) * other._radius;
    const Float mx = posX(), my = posY();
    const std::size_t n = _points.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const platform::Point &a = _points[i], &b = _points[i == 0 ? n - 1 : i - 1];
        // Crossing test: each edge that straddles the centre's row toggles inside when it crosses
        // to the right of the centre. A horizontal edge never straddles, so b.y − a.y is never 0
        // in the division.
        if ((my + a.y > cy) != (my + b.y > cy) && cx < mx + a.x + (b.x - a.x) * (cy - my - a.y) / (b.y - a.y))
            inside = !inside;
    }
    if (inside) return true;
    for (std::size_t i = 0; i < n; ++i) {
        const platform::Point &a = _points[i], &b = _points[i == 0 ? n - 1 : i - 1];
        // u places the centre's foot on the edge from a toward b. Below 0 or above 1, it clamps to
        // the nearer end.
        const Float u = ((cx - mx - a.x) * (b.x - a.x) + (cy - my - a.y) * (b.y - a.y)) /
                        ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        Float qx, qy;
        if (u < 0)
            qx = a.x, qy = a.y;
        else if (u > 1)
            qx = b.x, qy = b.y;
        else
            qx = a.x + u * (b.x - a.x), qy = a.y + u * (b.y - a.y);
        const Float dx = cx - (mx + qx), dy = cy - (my + qy);
        // <= counts a circle that only touches the edge.
        if (dx * dx + dy * dy <= r2) return true;
    }
    return false;
}

bool Polygon::collideGrid(Grid& other) {
    const Int tw = other.get_tileWidth(), th = other.get_tileHeight();
    // The fake hitbox is cell-sized and sits at (0, 0) of the fake entity, so moving the entity
    // moves the tested cell.
    _fakeEntity->width = tw;
    _fakeEntity->height = th;
    _fakeTileHitbox->_width = tw;
    _fakeTileHitbox->_height = th;
    _fakeTileHitbox->set_parent(_fakeEntity.get());
    const Entity& e = other.parentOrEmpty();
    const Float gx = e.get_x() + other._x, gy = e.get_y() + other._y;
    // Only solid cells can hit, and only stored cells are solid. With positive cell sizes, cells
    // beyond the polygon's extent (one cell of margin) cannot meet it either, whatever their number:
    // the scan costs the smaller of the polygon's size and what the grid holds.
    Int r0 = 0, r1 = other.rows, c0 = 0, c1 = other.columns;
    // With a zero or negative cell size, the whole grid is scanned.
    if (tw > 0 && th > 0) {
        math::Projection h, v;
        project(horizontal, h);
        project(vertical, v);
        auto bound = [](Float value, Int limit) -> Int {
            if (!(value > 0)) return 0;
            return value >= limit ? std::max(limit, 0) : platform::toInt(value);
        };
        // Example: cells of 16 and a polygon from gx + 40 to gx + 70 give c0 = floor(40 / 16) − 1
        // = 1 and c1 = floor(70 / 16) + 2 = 6, so columns 1 to 5.
        c0 = bound(std::floor((posX() + h.min - gx) / tw) - 1, c1);
        c1 = bound(std::floor((posX() + h.max - gx) / tw) + 2, c1);
        r0 = bound(std::floor((posY() + v.min - gy) / th) - 1, r1);
        r1 = bound(std::floor((posY() + v.max - gy) / th) + 2, r1);
    }
    return other.data.anyIn(c0, r0, c1, r1, [&](Int column, Int row, bool solid) {
        if (!solid) return false;
        // The product is taken in Float, so column × tw does not wrap in Int.
        _fakeEntity->x = gx + static_cast<Float>(column) * tw;
        _fakeEntity->y = gy + static_cast<Float>(row) * th;
        // Tests against a box at the cell's world corner.
        return collideHitbox(*_fakeTileHitbox);
    });
}

void Polygon::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    if (_points.empty()) return;
    const Float ox = posX() - QVL::camera->x, oy = posY() - QVL::camera->y;
    graphics.beginFill(0x0000FF, 0.3);
    // Starting at the last point makes the path end where it began, which closes the shape. The
    // origin gets a dot of radius 2, unscaled.
    graphics.moveTo((_points.back().x + ox) * scaleX, (_points.back().y + oy) * scaleY);
    for (const platform::Point& p : _points) graphics.lineTo((p.x + ox) * scaleX, (p.y + oy) * scaleY);
    graphics.endFill();
    graphics.drawCircle((origin.x + ox) * scaleX, (origin.y + oy) * scaleY, 2);
}

}  // namespace com::quorvel::masks
