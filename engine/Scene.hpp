#pragma once
// A world of entities, drawn through its own display sprite, with a camera point that becomes
// QVL::camera while the scene is current. The engine holds the current scene and drives it; the
// game's rooms, title and cards subclass it (declaring their own QUORVEL_CLASS name).
//
// Every member entity is kept in four structures at once: the update list (join order), one render
// list per layer, one list per collision type (most recently typed first) and a registry of names.
// add(), remove() and recycle() only queue; updateLists() applies the queues at the fixed points of
// the frame, so the lists never change under update() or render() because of them. Layer, type and
// name changes of a member act at once and cost O(1) (the entity holds its own list links).
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Entity.hpp"
#include "engine/EntityList.hpp"
#include "engine/NameHash.hpp"
#include "engine/Reflect.hpp"
#include "engine/Tweener.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Point.hpp"
#include "platform/display/Sprite.hpp"

namespace com::quorvel {

class Graphic;
class Mask;

// An entity class that declares its own dotted name: what create() and the class queries key on.
template <class T>
concept NamedEntityClass = std::derived_from<T, Entity> && requires {
    { T::CLASS_NAME } -> std::convertible_to<const char*>;
} && std::is_same_v<decltype(&T::className), const char* (T::*)() const>;

class Scene : public Tweener, public Reflective {
    QUORVEL_CLASS("com.quorvel.Scene")
public:
    using Entities = Entity::Entities;

    Scene();
    // Lets every member and recycled entity go (their back pointers are cleared).
    ~Scene() override;

    // The engine calls render() only while this is true.
    bool visible = true;
    // The scene's own camera; the engine makes QVL::camera this very object at a switch.
    std::shared_ptr<platform::Point> camera = std::make_shared<platform::Point>();
    // The display object the scene draws into; the engine shows it while the scene is current.
    std::shared_ptr<platform::Sprite> sprite = std::make_shared<platform::Sprite>();
    // Layers hidden with showLayer(layer, false); a layer without an entry is shown. Entries stay.
    std::unordered_map<Int, bool> _layerDisplay;

    // --- hooks, called by the engine --------------------------------------------------------------
    // After the scene became current (its sprite is shown, its queued additions are applied).
    virtual void begin() {}
    // When it stops being current, before its lists are brought up to date one last time.
    virtual void end() {}
    virtual void focusGained() {}
    virtual void focusLost() {}

    // --- frame ------------------------------------------------------------------------------------
    // Applies the queued removals, then (when shouldAdd) additions, then recycling; hooks that queue
    // more during a pass are handled in the same pass.
    virtual void updateLists(bool shouldAdd = true);
    // Each member in update-list order: if active, its tweens and update(); then, active or not, its
    // graphic's update() when the graphic is active. Subclasses call it from their own update().
    void update() override;
    // Layers from first to last of the layer list (highest number first, so the lowest layer ends on
    // top), each render list from head to tail, every visible entity.
    virtual void render();

    // --- layers -------------------------------------------------------------------------------------
    virtual void showLayer(Int layer, bool show = true);
    virtual bool layerVisible(Int layer) const;
    // The layer order: negative when a comes before b. Highest layer first.
    virtual Int layerSort(Int a, Int b) const;
    // The layer numbers that hold entities, each once, in layerSort order.
    const std::vector<Int>& get_layerList() const;

    // Mouse position in scene coordinates: the screen's, truncated, plus the camera.
    virtual Int get_mouseX() const;
    virtual Int get_mouseY() const;

    // --- queued requests ----------------------------------------------------------------------------
    virtual std::shared_ptr<Entity> add(std::shared_ptr<Entity> e);
    template <class T>
    requires(std::derived_from<T, Entity> && !std::is_same_v<T, Entity>) std::shared_ptr<T> add(std::shared_ptr<T> e) {
        add(std::shared_ptr<Entity>(e));
        return e;
    }
    virtual std::shared_ptr<Entity> remove(std::shared_ptr<Entity> e);
    // Queues the removal of every member, in update-list order; queued additions stay.
    virtual void removeAll();
    template <class Range>
    void addList(const Range& entities) {
        for (const auto& e : entities) add(std::shared_ptr<Entity>(e));
    }
    void addList(std::initializer_list<std::shared_ptr<Entity>> entities) { addList<>(entities); }
    template <class Range>
    void removeList(const Range& entities) {
        for (const auto& e : entities) remove(std::shared_ptr<Entity>(e));
    }
    void removeList(std::initializer_list<std::shared_ptr<Entity>> entities) { removeList<>(entities); }
    // A new inactive entity at (x, y) on the layer showing the graphic (which is still updated when
    // active), queued for addition.
    virtual std::shared_ptr<Entity> addGraphic(std::shared_ptr<Graphic> graphic, Int layer = 0, Float x = 0,
                                               Float y = 0);
    // A new invisible, inactive, collidable entity at (x, y) on layer 0 with the mask and the type,
    // queued for addition.
    virtual std::shared_ptr<Entity> addMask(std::shared_ptr<Mask> mask, const std::string& type, Int x = 0, Int y = 0);
    // The most recently recycled entity of class T, as it was left, or a new T(args...); queued for
    // addition when addToScene.
    template <NamedEntityClass T, class... Args>
    std::shared_ptr<T> create(bool addToScene = true, Args&&... args);
    // Queues the entity's removal and, once it has left, puts it on its class's recycle chain.
    virtual std::shared_ptr<Entity> recycle(std::shared_ptr<Entity> e);
    // Unlinks the recycle chain of class T (the entities themselves are left alone).
    template <NamedEntityClass T>
    void clearRecycled() {
        clearRecycled(T::CLASS_NAME);
    }
    virtual void clearRecycled(std::string_view className);
    virtual void clearRecycledAll();

    // --- ordering within a layer (front = head of the render list, drawn first) ---------------------
    // Each answers false and changes nothing for an entity of another scene.
    virtual bool bringToFront(Entity& e);
    virtual bool sendToBack(Entity& e);
    // One place toward the front / the back.
    virtual bool bringForward(Entity& e);
    virtual bool sendBackward(Entity& e);
    virtual bool isAtFront(const Entity& e) const;
    virtual bool isAtBack(const Entity& e) const;

    // --- collision queries over one type's list ------------------------------------------------------
    // The first collidable entity of the type (head first) whose box at its position meets the rect.
    virtual std::shared_ptr<Entity> collideRect(const std::string& type, Float rX, Float rY, Float rWidth,
                                                Float rHeight);
    // Of the collidable entities of the type containing the point, the one on the lowest layer (the
    // first met on equal layers).
    virtual std::shared_ptr<Entity> collidePoint(const std::string& type, Float pX, Float pY);
    // The first entity met along the line, sampled every `precision` pixels by collidePoint. When p is
    // given it receives the last free sample before the hit (refined pixel by pixel), or the end point
    // when nothing is hit. With precision 1 the end point itself is not sampled.
    virtual std::shared_ptr<Entity> collideLine(const std::string& type, Int fromX, Int fromY, Int toX, Int toY,
                                                Int precision = 1, platform::Point* p = nullptr);
    // The appending forms: results go after the array's current last element, in type-list order.
    virtual void collideRectInto(const std::string& type, Float rX, Float rY, Float rWidth, Float rHeight,
                                 Entities& into);
    virtual void collidePointInto(const std::string& type, Float pX, Float pY, Entities& into);
    // Every entity of the type (collidable or not) whose position lies strictly inside the circle.
    virtual void collideCircleInto(const std::string& type, Float circleX, Float circleY, Float radius, Entities& into);

    // --- nearest (squared distances; ties go to the entity nearer the head of the type list) --------
    virtual std::shared_ptr<Entity> nearestToRect(const std::string& type, Float x, Float y, Float width, Float height);
    virtual std::shared_ptr<Entity> nearestToEntity(const std::string& type, const Entity& e, bool useHitboxes = false);
    template <class T>
    std::shared_ptr<Entity> nearestToClass(const std::string& type, const Entity& e, bool useHitboxes = false);
    virtual std::shared_ptr<Entity> nearestToPoint(const std::string& type, Float x, Float y, bool useHitboxes = false);

    // --- counts and lookups --------------------------------------------------------------------------
    virtual Int get_count() const { return _update.length(); }
    virtual Int typeCount(const std::string& type) const;
    virtual Int classCount(std::string_view className) const;
    virtual Int layerCount(Int layer) const;
    virtual std::shared_ptr<Entity> get_first() const { return _update.first(); }
    virtual Int get_layers() const { return static_cast<Int>(get_layerList().size()); }
    // The scene's own list for the type (to be read, not changed); null when it has none.
    virtual std::shared_ptr<const EntityList> entitiesForType(const std::string& type) const;
    template <class T>
    std::shared_ptr<T> classFirst() const;
    virtual std::shared_ptr<Entity> layerFirst(Int layer) const;
    virtual std::shared_ptr<Entity> layerLast(Int layer) const;
    // The back of the farthest (lowest) layer / the front of the nearest (highest) layer.
    virtual std::shared_ptr<Entity> get_farthest() const;
    virtual std::shared_ptr<Entity> get_nearest() const;
    virtual Int get_layerFarthest() const;
    virtual Int get_layerNearest() const;
    virtual Int get_uniqueTypes() const { return static_cast<Int>(_types.size()); }
    virtual void getType(const std::string& type, Entities& into) const;
    template <class T>
    void getClass(std::vector<std::shared_ptr<T>>& into) const;
    virtual void getLayer(Int layer, Entities& into) const;
    virtual void getAll(Entities& into) const;
    virtual std::shared_ptr<Entity> getInstance(const std::string& name) const;

    // Squared distance between two rectangles / from a point to a rectangle; 0 when they touch.
    static Float squareRects(Float x1, Float y1, Float w1, Float h1, Float x2, Float y2, Float w2, Float h2);
    static Float squarePointRect(Float px, Float py, Float rx, Float ry, Float rw, Float rh);

    // --- bookkeeping (at once; updateLists and the entity's setters use them) -----------------------
    virtual void addUpdate(Entity& e);
    virtual void removeUpdate(Entity& e);
    virtual void addRender(Entity& e);
    virtual void removeRender(Entity& e);
    virtual void addType(Entity& e);
    virtual void removeType(Entity& e);
    virtual void registerName(Entity& e);
    virtual void unregisterName(Entity& e);

    // The list of a collision type, null when the type has none.
    std::shared_ptr<EntityList> typeList(const std::string& type) const;

    // By name: the read-only counts (mouseX, mouseY, count, layers, layerFarthest, layerNearest,
    // uniqueTypes) run their getters; visible, active and autoClear are plain storage.
    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

protected:
    static const PropertyTable<Scene>& properties();

private:
    template <class V>
    using ByName = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

    // One layer's render list. A record whose list empties stays for a while (entities moving by
    // depth empty and refill layers all the time); queries treat an empty record as no layer, and
    // empty records are dropped once they outnumber the others.
    struct Layer {
        EntityList list{EntityList::Kind::Render};
    };
    using LayerEntry = std::pair<Int, std::shared_ptr<Layer>>;

    std::shared_ptr<Layer> layerOf(Int layer) const;
    // Drops the empty layer records when they outnumber the others.
    void compactLayers() const;
    std::shared_ptr<Entity> popRecycled(std::string_view className);
    // Takes a recycled entity out of its chain (it is being added directly, not through create).
    void unchainRecycled(Entity& e);
    template <class F>
    std::shared_ptr<Entity> nearest(const std::string& type, F&& distance);

    std::vector<std::shared_ptr<Entity>> _add;
    std::vector<std::shared_ptr<Entity>> _remove;
    std::vector<std::shared_ptr<Entity>> _recycle;
    EntityList _update{EntityList::Kind::Update};
    // Every record in layer order, the records made since that order was last brought up to date,
    // and the ordered numbers of the non-empty ones (what get_layerList answers) with their records.
    // Brought up to date on read, so a frame in which every entity changes layer costs O(layers)
    // once, not per change; only layer numbers never seen before are sorted in.
    mutable std::vector<LayerEntry> _layerOrder;
    mutable std::vector<LayerEntry> _newLayers;
    mutable std::vector<Int> _layerList;
    mutable std::vector<std::shared_ptr<Layer>> _layerListRecords;
    mutable bool _layerListDirty = false;
    mutable std::unordered_map<Int, std::shared_ptr<Layer>> _layers;
    mutable std::size_t _emptyLayers = 0;
    ByName<Int> _classCount;
    ByName<std::shared_ptr<EntityList>> _types;
    ByName<std::shared_ptr<Entity>> _recycled;
    ByName<std::shared_ptr<Entity>> _entityNames;
};

// --- templates ------------------------------------------------------------------------------------

template <NamedEntityClass T, class... Args>
std::shared_ptr<T> Scene::create(bool addToScene, Args&&... args) {
    std::shared_ptr<T> e;
    if (std::shared_ptr<Entity> recycled = popRecycled(T::CLASS_NAME)) {
        e = std::dynamic_pointer_cast<T>(recycled);
        // Only a second class declaring the same dotted name could get here.
        if (!e) throw platform::Error(std::string("A recycled entity of class ") + T::CLASS_NAME + " is not one");
    } else {
        e = std::make_shared<T>(std::forward<Args>(args)...);
    }
    if (addToScene) add(std::shared_ptr<Entity>(e));
    return e;
}

template <class T>
std::shared_ptr<Entity> Scene::nearestToClass(const std::string& type, const Entity& e, bool useHitboxes) {
    if (useHitboxes) return nearestToRect(type, e.get_x() - e.originX, e.get_y() - e.originY, e.width, e.height);
    const Float x = e.get_x() - e.originX, y = e.get_y() - e.originY;
    return nearest(type, [&](const Entity& n) -> std::optional<Float> {
        if (!dynamic_cast<const T*>(&n)) return std::nullopt;
        return (x - n.get_x()) * (x - n.get_x()) + (y - n.get_y()) * (y - n.get_y());
    });
}

template <class F>
std::shared_ptr<Entity> Scene::nearest(const std::string& type, F&& distance) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return nullptr;
    Float best = 179e306;
    std::shared_ptr<Entity> found;
    list->walk([&](const std::shared_ptr<Entity>& n) {
        std::optional<Float> d = distance(*n);
        if (d && *d < best) {
            best = *d;
            found = n;
        }
        return false;
    });
    return found;
}

template <class T>
std::shared_ptr<T> Scene::classFirst() const {
    for (const std::shared_ptr<Entity>& e : _update)
        if (auto t = std::dynamic_pointer_cast<T>(e)) return t;
    return nullptr;
}

template <class T>
void Scene::getClass(std::vector<std::shared_ptr<T>>& into) const {
    for (const std::shared_ptr<Entity>& e : _update)
        if (auto t = std::dynamic_pointer_cast<T>(e)) into.push_back(std::move(t));
}

}  // namespace com::quorvel
