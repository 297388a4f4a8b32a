#pragma once
// The circle mask: a centre offset from the parent and a whole-number radius. Its box (inherited) is
// the bounding square, pushed into the parent so the engine's plain box tests see the square. `_x`
// and `_y` hold the centre's offset; the x and y accessors read the square's corner.
#include <string>

#include "engine/masks/Hitbox.hpp"

namespace com::quorvel::masks {

class Grid;
class SlopedGrid;
class TileLayout;

class Circle : public Hitbox {
    QUORVEL_CLASS("com.quorvel.masks.Circle")
public:
    // x and y place the bounding square's top-left corner relative to the parent.
    explicit Circle(Int radius = 1, Int x = 0, Int y = 0);

    static const CheckMap& checks();

    Int get_radius() const { return _radius; }
    Int set_radius(Int value);
    Int get_x() const override { return platform::wrapSub(_x, _radius); }
    Int get_y() const override { return platform::wrapSub(_y, _radius); }

    // Exactly touching circles do not collide.
    virtual bool collideCircle(Circle& other);
    // A circle touching a box's side or corner collides.
    bool collideHitbox(Hitbox& other) override;
    bool collideMask(Mask& other) override;
    virtual bool collideGrid(Grid& other);
    virtual bool collideSlopedGrid(SlopedGrid& other);
    // The rounded-box test between this circle's radius at (x2, y2) and a box of half-size
    // halfWidth × halfHeight at (x1, y1); symmetric in the two points.
    virtual bool collideGridTile(Float x1, Float y1, Float halfWidth, Float halfHeight, Float x2, Float y2);
    // [−radius, radius] on every axis.
    void project(const platform::Point& axis, math::Projection& projection) override;
    void update() override;
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    std::string toString() const { return "Circle"; }

    Int _radius = 0;
    Int _squaredRadius = 0;

private:
    Float centerX() const { return worldX(); }
    Float centerY() const { return worldY(); }
    // The rounded-box test against a box centred at (bx, by).
    bool meetsBox(Float bx, Float by, Float hw, Float hh) const;
    // The grid's origin (gx, gy) and the cells under the circle's bounding square, clamped to the
    // grid's first `rows` rows.
    void cellsUnder(const TileLayout& grid, Int rows, Float& gx, Float& gy, Int& c0, Int& r0, Int& c1, Int& r1) const;
};

}  // namespace com::quorvel::masks
