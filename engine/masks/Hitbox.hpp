#pragma once
// The axis-aligned box mask, an integer box placed relative to its parent entity, and the base of
// every concrete mask. It keeps its parent's hit box (width, height, originX, originY) describing the
// same rectangle, so the engine's plain box tests agree with it.
#include "engine/Mask.hpp"

namespace com::quorvel::masks {

class Hitbox : public Mask {
    QUORVEL_CLASS("com.quorvel.masks.Hitbox")
public:
    // A box of that size whose corner is (x, y) from the parent's position. Touches no entity.
    explicit Hitbox(Int width = 1, Int height = 1, Int x = 0, Int y = 0);

    // Adds "com.quorvel.masks.Hitbox" → collideHitbox to the plain masks' map.
    static const CheckMap& checks();

    bool collideMask(Mask& other) override;
    // Draws the box (with the caller's line style and fill) only as one of several in a list.
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    // Pushes the box into the parent (and then the enclosing list); nothing without a parent.
    void update() override;
    // The box's corners relative to the parent's position.
    void project(const platform::Point& axis, math::Projection& projection) override;

    // Strict overlap: boxes that share only an edge or a corner do not collide.
    virtual bool collideHitbox(Hitbox& other);
    virtual Int get_x() const { return _x; }
    virtual Int set_x(Int value) { return setField(_x, value); }
    virtual Int get_y() const { return _y; }
    virtual Int set_y(Int value) { return setField(_y, value); }
    virtual Int get_width() const { return _width; }
    virtual Int set_width(Int value) { return setField(_width, value); }
    virtual Int get_height() const { return _height; }
    virtual Int set_height(Int value) { return setField(_height, value); }

    // parent.x + _x and parent.y + _y (the sentinel's position without a parent): where the mask's
    // own coordinates start in the world.
    Float worldX() const;
    Float worldY() const;

    Int _width;
    Int _height;
    Int _x;
    Int _y;

protected:
    // The setters' rule: an equal value does nothing; in a list the list brings its box up to date,
    // otherwise the mask updates itself when it has a parent.
    Int setField(Int& field, Int value);
    // Whether the corner of the box (l, t) sized w × h overlaps this box strictly.
    bool overlapsBox(Float left, Float top, Float width, Float height) const;
};

}  // namespace com::quorvel::masks
