/*
 * Implements the box mask: strict overlap tests in world coordinates, corner projection for axis
 * tests, and setters that keep the parent's hit box, and any enclosing list, in step with the box.
 */
#include "engine/masks/Hitbox.hpp"

#include <algorithm>
#include <limits>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Masklist.hpp"

namespace com::quorvel::masks {

const Mask::CheckMap& Hitbox::checks() {
    // Built once, on first call: Mask's map plus this class's name bound to collideHitbox.
    static const CheckMap map(Mask::checks(), {{CLASS_NAME, &bind<Hitbox, Hitbox, &Hitbox::collideHitbox>}});
    return map;
}

Hitbox::Hitbox(Int width, Int height, Int x, Int y) : _width(width), _height(height), _x(x), _y(y) {
    _check = &checks();
}

Float Hitbox::worldX() const { return parentOrEmpty().get_x() + _x; }
Float Hitbox::worldY() const { return parentOrEmpty().get_y() + _y; }

bool Hitbox::overlapsBox(Float left, Float top, Float width, Float height) const {
    const Float l = worldX(), t = worldY();
    // Example: a box at 0 with width 10 and another at 10 with width 10 give 10 < 10, which is
    // false, so they do not collide.
    return left < l + _width && top < t + _height && l < left + width && t < top + height;
}

bool Hitbox::collideHitbox(Hitbox& other) {
    return overlapsBox(other.worldX(), other.worldY(), other._width, other._height);
}

bool Hitbox::collideMask(Mask& other) {
    const Entity& e = other.parentOrEmpty();
    // The other mask is taken as its parent's plain hit box, whose left edge is x − originX.
    return overlapsBox(e.get_x() - e.originX, e.get_y() - e.originY, e.width, e.height);
}

void Hitbox::project(const platform::Point& axis, math::Projection& projection) {
    const Float left = _x, top = _y;
    // The sums are done in Float, so _x + _width cannot wrap. The corners stay relative to the
    // parent, not the world.
    const Float right = static_cast<Float>(_x) + _width, bottom = static_cast<Float>(_y) + _height;
    Float min = std::numeric_limits<Float>::infinity(), max = -min;
    for (auto [cx, cy] :
         {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        const Float dot = cx * axis.x + cy * axis.y;
        min = std::min(min, dot);
        max = std::max(max, dot);
    }
    projection.min = min;
    projection.max = max;
}

void Hitbox::update() {
    Entity* parent = get_parent();
    if (!parent) return;
    // The negation of the Int minimum has no Int value: it wraps to the minimum itself, as all Int
    // arithmetic wraps (two's complement).
    parent->originX = platform::wrapSub(0, _x);
    // Example: _y = 5 gives originY = −5, so the parent's box top, y − originY, is y + 5.
    parent->originY = platform::wrapSub(0, _y);
    parent->width = _width;
    parent->height = _height;
    if (list) list->update();
}

Int Hitbox::setField(Int& field, Int value) {
    if (value == field) return field;
    field = value;
    // The list's update recomputes its bounding box and pushes it into the shared parent, so this
    // mask's own update is not needed.
    if (list) {
        list->update();
        return field;
    }
    if (get_parent()) update();
    return field;
}

void Hitbox::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    Entity* parent = get_parent();
    // Nothing is drawn outside a list, without a parent, or in a list of one.
    if (!list || !parent || list->get_count() <= 1) return;
    graphics.drawRect((parent->get_x() - QVL::camera->x + get_x()) * scaleX,
                      (parent->get_y() - QVL::camera->y + get_y()) * scaleY, get_width() * scaleX,
                      get_height() * scaleY);
}

}  // namespace com::quorvel::masks
