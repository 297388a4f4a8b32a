/*
 * Builds the per-class dispatch tables and gives the base mask its box test. collide() resolves a
 * pair by looking up the other's class name in this mask's table, then this mask's name in the
 * other's; the first table that has an entry decides, even when that entry's test is null. The
 * base tests read positions, origins and sizes from parentOrEmpty(), so an unattached mask still
 * tests, against the sentinel entity's values.
 */
#include "engine/Mask.hpp"

#include <limits>

#include "engine/Entity.hpp"
#include "engine/masks/Masklist.hpp"

namespace com::quorvel {

Mask::CheckMap::CheckMap(std::initializer_list<CheckEntry> entries) {
    for (const CheckEntry& e : entries) put(e);
}

Mask::CheckMap::CheckMap(const CheckMap& base, std::initializer_list<CheckEntry> entries) : _entries(base._entries) {
    for (const CheckEntry& e : entries) put(e);
}

// Linear search: an existing name keeps its place and only its test changes, so a derived table's
// overrides sit where the base put them and find() still returns the first match.
void Mask::CheckMap::put(CheckEntry entry) {
    for (CheckEntry& e : _entries)
        if (e.name == entry.name) {
            e.test = entry.test;
            return;
        }
    _entries.push_back(entry);
}

// Both passes return the first entry that matches; the second catches equal names held in
// different strings.
const Mask::CheckEntry* Mask::CheckMap::find(std::string_view name) const noexcept {
    // Keys and className() usually share the class's CLASS_NAME pointer: compare that first.
    for (const CheckEntry& e : _entries)
        if (e.name.data() == name.data() && e.name.size() == name.size()) return &e;
    for (const CheckEntry& e : _entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The function-local static is built once, on the first call, and every plain mask points at it.
const Mask::CheckMap& Mask::checks() {
    static const CheckMap map{{Mask::CLASS_NAME, &bind<Mask, Mask, &Mask::collideMask>},
                              {masks::Masklist::CLASS_NAME, &bind<Mask, Mask, &Mask::collideMasklist>}};
    return map;
}

Mask::Mask() : _check(&checks()), _parent(Entity::EMPTY()) {}

Entity* Mask::get_parent() const { return _parent == Entity::EMPTY() ? nullptr : _parent; }

// Attaching runs update() every time, even to the same entity; detaching does not.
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
    // A found entry ends the search: a null test answers false without asking the other mask's
    // table.
    if (const CheckEntry* e = _check->find(mask.className())) return e->test ? e->test(*this, mask) : false;
    if (const CheckEntry* e = mask._check->find(className())) return e->test ? e->test(mask, *this) : false;
    return false;
}

// Example: a at x 0, originX 0, width 10 and b at x 10 give aLeft + 10 > 10 false, so boxes that
// only touch do not collide.
bool Mask::collideMask(Mask& other) {
    Entity& a = parentOrEmpty();
    Entity& b = other.parentOrEmpty();
    Float aLeft = a.get_x() - a.originX, aTop = a.get_y() - a.originY;
    Float bLeft = b.get_x() - b.originX, bTop = b.get_y() - b.originY;
    return aLeft + a.width > bLeft && aTop + a.height > bTop && aLeft < bLeft + b.width && aTop < bTop + b.height;
}

// Control passes to the list's own collide() with this mask as the argument, so the list's table
// picks the test.
bool Mask::collideMasklist(Mask& other) { return other.collide(*this); }

void Mask::debugDraw(platform::Graphics&, Float, Float) {}

void Mask::update() {}

// The four corners are taken relative to the position, so only origin and size count. Example:
// axis (1, 0), width 10, originX 5 give corners at -5 and 5, so min -5 and max 5.
void Mask::project(const platform::Point& axis, math::Projection& projection) {
    const Entity& p = parentOrEmpty();
    const Float left = -p.originX, top = -p.originY;
    const Float right = p.width - p.originX, bottom = p.height - p.originY;
    Float min = std::numeric_limits<Float>::infinity();
    Float max = -std::numeric_limits<Float>::infinity();
    for (auto [cx, cy] :
         {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        Float dot = cx * axis.x + cy * axis.y;
        if (dot < min) min = dot;
        if (dot > max) max = dot;
    }
    projection.min = min;
    projection.max = max;
}

// Falls back to the sentinel if _parent is null, so the tests never dereference null.
Entity& Mask::parentOrEmpty() const { return _parent ? *_parent : *Entity::EMPTY(); }

}  // namespace com::quorvel
