#include "engine/Mask.hpp"

#include <limits>

#include "engine/Entity.hpp"

namespace com::quorvel {

Mask::Mask() : _parent(Entity::EMPTY()) {
    _check.emplace(Mask::CLASS_NAME, [this](Mask& other) { return collideMask(other); });
    _check.emplace("com.quorvel.masks.Masklist", [this](Mask& other) { return collideMasklist(other); });
}

Entity* Mask::get_parent() const { return _parent == Entity::EMPTY() ? nullptr : _parent; }

Entity* Mask::set_parent(Entity* value) {
    if (!value) {
        _parent = Entity::EMPTY();
        return value;
    }
    _parent = value;
    update();
    return value;
}

bool Mask::collide(Mask& mask) {
    if (auto it = _check.find(std::string_view(mask.className())); it != _check.end())
        return it->second ? it->second(mask) : false;
    if (auto it = mask._check.find(std::string_view(className())); it != mask._check.end())
        return it->second ? it->second(*this) : false;
    return false;
}

bool Mask::collideMask(Mask& other) {
    Entity& a = parentOrEmpty();
    Entity& b = other.parentOrEmpty();
    Float aLeft = a.get_x() - a.originX, aTop = a.get_y() - a.originY;
    Float bLeft = b.get_x() - b.originX, bTop = b.get_y() - b.originY;
    return aLeft + a.width > bLeft && aTop + a.height > bTop && aLeft < bLeft + b.width && aTop < bTop + b.height;
}

bool Mask::collideMasklist(Mask& other) { return other.collide(*this); }

void Mask::debugDraw(platform::Graphics&, Float, Float) {}

void Mask::update() {}

void Mask::project(const platform::Point& axis, math::Projection& projection) {
    const Entity& p = parentOrEmpty();
    const Float left = -p.originX, top = -p.originY;
    const Float right = p.width - p.originX, bottom = p.height - p.originY;
    Float min = std::numeric_limits<Float>::infinity();
    Float max = -std::numeric_limits<Float>::infinity();
    for (auto [cx, cy] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        Float dot = cx * axis.x + cy * axis.y;
        if (dot < min) min = dot;
        if (dot > max) max = dot;
    }
    projection.min = min;
    projection.max = max;
}

Entity& Mask::parentOrEmpty() const { return _parent ? *_parent : *Entity::EMPTY(); }

}  // namespace com::quorvel
