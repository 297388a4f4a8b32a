#pragma once
// The polygon mask: corner points relative to the mask's position, turnable about an origin. It
// meets boxes, plain hit boxes and other polygons by separating axes (exact for convex polygons;
// nothing checks convexity), circles by a point-in-polygon test then the nearest edge, and tile
// grids cell by cell. Its box (inherited) is the points' bounding box, kept in minX … maxY too.
//
// The tests share two static scratch projections: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/masks/Hitbox.hpp"
#include "platform/core/Point.hpp"

namespace com::quorvel::masks {

class Circle;
class Grid;

class Polygon : public Hitbox {
    QUORVEL_CLASS("com.quorvel.masks.Polygon")
public:
    using Points = std::vector<platform::Point>;

    // Fewer than three points fail with "The polygon needs at least 3 sides.". The origin defaults
    // to (0, 0).
    explicit Polygon(Points points, platform::Point origin = {});

    static const CheckMap& checks();
    // A regular polygon of `sides` corners on a circle of `radius` about (radius, radius), the first
    // corner at (0, radius), then turned by angle degrees.
    static std::shared_ptr<Polygon> createPolygon(Int sides = 3, Float radius = 100, Float angle = 0);
    // Corners from consecutive pairs x, y (a missing last y is 0).
    static std::shared_ptr<Polygon> createFromArray(const std::vector<Float>& points);

    static constexpr Float EPSILON = 1e-9;
    static inline math::Projection firstProj, secondProj;
    static inline const platform::Point vertical{0, 1};
    static inline const platform::Point horizontal{1, 0};

    Float get_angle() const { return _angle; }
    // Turns the points by the difference (degrees, counter-clockwise on screen) and updates when
    // attached to an entity or a list.
    Float set_angle(Float value);
    const Points& get_points() const { return _points; }
    // Replaces the points; axes and box follow only when attached (else at the next updateAxes).
    const Points& set_points(Points value);
    // Turns points and axes by angle degrees about origin; the box is not recomputed.
    void rotate(Float angle);
    void generateAxes();
    // Drops axes equal or opposite to another (within EPSILON).
    void removeDuplicateAxes();
    void updateAxes();

    void project(const platform::Point& axis, math::Projection& projection) override;
    // Recomputes the bounding box; pushes it into the list, or else into the parent.
    void update() override;
    // One operation for box masks and plain hit boxes: separating axes against the other's projection.
    bool collideHitbox(Hitbox& other) override { return collideBoxLike(other); }
    bool collideMask(Mask& other) override { return collideBoxLike(other); }
    virtual bool collidePolygon(Polygon& other);
    // The centre inside, or an edge within the radius (touching counts).
    virtual bool collideCircle(Circle& other);
    // Any solid cell that collides as a box.
    virtual bool collideGrid(Grid& other);
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    std::string toString() const { return "Polygon"; }

    platform::Point origin;
    Int minX = 0, minY = 0, maxX = 0, maxY = 0;
    Float _angle = 0;
    Points _points;
    std::vector<platform::Point> _axes;
    // Stands for one grid cell in the grid test; never in a scene.
    std::shared_ptr<Entity> _fakeEntity;
    std::shared_ptr<Hitbox> _fakeTileHitbox;

private:
    bool collideBoxLike(Mask& other);
    // The mask's position: the parent's (or the sentinel's) plus (_x, _y).
    Float posX() const { return worldX(); }
    Float posY() const { return worldY(); }
};

}  // namespace com::quorvel::masks
