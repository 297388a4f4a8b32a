/*
 * Keeps a list's members, their back-pointers and their parent in step, and recomputes the
 * bounding box after each change. Each addition and removal goes through update(), which reads
 * every member's box and ends in Hitbox::update to reach the parent and any enclosing list. remove
 * and removeAt rebuild the members into _temp and then swap the two vectors, so the spare vector
 * is reused.
 */
#include "engine/masks/Masklist.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/masks/Polygon.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::masks {

Masklist::Masklist(const Masks& masks) {
    // Each mask goes through add, so a null is skipped and every member gets the back-pointer, the
    // parent and a box update.
    for (const auto& m : masks) add(m);
}

Masklist::~Masklist() {
    // Only back-pointers that still name this list are cleared.
    for (const auto& m : _masks)
        if (m && m->list == this) m->list = nullptr;
}

std::shared_ptr<Mask> Masklist::add(const std::shared_ptr<Mask>& mask) {
    // No member at all: nothing to store, and nothing to call later.
    if (!mask) return mask;
    // A list inside itself would bring its box up to date forever.
    for (const Mask* outer = this; outer; outer = outer->list)
        if (outer == mask.get()) throw platform::Error("A Masklist cannot contain itself.");
    // _count moves with each push and removal, so get_count stays equal to the number of members.
    _masks.push_back(mask);
    ++_count;
    mask->list = this;
    mask->set_parent(get_parent());
    update();
    return mask;
}

std::shared_ptr<Mask> Masklist::remove(const std::shared_ptr<Mask>& mask) {
    if (std::find(_masks.begin(), _masks.end(), mask) == _masks.end()) return mask;
    _temp.clear();
    for (const auto& m : _masks) {
        if (m == mask) {
            m->list = nullptr;
            m->set_parent(nullptr);
            --_count;
            // update runs while _masks still holds the removed member, so the box still includes
            // it. It runs once per occurrence.
            update();
        } else {
            _temp.push_back(m);
        }
    }
    std::swap(_masks, _temp);
    return mask;
}

void Masklist::removeAt(Int index) {
    // Reducing by a length of 0 has no result; an empty list has nothing to remove either.
    if (_masks.empty()) return;
    _temp.clear();
    const auto n = static_cast<std::int64_t>(_masks.size());
    // C++ % keeps the sign of index. With three members, 4 picks member 1, and −1 gives −1, which
    // no i matches.
    const auto at = static_cast<std::int64_t>(index) % n;
    // Walking from the end pushes the remaining members in reverse: [a, b, c] with removeAt(1)
    // becomes [c, a].
    for (std::int64_t i = n - 1; i >= 0; --i) {
        const auto& m = _masks[static_cast<std::size_t>(i)];
        if (i == at) {
            m->list = nullptr;
            --_count;
            update();
        } else {
            _temp.push_back(m);
        }
    }
    std::swap(_masks, _temp);
}

void Masklist::removeAll() {
    for (const auto& m : _masks) m->list = nullptr;
    _count = 0;
    _masks.clear();
    _temp.clear();
    update();
}

std::shared_ptr<Mask> Masklist::getMask(Int index) const {
    if (_masks.empty()) return nullptr;
    // Example: index 5 with three members gives member 2.
    const auto at = static_cast<std::int64_t>(index) % static_cast<std::int64_t>(_masks.size());
    if (at < 0) return nullptr;
    return _masks[static_cast<std::size_t>(at)];
}

bool Masklist::collide(Mask& mask) {
    for (const auto& m : _masks)
        if (m->collide(mask)) return true;
    return false;
}

bool Masklist::collideMasklist(Mask& other) {
    const auto* theirs = dynamic_cast<const Masklist*>(&other);
    // When the other mask is not a list, it is tested against each member through collide.
    if (!theirs) return collide(other);
    for (const auto& a : _masks)
        for (const auto& b : theirs->_masks)
            if (a->collide(*b)) return true;
    return false;
}

Entity* Masklist::set_parent(Entity* value) {
    // The members get the parent first, then the list itself.
    for (const auto& m : _masks) m->set_parent(value);
    return Mask::set_parent(value);
}

void Masklist::debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) {
    for (const auto& m : _masks) m->debugDraw(graphics, scaleX, scaleY);
}

void Masklist::update() {
    if (_masks.empty()) {
        _x = _y = _width = _height = 0;
    } else {
        // Edges in 64 bits: a member's x + width may pass the Int range.
        std::int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (const auto& m : _masks) {
            std::int64_t l, t, r, b;
            if (const auto* p = dynamic_cast<const Polygon*>(m.get())) {
                // A polygon gives its computed bounds minX..maxX, which include the offset of its
                // points.
                l = p->minX, t = p->minY, r = p->maxX, b = p->maxY;
            } else if (const auto* h = dynamic_cast<const Hitbox*>(m.get())) {
                l = h->get_x(), t = h->get_y();
                r = l + h->get_width(), b = t + h->get_height();
            } else {
                throw platform::Error("Invalid Cast");
            }
            left = std::min(left, l), top = std::min(top, t);
            right = std::max(right, r), bottom = std::max(bottom, b);
        }
        auto toInt32 = [](std::int64_t v) {
            // Example: members at x = INT32_MIN and at x = INT32_MAX − 5 with width 10 span more
            // than 2^32 pixels, so the width clamps to INT32_MAX.
            return static_cast<Int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        _x = toInt32(left);
        _y = toInt32(top);
        _width = toInt32(right - left);
        _height = toInt32(bottom - top);
    }
    // Pushes the new box into the parent and on into any enclosing list.
    Hitbox::update();
}

}  // namespace com::quorvel::masks
