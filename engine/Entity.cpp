/*
 * Implements a game object's drawing, geometry, scene bookkeeping, collision tests and movement.
 * Collision queries move the entity temporarily to the test position through PositionRestore,
 * compare boxes first and masks second, and take their candidates from the scene's per-type lists.
 * Rect and point tests borrow the hitbox of a shared probe entity as the other shape. Movement
 * keeps fractional remainders and, against solids, falls back to one-pixel steps that ask
 * moveCollideX or moveCollideY whether a blocker stops it. The layer, type and name setters keep
 * the scene's lists in step, and a static property table exposes members by name.
 */
#include "engine/Entity.hpp"

#include <cmath>
#include <numbers>

#include "engine/Graphic.hpp"
#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Graphiclist.hpp"
#include "platform/core/Error.hpp"

// Three edge conventions, one per kind of test:
//   entity against entity  A.right > B.left && A.bottom > B.top && A.left < B.right && A.top < B.bottom
//                          (boxes that only touch do not collide, so a blocked move ends touching)
//   entity against a rect  A.right >= R.left && A.bottom >= R.top && A.left <= R.right && A.top <= R.bottom
//                          (touching counts, so an entity on the edge of the view is on camera)
//   entity against a point A.left <= px < A.right && A.top <= py < A.bottom
//                          (a pixel grid: the right and bottom edges belong to the neighbour)

namespace com::quorvel {

namespace {

// Puts an entity's stored position back when a test ends, also when a mask's test throws.
class PositionRestore {
public:
    // Copies the stored position into _x and _y, which read as "where it stood at its last query",
    // then moves the entity to the test position. The destructor puts back x and y only; _x and _y
    // keep the record.
    PositionRestore(Entity& e, Float testX, Float testY) : _e(e), _x(e.x), _y(e.y) {
        e._x = _x;
        e._y = _y;
        e.x = testX;
        e.y = testY;
    }
    ~PositionRestore() {
        _e.x = _x;
        _e.y = _y;
    }
    PositionRestore(const PositionRestore&) = delete;
    PositionRestore& operator=(const PositionRestore&) = delete;

private:
    Entity& _e;
    Float _x, _y;
};

// Returns the one shared probe entity; rect and point tests overwrite its position and size on
// every call.
Entity& probe() {
    // The engine makes the probe; a test without an engine still needs one.
    if (!QVL::entity) QVL::entity = std::make_shared<Entity>();
    return *QVL::entity;
}

}  // namespace

// _point and _camera point at the shared QVL scratch points, so render and moveTowards overwrite
// values every entity uses.
Entity::Entity(Float x_, Float y_, std::shared_ptr<Graphic> graphic, std::shared_ptr<Mask> mask)
    : x(x_), y(y_), _point(&QVL::point), _camera(&QVL::point2) {
    // Every entity has its own HITBOX mask. It stands in as this entity's shape whenever the other
    // side of a test has a mask and this one does not.
    HITBOX = std::make_shared<Mask>();
    set_layer(0);
    if (graphic) set_graphic(graphic);
    if (mask) set_mask(mask);
    // Parented last, after any set_mask, so the hitbox always reports this entity.
    HITBOX->set_parent(this);
}

Entity::~Entity() {
    // A mask may outlive its entity (another entity or a variable still holds it): leave it with no
    // parent instead of a dangling one.
    if (_mask && _mask->_parent == this) _mask->set_parent(nullptr);
    // The parent check leaves alone a mask that some other entity has claimed since.
    if (HITBOX && HITBOX->_parent == this) HITBOX->set_parent(nullptr);
}

Entity* Entity::EMPTY() {
    // Built on first use, so no other static's start-up order matters. Kept for the whole process.
    static Entity* sentinel = nullptr;
    static bool building = false;
    // The building flag makes a call made during the sentinel's own construction return null
    // instead of recursing.
    if (!sentinel && !building) {
        building = true;
        sentinel = new Entity();
        building = false;
    }
    return sentinel;
}

// --- drawing --------------------------------------------------------------------------------------

void Entity::render() {
    // Held for the call, so the graphic survives even if rendering replaces it.
    std::shared_ptr<Graphic> graphic = _graphic;
    if (!graphic || !graphic->get_visible()) return;
    // A relative graphic draws at the entity's position (camera-adjusted by get_x and get_y);
    // otherwise it draws at the world origin.
    if (graphic->relative)
        _point->setTo(get_x(), get_y());
    else
        _point->setTo(0, 0);
    // A scene's own camera wins over the global one; entities outside a scene use QVL::camera.
    const platform::Point& camera = _scene ? *_scene->camera : *QVL::camera;
    _camera->setTo(camera.x, camera.y);
    // Blitting graphics draw into the entity's renderTarget, or the shared buffer when none is
    // set; the others draw into the atlas by layer.
    if (graphic->blit)
        graphic->render(renderTarget ? renderTarget : QVL::buffer, *_point, *_camera);
    else
        graphic->renderAtlas(_layer, *_point, *_camera);
}

// --- position and geometry ----------------------------------------------------------------------

Float Entity::get_x() const { return followCamera ? x + QVL::camera->x : x; }

Float Entity::get_y() const { return followCamera ? y + QVL::camera->y : y; }

bool Entity::get_onCamera() {
    if (!_scene) return false;
    const platform::Point& camera = *_scene->camera;
    // Uses the inclusive rect test, so an entity touching the view's edge counts as on camera;
    // there is no check without a scene.
    return collideRect(get_x(), get_y(), camera.x, camera.y, QVL::width, QVL::height);
}

void Entity::setHitbox(Int w, Int h, Int ox, Int oy) {
    width = w;
    height = h;
    originX = ox;
    originY = oy;
}

void Entity::centerOrigin() {
    // A 16 × 10 hitbox gets origin (8, 5).
    originX = platform::toInt(width * 0.5);
    originY = platform::toInt(height * 0.5);
}

void Entity::centerGraphicInRect() {
    if (!_graphic) return;
    _graphic->x = width * 0.5;
    _graphic->y = height * 0.5;
}

// --- layer, type, name, mask, graphic -----------------------------------------------------------

Int Entity::set_layer(Int value) {
    if (value == _layer) return _layer;
    // A scene files entities by layer, so the entity leaves the old layer's list before the value
    // changes and joins the new one after.
    if (_scene) {
        Scene& scene = *_scene;
        scene.removeRender(*this);
        _layer = value;
        scene.addRender(*this);
    } else {
        _layer = value;
    }
    return _layer;
}

const std::string& Entity::set_type(const std::string& value) {
    if (value == _type) return _type;
    // A copy is made first: value may alias a string held by the scene's type bookkeeping that
    // removeType changes.
    std::string type = value;  // value may refer to a string that the bookkeeping below changes
    if (!_scene) {
        _type = std::move(type);
        return _type;
    }
    // An empty type is never filed, so the entity is only removed from, or added to, the type
    // lists when it has a type.
    if (!_type.empty()) _scene->removeType(*this);
    _type = std::move(type);
    if (!_type.empty()) _scene->addType(*this);
    return _type;
}

const std::string& Entity::set_name(const std::string& value) {
    if (value == _name) return _name;
    std::string name = value;
    if (!_scene) {
        _name = std::move(name);
        return _name;
    }
    // Names follow the same rule as types: empty names are not registered.
    if (!_name.empty()) _scene->unregisterName(*this);
    _name = std::move(name);
    if (!_name.empty()) _scene->registerName(*this);
    return _name;
}

const std::shared_ptr<Mask>& Entity::set_mask(const std::shared_ptr<Mask>& value) {
    if (value == _mask) return _mask;
    // The copy keeps the new mask alive even if value refers to the member about to be replaced.
    std::shared_ptr<Mask> mask = value;
    // The old mask loses its parent before the new one gains it.
    if (_mask) _mask->set_parent(nullptr);
    _mask = std::move(mask);
    if (_mask) _mask->set_parent(this);
    return _mask;
}

std::shared_ptr<Graphic> Entity::addGraphic(const std::shared_ptr<Graphic>& graphic) {
    // The first graphic is set directly; a second wraps both in a Graphiclist; later ones join
    // that list.
    if (!_graphic) {
        set_graphic(graphic);
        return graphic;
    }
    if (auto list = std::dynamic_pointer_cast<graphics::Graphiclist>(_graphic)) {
        list->add(graphic);
        return graphic;
    }
    auto list = std::make_shared<graphics::Graphiclist>();
    list->add(_graphic);
    list->add(graphic);
    set_graphic(list);
    return graphic;
}

// --- collision ----------------------------------------------------------------------------------

bool Entity::boxesOverlap(Float px, Float py, const Entity& e) const {
    const Float left = px - originX, top = py - originY;
    const Float eLeft = e.get_x() - e.originX, eTop = e.get_y() - e.originY;
    // Strict comparisons: A at left 0 with width 10 and B at left 10 touch, 0 + 10 > 10 fails, and
    // they do not collide.
    return left + width > eLeft && top + height > eTop && left < eLeft + e.width && top < eTop + e.height;
}

bool Entity::masksHit(Entity& e) {
    // Held for the call: a mask's test may replace either entity's mask.
    std::shared_ptr<Mask> mine = _mask, theirs = e._mask;
    // With a mask of its own, tests it against the other's mask, or against the other's hitbox
    // when it has none.
    if (mine) return mine->collide(theirs ? *theirs : *e.HITBOX);
    // Neither side has a mask: the boxes already overlapped, so it is a hit.
    if (!theirs) return true;
    std::shared_ptr<Mask> hitbox = HITBOX;
    return theirs->collide(*hitbox);
}

std::shared_ptr<Entity> Entity::collide(const std::string& type, Float px, Float py) {
    // A non-collidable entity finds nothing, and then its _x and _y are left as they were.
    if (!_scene || !collidable) return nullptr;
    // The query records the entity's own position even when no entity has the type yet: callers
    // read _x and _y as "where it stood at its last query".
    PositionRestore restore(*this, px, py);
    std::shared_ptr<EntityList> list = _scene->typeList(type);
    if (!list) return nullptr;
    // The callback answers true on a hit: skips itself and non-collidable entities, and tests the
    // cheap boxes before the masks.
    return list->walk([&](const std::shared_ptr<Entity>& e) {
        return e.get() != this && e->collidable && boxesOverlap(px, py, *e) && masksHit(*e);
    });
}

void Entity::collideInto(const std::string& type, Float px, Float py, Entities& array) {
    if (!_scene) return;
    std::shared_ptr<EntityList> list = _scene->typeList(type);
    // Unlike collide, nothing is recorded in _x and _y when the type has no list or the entity is
    // not collidable.
    if (!collidable || !list) return;
    PositionRestore restore(*this, px, py);
    list->walk([&](const std::shared_ptr<Entity>& e) {
        if (e.get() != this && e->collidable && boxesOverlap(px, py, *e) && masksHit(*e)) array.push_back(e);
        // Answers false every time, so no entity stops the walk and every hit is appended in list
        // order.
        return false;
    });
}

std::shared_ptr<Entity> Entity::collideTypes(const SolidType& types, Float px, Float py) {
    if (!_scene) return nullptr;
    const auto& value = types.get_type();
    // A single type is one query; for a list of types, the first type in order with a hit wins.
    if (value.isLeft()) return collide(value.left(), px, py);
    for (const std::string& type : value.right())
        if (auto e = collide(type, px, py)) return e;
    return nullptr;
}

void Entity::collideTypesInto(const std::vector<std::string>& types, Float px, Float py, Entities& array) {
    if (!_scene) return;
    for (const std::string& type : types) collideInto(type, px, py, array);
}

// Needs no scene: it tests just the given entity, and it also records _x and _y.
std::shared_ptr<Entity> Entity::collideWith(const std::shared_ptr<Entity>& e, Float px, Float py) {
    if (!e) return nullptr;
    PositionRestore restore(*this, px, py);
    if (collidable && e->collidable && boxesOverlap(px, py, *e) && masksHit(*e)) return e;
    return nullptr;
}

bool Entity::collideRect(Float px, Float py, Float rX, Float rY, Float rWidth, Float rHeight) {
    const Float left = px - originX, top = py - originY;
    // Inclusive edges, so a hitbox touching the rect counts. Without a mask, the box test alone
    // decides.
    if (!(left + width >= rX && top + height >= rY && left <= rX + rWidth && top <= rY + rHeight)) return false;
    std::shared_ptr<Mask> mask = _mask;
    if (!mask) return true;
    PositionRestore restore(*this, px, py);
    Entity& p = probe();
    p.x = rX;
    p.y = rY;
    // The probe's size is converted from Float by toInt before its hitbox is tested against this
    // mask.
    p.width = platform::toInt(rWidth);
    p.height = platform::toInt(rHeight);
    std::shared_ptr<Mask> box = p.HITBOX;
    return mask->collide(*box);
}

bool Entity::collidePoint(Float px, Float py, Float pX, Float pY) {
    const Float left = px - originX, top = py - originY;
    // Half-open on the right and bottom: a 10-wide box at left 0 holds px 0 to 9.99… but not 10.
    if (!(left <= pX && pX < left + width && top <= pY && pY < top + height)) return false;
    std::shared_ptr<Mask> mask = _mask;
    if (!mask) return true;
    PositionRestore restore(*this, px, py);
    Entity& p = probe();
    p.x = pX;
    p.y = pY;
    // The point is tested as a 1 × 1 box at its coordinates.
    p.width = 1;
    p.height = 1;
    std::shared_ptr<Mask> box = p.HITBOX;
    return mask->collide(*box);
}

// --- distances ----------------------------------------------------------------------------------

Float Entity::distanceFrom(const Entity& e, bool useHitboxes) const {
    // Without hitboxes, measures between the two positions; with them, between the boxes.
    if (!useHitboxes) return QVL::distance(get_x(), get_y(), e.get_x(), e.get_y());
    return QVL::distanceRects(get_x() - originX, get_y() - originY, width, height, e.get_x() - e.originX,
                              e.get_y() - e.originY, e.width, e.height);
}

Float Entity::distanceToPoint(Float px, Float py, bool useHitbox) const {
    if (!useHitbox) return QVL::distance(get_x(), get_y(), px, py);
    return QVL::distanceRectPoint(px, py, get_x() - originX, get_y() - originY, width, height);
}

Float Entity::distanceToRect(Float rx, Float ry, Float rwidth, Float rheight) const {
    return QVL::distanceRects(rx, ry, rwidth, rheight, get_x() - originX, get_y() - originY, width, height);
}

// --- movement -----------------------------------------------------------------------------------

void Entity::moveBy(Float dx, Float dy, const std::optional<SolidType>& solid, bool stepwise) {
    // Adds to the fractional remainders before rounding, so small moves add up over calls.
    _moveX += dx;
    _moveY += dy;
    // Halves round upward: 0.5 moves one pixel, −0.5 none. The remainders carry over, also when the
    // movement is blocked.
    Int mx = platform::toInt(std::floor(_moveX + 0.5));
    // Remainder 0.3 plus a move of 0.3 is 0.6: floor(1.1) = 1 pixel moves and -0.4 carries over.
    Int my = platform::toInt(std::floor(_moveY + 0.5));
    _moveX -= mx;
    _moveY -= my;
    // Without solids the whole move applies, with no collision test.
    if (!solid) {
        x += mx;
        y += my;
        return;
    }
    if (mx != 0) {
        // Non-collidable entities move freely. Otherwise, unless stepwise, one test at the full
        // destination lets a clear path jump there at once.
        if (!collidable || (!stepwise && !collideTypes(*solid, get_x() + mx, get_y()))) {
            x += mx;
        } else {
            const Int step = mx > 0 ? 1 : -1;
            while (mx != 0) {
                std::shared_ptr<Entity> e = collideTypes(*solid, get_x() + step, get_y());
                // Stops before the blocker when moveCollideX answers true; false means it moves on
                // through that entity.
                if (e && moveCollideX(*e)) break;
                x += step;
                mx -= step;
            }
        }
    }
    // The vertical move runs after the horizontal one and tests from the updated x.
    if (my != 0) {
        if (!collidable || (!stepwise && !collideTypes(*solid, get_x(), get_y() + my))) {
            y += my;
        } else {
            const Int step = my > 0 ? 1 : -1;
            while (my != 0) {
                std::shared_ptr<Entity> e = collideTypes(*solid, get_x(), get_y() + step);
                if (e && moveCollideY(*e)) break;
                y += step;
                my -= step;
            }
        }
    }
}

void Entity::moveTo(Float tx, Float ty, const std::optional<SolidType>& solid, bool stepwise) {
    moveBy(tx - get_x(), ty - get_y(), solid, stepwise);
}

void Entity::moveTowards(Float tx, Float ty, Float length, const std::optional<SolidType>& solid, bool stepwise) {
    _point->x = tx - get_x();
    _point->y = ty - get_y();
    // Shortens only when the target is farther than length: a target 30, 40 away with length 10
    // moves (6, 8).
    if (_point->x * _point->x + _point->y * _point->y > length * length) _point->normalize(length);
    moveBy(_point->x, _point->y, solid, stepwise);
}

void Entity::moveAtAngle(Float angle, Float length, const std::optional<SolidType>& solid, bool stepwise) {
    // The negative factor turns the angle so that 90 degrees moves up on a y-down screen:
    // sin(-π/2) = -1.
    const Float a = std::numbers::pi / -180 * angle;
    moveBy(std::cos(a) * length, std::sin(a) * length, solid, stepwise);
}

// Both default to true, so any touched solid stops the movement.
bool Entity::moveCollideX(Entity&) { return true; }

bool Entity::moveCollideY(Entity&) { return true; }

void Entity::clampHorizontal(Float left, Float right, Float margin) {
    // The entity's left edge is kept at least margin inside left: with left 0, margin 0 and
    // originX 0, x = -5 becomes 0.
    if (left + margin > get_x() - originX) x = left + originX + margin;
    // Checked after the left bound, so a box wider than the range ends up against the right bound.
    if (get_x() - originX + width > right - margin) x = right - width + originX - margin;
}

void Entity::clampVertical(Float top, Float bottom, Float margin) {
    if (top + margin > get_y() - originY) y = top + originY + margin;
    if (get_y() - originY + height > bottom - margin) y = bottom - height + originY - margin;
}

// --- access by name -----------------------------------------------------------------------------

const PropertyTable<Entity>& Entity::properties() {
    // Built once, on the first call, and shared by every entity.
    static const PropertyTable<Entity> table = [] {
        PropertyTable<Entity> t;
        // Tweener flags go through member pointers and read as 1.0 or 0.0; any nonzero value sets
        // them true. The same pair serves both access modes.
        auto flag = [&t](const char* name, bool Tweener::*member) {
            PropertyTable<Entity>::Getter get = [member](Entity& e) { return e.*member ? 1.0 : 0.0; };
            PropertyTable<Entity>::Setter set = [member](Entity& e, Float v) { e.*member = v != 0; };
            t.property(name, get, set, get, set);
        };
        // Derived values such as edges and centres can be read by name but not set.
        auto getter = [&t](const char* name, Float (Entity::*get)() const) {
            t.property(name, [get](Entity& e) { return (e.*get)(); }, {});
        };
        // x and y give two pairs, the camera-aware accessors and the raw stored value, and Access
        // picks between them.
        t.property(
            "x", [](Entity& e) { return e.get_x(); }, [](Entity& e, Float v) { e.set_x(v); },
            [](Entity& e) { return e.x; }, [](Entity& e, Float v) { e.x = v; });
        t.property(
            "y", [](Entity& e) { return e.get_y(); }, [](Entity& e, Float v) { e.set_y(v); },
            [](Entity& e) { return e.y; }, [](Entity& e, Float v) { e.y = v; });
        t.property(
            "layer", [](Entity& e) { return static_cast<Float>(e.get_layer()); },
            [](Entity& e, Float v) { e.set_layer(platform::toInt(v)); });
        // The layer's storage is readable by name but not writable: a plain write would put the entity
        // out of step with its scene's render lists.
        t.property("_layer", {}, {}, [](Entity& e) { return static_cast<Float>(e._layer); }, {});
        t.property("onCamera", [](Entity& e) { return e.get_onCamera() ? 1.0 : 0.0; }, {});
        getter("halfWidth", &Entity::get_halfWidth);
        getter("halfHeight", &Entity::get_halfHeight);
        getter("centerX", &Entity::get_centerX);
        getter("centerY", &Entity::get_centerY);
        getter("left", &Entity::get_left);
        getter("right", &Entity::get_right);
        getter("top", &Entity::get_top);
        getter("bottom", &Entity::get_bottom);
        flag("active", &Tweener::active);
        flag("autoClear", &Tweener::autoClear);
        t.field("visible", &Entity::visible);
        t.field("collidable", &Entity::collidable);
        t.field("followCamera", &Entity::followCamera);
        t.field("width", &Entity::width);
        t.field("height", &Entity::height);
        t.field("originX", &Entity::originX);
        t.field("originY", &Entity::originY);
        t.field("_x", &Entity::_x);
        t.field("_y", &Entity::_y);
        t.field("_moveX", &Entity::_moveX);
        t.field("_moveY", &Entity::_moveY);
        return t;
    }();
    return table;
}

std::optional<Float> Entity::getField(std::string_view name, Access access) {
    // Returns no value when the table has no property of that name for the access asked.
    return properties().get(*this, name, access);
}

bool Entity::setField(std::string_view name, Float value, Access access) {
    return properties().set(*this, name, value, access);
}

}  // namespace com::quorvel
