#pragma once
// A game object: a position, a rectangular hit box (origin and size), a render layer, a collision
// type, an optional name, an optional Graphic and an optional Mask, and the flags that say whether it
// is updated, drawn and tested for collisions. Held by shared_ptr; a scene holds its members and
// updates, draws and finds them (by type, class, layer and name). The game's characters, doors and
// effects subclass it (declaring their own QUORVEL_CLASS name, the key of class counts and recycling)
// and override update(), added() and removed().
//
// While the entity belongs to a scene, changes of layer, type and name reach the scene's lists at
// once, in O(1); while it belongs to none they are only stored and the scene reads them on adding.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/EntityList.hpp"
#include "engine/Reflect.hpp"
#include "engine/SolidType.hpp"
#include "engine/Tweener.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"
#include "platform/render/BitmapData.hpp"

namespace com::quorvel {

using platform::Float;
using platform::Int;

class Graphic;
class Mask;
class Scene;

class Entity : public Tweener, public Reflective {
    QUORVEL_CLASS("com.quorvel.Entity")
public:
    using Entities = std::vector<std::shared_ptr<Entity>>;

    // At (x, y), with the graphic and the mask when given; in no scene.
    explicit Entity(Float x = 0, Float y = 0, std::shared_ptr<Graphic> graphic = nullptr,
                    std::shared_ptr<Mask> mask = nullptr);
    // Detaches its masks, which may outlive it.
    ~Entity() override;

    // The sentinel that masks without a parent refer to: built once with every default, never in a
    // scene. While it is being built this answers null (its own hit box starts without a parent).
    static Entity* EMPTY();

    // The scene draws the entity only while true.
    bool visible = true;
    // The entity takes part in collision tests, as tester and as tested.
    bool collidable = true;
    // Stored position. get_x/get_y read the world position (the camera added when followCamera).
    Float x = 0;
    Float y = 0;
    bool followCamera = false;
    // Hit box: its left edge is at x − originX, its top at y − originY.
    Int width = 0;
    Int height = 0;
    Int originX = 0;
    Int originY = 0;
    // Bitmap that a software-path graphic draws into; null means the back buffer QVL::buffer.
    std::shared_ptr<platform::BitmapData> renderTarget;
    // The hit box as a mask: what stands for this entity when the other side of a test has a mask.
    std::shared_ptr<Mask> HITBOX;
    // The position saved while a collision test puts the entity at a test position.
    Float _x = 0;
    Float _y = 0;
    // Sub-pixel remainders of movement, within [−0.5, 0.5) after every moveBy.
    Float _moveX = 0;
    Float _moveY = 0;
    // The draw and camera points handed to the graphic: the engine-wide scratch points.
    platform::Point* _point;
    platform::Point* _camera;

    // --- hooks --------------------------------------------------------------------------------
    // Each frame while active, after the entity's tweens.
    void update() override {}
    // After the scene made the entity its member / before it lets it go (it still belongs then).
    virtual void added() {}
    virtual void removed() {}
    // Draws the graphic (the scene calls it for visible entities of shown layers).
    virtual void render();

    // --- position and geometry ------------------------------------------------------------------
    virtual Float get_x() const;
    virtual Float set_x(Float value) { return x = value; }
    virtual Float get_y() const;
    virtual Float set_y(Float value) { return y = value; }
    // Whether the box overlaps the view of the scene's camera (touching counts); false in no scene.
    virtual bool get_onCamera();
    virtual Scene* get_world() const { return _scene; }
    virtual Scene* get_scene() const { return _scene; }
    virtual Float get_halfWidth() const { return width * 0.5; }
    virtual Float get_halfHeight() const { return height * 0.5; }
    virtual Float get_centerX() const { return get_x() - originX + width * 0.5; }
    virtual Float get_centerY() const { return get_y() - originY + height * 0.5; }
    virtual Float get_left() const { return get_x() - originX; }
    virtual Float get_right() const { return get_x() - originX + width; }
    virtual Float get_top() const { return get_y() - originY; }
    virtual Float get_bottom() const { return get_y() - originY + height; }

    // --- layer, type, name, mask, graphic -------------------------------------------------------
    virtual Int get_layer() const { return _layer; }
    // In a scene the entity moves to the tail of the new layer's render list; the same layer: nothing.
    virtual Int set_layer(Int value);
    virtual const std::string& get_type() const { return _type; }
    // In a scene: out of the old type's list, to the head of the new one's; "" means no type.
    virtual const std::string& set_type(const std::string& value);
    virtual const std::shared_ptr<Mask>& get_mask() const { return _mask; }
    // Detaches the old mask, attaches the new one (which calls its update); the same mask: nothing.
    virtual const std::shared_ptr<Mask>& set_mask(const std::shared_ptr<Mask>& value);
    virtual const std::shared_ptr<Graphic>& get_graphic() const { return _graphic; }
    virtual const std::shared_ptr<Graphic>& set_graphic(const std::shared_ptr<Graphic>& value) {
        return _graphic = value;
    }
    virtual const std::string& get_name() const { return _name; }
    // In a scene: the old name's registry entry goes (whichever entity it maps to), the new name maps
    // to this entity; "" means no name.
    virtual const std::string& set_name(const std::string& value);

    // Sets the graphic when there is none; otherwise gathers the graphics into a graphic list.
    virtual std::shared_ptr<Graphic> addGraphic(const std::shared_ptr<Graphic>& graphic);
    virtual void setHitbox(Int width = 0, Int height = 0, Int originX = 0, Int originY = 0);
    // The box of o: its width and height (accessors when it has them), and either the originX and
    // originY of a plain record (an aggregate struct that has both) or minus o's x and y, so that the
    // box covers o placed relative to the entity. Values are truncated to integers.
    template <class O>
    void setHitboxTo(const O& o);
    virtual void setOrigin(Int x = 0, Int y = 0) {
        originX = x;
        originY = y;
    }
    // originX = width / 2 and originY = height / 2, truncated toward zero.
    virtual void centerOrigin();
    // Puts the graphic's offset (its fields, not its setters) at half the box's size.
    virtual void centerGraphicInRect();

    // --- collision (this entity placed at (x, y); see the edge conventions in Entity.cpp) ---------
    // The first collidable entity of the type, head of the type list first, that this entity placed
    // at (x, y) collides with; null in no scene or when not collidable.
    virtual std::shared_ptr<Entity> collide(const std::string& type, Float x, Float y);
    // collide() for each named type in order; the first hit.
    virtual std::shared_ptr<Entity> collideTypes(const SolidType& types, Float x, Float y);
    // e when this entity placed at (x, y) collides with it (needs no scene; e may be this entity).
    virtual std::shared_ptr<Entity> collideWith(const std::shared_ptr<Entity>& e, Float x, Float y);
    // Whether this entity placed at (x, y) overlaps the rectangle (touching edges overlap).
    virtual bool collideRect(Float x, Float y, Float rX, Float rY, Float rWidth, Float rHeight);
    // Whether this entity placed at (x, y) contains the point (left and top edges inclusive).
    virtual bool collidePoint(Float x, Float y, Float pX, Float pY);
    // Appends every colliding entity of the type, in type-list order; the array is not cleared.
    virtual void collideInto(const std::string& type, Float x, Float y, Entities& array);
    virtual void collideTypesInto(const std::vector<std::string>& types, Float x, Float y, Entities& array);

    // --- distances ------------------------------------------------------------------------------
    // Between the positions, or between the boxes when useHitboxes.
    virtual Float distanceFrom(const Entity& e, bool useHitboxes = false) const;
    virtual Float distanceToPoint(Float px, Float py, bool useHitbox = false) const;
    virtual Float distanceToRect(Float rx, Float ry, Float rwidth, Float rheight) const;

    // --- movement -------------------------------------------------------------------------------
    // Moves by whole pixels, keeping the sub-pixel remainders for later calls. With solid types the
    // entity tests its destination and, when that is blocked (or always when stepwise), steps one
    // pixel at a time and stops where moveCollideX/moveCollideY answer true.
    virtual void moveBy(Float dx, Float dy, const std::optional<SolidType>& solid = std::nullopt,
                        bool stepwise = false);
    virtual void moveTo(Float tx, Float ty, const std::optional<SolidType>& solid = std::nullopt,
                        bool stepwise = false);
    // By at most `length` pixels toward (tx, ty); onto it when it is nearer.
    virtual void moveTowards(Float tx, Float ty, Float length, const std::optional<SolidType>& solid = std::nullopt,
                             bool stepwise = false);
    // Degrees, counter-clockwise on screen: 0 right, 90 up.
    virtual void moveAtAngle(Float angle, Float length, const std::optional<SolidType>& solid = std::nullopt,
                             bool stepwise = false);
    // Whether moving into e stops the movement; subclasses may let the entity pass.
    virtual bool moveCollideX(Entity& e);
    virtual bool moveCollideY(Entity& e);
    // Keeps the box within [left + margin, right − margin]; a box wider than that ends at the right.
    virtual void clampHorizontal(Float left, Float right, Float margin = 0);
    virtual void clampVertical(Float top, Float bottom, Float margin = 0);

    // The run-time class's dotted name (the string form of an entity).
    std::string toString() const { return className(); }
    // This entity as the shared_ptr that owns it.
    std::shared_ptr<Entity> self() { return std::static_pointer_cast<Entity>(shared_from_this()); }

    // By name: x, y and layer run the accessors with property access and the read-only geometry
    // properties run their getters; every numeric field is reachable as plain storage.
    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

protected:
    static const PropertyTable<Entity>& properties();

private:
    friend class Scene;
    friend class EntityList;

    // Box against box: overlap only when strictly inside (shared edges do not collide).
    bool boxesOverlap(Float x, Float y, const Entity& e) const;
    // The mask step that follows a box hit: this entity's mask or hit box against e's.
    bool masksHit(Entity& e);

    std::string _type;
    Int _layer = 0;
    std::string _name;
    std::shared_ptr<Entity> _recycleNext;
    std::shared_ptr<Mask> _mask;
    std::shared_ptr<Graphic> _graphic;
    Scene* _scene = nullptr;
    // The scene whose recycle chain holds the entity, or null: an entity is chained once at most.
    Scene* _recycledIn = nullptr;
    // The entity's places in its scene's update, render and type lists.
    EntityList::Link _links[EntityList::KINDS];
};

// --- inline parts that need the complete Entity ---------------------------------------------------

inline EntityList::Link& EntityList::linkOf(Entity& e, Kind kind) { return e._links[static_cast<int>(kind)]; }
inline const EntityList::Link& EntityList::linkOf(const Entity& e, Kind kind) {
    return e._links[static_cast<int>(kind)];
}

template <class F>
std::shared_ptr<Entity> EntityList::walk(F&& f) const {
    Int budget = _length;
    std::shared_ptr<Entity> at = _head;
    while (at && budget-- > 0) {
        std::shared_ptr<Entity> next = linkOf(*at, _kind).next;
        if (f(at)) return at;
        if (!next || !contains(*next)) {
            const Link& link = linkOf(*at, _kind);
            next = link.owner == this ? link.next : nullptr;
        }
        at = std::move(next);
    }
    return nullptr;
}

namespace detail {
template <class O>
Float hitboxWidth(const O& o) {
    if constexpr (requires { o.get_width(); })
        return static_cast<Float>(o.get_width());
    else if constexpr (requires { o.width; })
        return static_cast<Float>(o.width);
    else
        return 0;
}
template <class O>
Float hitboxHeight(const O& o) {
    if constexpr (requires { o.get_height(); })
        return static_cast<Float>(o.get_height());
    else if constexpr (requires { o.height; })
        return static_cast<Float>(o.height);
    else
        return 0;
}
template <class O>
Float hitboxX(const O& o) {
    if constexpr (requires { o.get_x(); })
        return static_cast<Float>(o.get_x());
    else if constexpr (requires { o.x; })
        return static_cast<Float>(o.x);
    else
        return 0;
}
template <class O>
Float hitboxY(const O& o) {
    if constexpr (requires { o.get_y(); })
        return static_cast<Float>(o.get_y());
    else if constexpr (requires { o.y; })
        return static_cast<Float>(o.y);
    else
        return 0;
}
}  // namespace detail

template <class O>
void Entity::setHitboxTo(const O& o) {
    width = platform::toInt(detail::hitboxWidth(o));
    height = platform::toInt(detail::hitboxHeight(o));
    if constexpr (std::is_aggregate_v<O> && requires {
                      o.originX;
                      o.originY;
                  }) {
        originX = platform::toInt(static_cast<Float>(o.originX));
        originY = platform::toInt(static_cast<Float>(o.originY));
    } else {
        originX = -platform::toInt(detail::hitboxX(o));
        originY = -platform::toInt(detail::hitboxY(o));
    }
}

}  // namespace com::quorvel
