/*
 * Keeps a scene's entities in several indexes that must agree: the update list, one render list
 * per layer number (with a cached, sorted list of the layers in use), one list per type, a name
 * map, per-class counts and per-class recycle chains. add, remove and recycle only queue requests,
 * and updateLists applies them in a fixed order: removals, then additions, then recycles. update
 * and render walk the indexes. The collision and nearest queries read the type lists. Layer order
 * is rebuilt lazily whenever a layer gains its first entity or loses its last one, and surplus
 * empty layer records are dropped in batches.
 */
#include "engine/Scene.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/Graphic.hpp"
#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"

namespace com::quorvel {

namespace {

// Walks a queue by index, reading its length before every step, so entities that the called hooks
// append are handled in the same pass. Afterwards the walked entries are gone, also when a hook
// throws (the entries after the failing one stay for the next call).
template <class F>
void drain(std::vector<std::shared_ptr<Entity>>& queue, F&& f) {
    // done counts the entries already handed to f. The Erase guard's destructor removes exactly
    // those entries when the function leaves, whether it returns or a hook throws.
    std::size_t done = 0;
    struct Erase {
        std::vector<std::shared_ptr<Entity>>& queue;
        std::size_t& done;
        ~Erase() { queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(done)); }
    } erase{queue, done};
    while (done < queue.size()) {
        std::shared_ptr<Entity> e = queue[done];  // a copy: the hooks may grow the queue
        ++done;
        // Null entries are still counted in done, so they are erased with the walked ones.
        if (e) f(e);
    }
}

}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
    // Members may outlive the scene through other owners, so their back pointer is cleared here.
    for (const std::shared_ptr<Entity>& e : _update) e->_scene = nullptr;
    // Names are copied first because clearRecycled erases map entries, which would break a loop
    // over _recycled itself.
    std::vector<std::string> chains;
    for (const auto& [name, head] : _recycled) chains.push_back(name);
    for (const std::string& name : chains) Scene::clearRecycled(name);
    // The lists unlink their entities one at a time when they go, after this body.
}

// --- frame ----------------------------------------------------------------------------------------

void Scene::updateLists(bool shouldAdd) {
    // Removals run before additions. Example: add(e) then remove(e) on a non-member in one frame
    // finds e in _add and cancels it, so e never joins.
    drain(_remove, [this](const std::shared_ptr<Entity>& e) {
        if (!e->_scene) {
            // A removal of an entity that has not joined yet cancels one queued addition of it.
            if (auto it = std::find(_add.begin(), _add.end(), e); it != _add.end()) _add.erase(it);
            return;
        }
        // A removal queued here for an entity of another scene is ignored.
        if (e->_scene != this) return;
        // removed() runs while _scene still points here and all indexes still hold the entity, so
        // the hook can query the scene.
        e->removed();
        e->_scene = nullptr;
        removeUpdate(*e);
        removeRender(*e);
        if (!e->_type.empty()) removeType(*e);
        if (!e->_name.empty()) unregisterName(*e);
        // Tweens are cleared only when the entity asks for it through autoClear.
        if (e->autoClear && e->get_hasTween()) e->clearTweens();
    });

    // With shouldAdd false, additions stay queued for a later call, while removals and recycles
    // still run.
    if (shouldAdd) {
        drain(_add, [this](const std::shared_ptr<Entity>& e) {
            if (e->_scene) return;  // already a member here or elsewhere: an entity joins once
            // Added directly while it waits in a recycle chain: create() must not hand it out again.
            if (e->_recycledIn) e->_recycledIn->unchainRecycled(*e);
            // The entity is fully indexed before added() runs, so the hook sees it as a member of
            // every list.
            e->_scene = this;
            addUpdate(*e);
            addRender(*e);
            if (!e->_type.empty()) addType(*e);
            if (!e->_name.empty()) registerName(*e);
            e->added();
        });
    }

    // A recycle asked for while the entity is still a member whose removal is queued (from an added()
    // hook, say) waits for that removal instead of being dropped.
    std::vector<std::shared_ptr<Entity>> waiting;
    // recycle() also queued a removal, and removals ran above, so by now the entity normally has
    // no scene. A non-null _recycledIn keeps it from being chained twice.
    drain(_recycle, [this, &waiting](const std::shared_ptr<Entity>& e) {
        if (!e->_scene && !e->_recycledIn) {
            // Each class name has a singly linked chain, and the new entity becomes its head.
            std::shared_ptr<Entity>& head = _recycled[e->className()];
            e->_recycleNext = std::move(head);
            e->_recycledIn = this;
            head = e;
        } else if (e->_scene == this && std::find(_remove.begin(), _remove.end(), e) != _remove.end()) {
            waiting.push_back(e);
        }
    });
    // Waiting entries are appended only after the drain. Pushing them during it would make the
    // drain walk them again without end.
    _recycle.insert(_recycle.end(), waiting.begin(), waiting.end());
}

void Scene::update() {
    // The callback returns false so the walk visits every member. Inactive entities skip their
    // tweens and update(), but an active graphic is still updated.
    _update.walk([](const std::shared_ptr<Entity>& e) {
        if (e->active) {
            if (e->get_hasTween()) e->updateTweens();
            e->update();
        }
        // A local copy keeps the graphic alive even if its own update replaces e->_graphic.
        std::shared_ptr<Graphic> graphic = e->_graphic;
        if (graphic && graphic->active) graphic->update();
        return false;
    });
}

void Scene::render() {
    // Stays fixed for the whole frame, so the start and end of the batch always match.
    const bool hardware = QVL::get_renderMode() == RenderMode::HARDWARE;
    // The scene is the target of the frame's tile batches, drawn into its sprite's vector surface.
    if (hardware) graphics::atlas::AtlasData::startScene(*this);
    // The size is re-read through get_layerList on each pass, which rebuilds the list first if it
    // is dirty.
    for (std::size_t i = 0; i < get_layerList().size(); ++i) {
        const Int layer = _layerList[i];
        // Only layers explicitly hidden with showLayer(layer, false) are skipped. Layers with no
        // entry are drawn.
        if (auto shown = _layerDisplay.find(layer); shown != _layerDisplay.end() && !shown->second) continue;
        std::shared_ptr<Layer> record = _layerListRecords[i];  // held: a drawn entity may empty it
        // Inside a layer, entities are drawn from the head of its list to the tail.
        record->list.walk([](const std::shared_ptr<Entity>& e) {
            if (e->visible) e->render();
            return false;
        });
    }
    // The last sheet's tiles are still queued.
    if (hardware) graphics::atlas::AtlasData::set_active(nullptr);
}

// --- layers -----------------------------------------------------------------------------------------

void Scene::showLayer(Int layer, bool show) { _layerDisplay[layer] = show; }

bool Scene::layerVisible(Int layer) const {
    auto it = _layerDisplay.find(layer);
    // A layer never passed to showLayer counts as visible.
    return it == _layerDisplay.end() || it->second;
}

Int Scene::layerSort(Int a, Int b) const {
    // Compared, not subtracted: b − a overflows for layers far apart.
    return b > a ? 1 : (b < a ? -1 : 0);
}

const std::vector<Int>& Scene::get_layerList() const {
    if (!_layerListDirty) return _layerList;
    // before(a, b) holds when a's number is larger, so the order runs from the highest layer
    // number to the lowest, for example 10, 5, 0, -5.
    auto before = [this](const LayerEntry& a, const LayerEntry& b) { return layerSort(a.first, b.first) < 0; };
    // _layerOrder stays sorted. New records are sorted on their own and merged in. Example: order
    // [10, 0] with new [-5, 5] becomes [10, 0, 5, -5] after the append and [10, 5, 0, -5] after
    // the merge.
    if (!_newLayers.empty()) {
        // A number is new only while it has no record, so it is not in the order yet.
        std::sort(_newLayers.begin(), _newLayers.end(), before);
        const auto middle = static_cast<std::ptrdiff_t>(_layerOrder.size());
        _layerOrder.insert(_layerOrder.end(), std::make_move_iterator(_newLayers.begin()),
                           std::make_move_iterator(_newLayers.end()));
        std::inplace_merge(_layerOrder.begin(), _layerOrder.begin() + middle, _layerOrder.end(), before);
        _newLayers.clear();
    }
    // Compaction may drop empty records before the list is rebuilt from _layerOrder.
    compactLayers();
    _layerList.clear();
    _layerListRecords.clear();
    for (const auto& [layer, record] : _layerOrder) {
        // Empty records stay in _layers and _layerOrder so a later addition can reuse them. They
        // are only left out of the list.
        if (record->list.empty()) continue;
        _layerList.push_back(layer);
        _layerListRecords.push_back(record);
    }
    _layerListDirty = false;
    return _layerList;
}

void Scene::compactLayers() const {
    // _layers.size() includes empty records, so used is the number of records holding entities.
    const std::size_t used = _layers.size() - _emptyLayers;
    // Compacts only when empty records outnumber used ones by more than 64. Example: with 100
    // used, 164 empty records stay and the 165th triggers a compaction. With none used, 65 trigger
    // it.
    if (_emptyLayers <= used + 64) return;
    std::erase_if(_layers, [](const auto& entry) { return entry.second->list.empty(); });
    std::erase_if(_layerOrder, [](const LayerEntry& entry) { return entry.second->list.empty(); });
    std::erase_if(_newLayers, [](const LayerEntry& entry) { return entry.second->list.empty(); });
    _emptyLayers = 0;
    // Forces a rebuild, since _layerListRecords may still hold records just erased from the
    // indexes.
    _layerListDirty = true;
}

Int Scene::get_mouseX() const {
    const Float mouse = QVL::screen ? QVL::screen->get_mouseX() : 0;
    // Screen mouse plus the camera offset, truncated by toInt. Without a screen it is the camera
    // position.
    return platform::toInt(mouse + camera->x);
}

Int Scene::get_mouseY() const {
    const Float mouse = QVL::screen ? QVL::screen->get_mouseY() : 0;
    return platform::toInt(mouse + camera->y);
}

// --- queued requests --------------------------------------------------------------------------------

std::shared_ptr<Entity> Scene::add(std::shared_ptr<Entity> e) {
    if (!e) throw platform::Error("Cannot add a null entity to a scene");
    // Only queued: the entity joins at the next updateLists(true), and a null entity throws right
    // away.
    _add.push_back(e);
    return e;
}

std::shared_ptr<Entity> Scene::remove(std::shared_ptr<Entity> e) {
    if (!e) throw platform::Error("Cannot remove a null entity from a scene");
    _remove.push_back(e);
    return e;
}

void Scene::removeAll() {
    // Only current members are queued. Entities still waiting in _add are handled after these
    // removals, so they still join.
    for (const std::shared_ptr<Entity>& e : _update) _remove.push_back(e);
}

std::shared_ptr<Entity> Scene::addGraphic(std::shared_ptr<Graphic> graphic, Int layer, Float x, Float y) {
    auto e = std::make_shared<Entity>(x, y, std::move(graphic));
    e->set_layer(layer);
    // Inactive: update() skips its hooks and tweens, but an active graphic still updates.
    e->active = false;
    return add(e);
}

std::shared_ptr<Entity> Scene::addMask(std::shared_ptr<Mask> mask, const std::string& type, Int x, Int y) {
    auto e = std::make_shared<Entity>(x, y, nullptr, std::move(mask));
    // An empty type leaves the entity untyped, so it stays out of every type list and no query
    // finds it.
    if (!type.empty()) e->set_type(type);
    e->active = false;
    // Invisible as well as inactive, so it serves only as a collision shape.
    e->visible = false;
    return add(e);
}

std::shared_ptr<Entity> Scene::recycle(std::shared_ptr<Entity> e) {
    if (!e) throw platform::Error("Cannot recycle a null entity");
    _recycle.push_back(e);
    // Queuing both means updateLists removes the entity first and then chains it. Answers e.
    return remove(e);
}

// Lookup with a string_view works without building a std::string.
std::shared_ptr<Entity> Scene::popRecycled(std::string_view className) {
    auto it = _recycled.find(className);
    if (it == _recycled.end()) return nullptr;
    std::shared_ptr<Entity> e = it->second;
    // A chain whose last entity is taken is erased, so _recycled holds only non-empty chains.
    if (e->_recycleNext)
        it->second = std::move(e->_recycleNext);
    else
        _recycled.erase(it);
    // Clearing both links detaches the entity, so a later recycle can chain it again.
    e->_recycleNext = nullptr;
    e->_recycledIn = nullptr;
    return e;
}

void Scene::unchainRecycled(Entity& e) {
    auto it = _recycled.find(std::string_view(e.className()));
    if (it == _recycled.end()) return;
    // At the head, popRecycled does the unlinking and keeps the map in step.
    if (it->second.get() == &e) {
        popRecycled(e.className());
        return;
    }
    // Walks the chain from its head, so the time grows with its length. An entity not found leaves
    // the chain unchanged.
    for (Entity* at = it->second.get(); at; at = at->_recycleNext.get()) {
        if (at->_recycleNext.get() == &e) {
            // held keeps e alive while its successor is moved into the predecessor. e's chain
            // reference is released when held goes out of scope.
            std::shared_ptr<Entity> held = std::move(at->_recycleNext);
            at->_recycleNext = std::move(e._recycleNext);
            e._recycledIn = nullptr;
            return;
        }
    }
}

void Scene::clearRecycled(std::string_view className) {
    auto it = _recycled.find(className);
    if (it == _recycled.end()) return;
    std::shared_ptr<Entity> at = std::move(it->second);
    _recycled.erase(it);
    // One link at a time: a long chain let go at once would recurse per entity.
    while (at) {
        // Cleared so that a later add of this entity does not try to unchain it from this scene.
        at->_recycledIn = nullptr;
        std::shared_ptr<Entity> next = std::move(at->_recycleNext);
        at = std::move(next);
    }
}

void Scene::clearRecycledAll() {
    std::vector<std::string> names;
    names.reserve(_recycled.size());
    // Names are copied first because clearRecycled erases from the map being walked.
    for (const auto& [name, head] : _recycled) names.push_back(name);
    for (const std::string& name : names) clearRecycled(name);
    _recycled.clear();
}

// --- ordering ----------------------------------------------------------------------------------------

bool Scene::bringToFront(Entity& e) {
    if (e._scene != this) return false;
    std::shared_ptr<Layer> record = layerOf(e._layer);
    if (!record) return false;
    // The owning pointer is taken before the removal, so dropping the list's reference cannot free
    // the entity.
    std::shared_ptr<Entity> held = e.self();
    record->list.remove(e);
    // The head of the layer list, which render walks first.
    record->list.unshift(held);
    return true;
}

bool Scene::sendToBack(Entity& e) {
    if (e._scene != this) return false;
    std::shared_ptr<Layer> record = layerOf(e._layer);
    if (!record) return false;
    std::shared_ptr<Entity> held = e.self();
    record->list.remove(e);
    // The tail of the layer list, which render walks last.
    record->list.push(held);
    return true;
}

bool Scene::bringForward(Entity& e) {
    if (e._scene != this) return false;
    std::shared_ptr<Layer> record = layerOf(e._layer);
    // False when e is not in this scene or its layer has no record. Otherwise the list's move
    // decides the answer.
    return record && record->list.moveTowardHead(e);
}

bool Scene::sendBackward(Entity& e) {
    if (e._scene != this) return false;
    std::shared_ptr<Layer> record = layerOf(e._layer);
    return record && record->list.moveTowardTail(e);
}

bool Scene::isAtFront(const Entity& e) const {
    // No membership check: this only compares e with the head of this scene's record for e's layer
    // number.
    std::shared_ptr<Layer> record = layerOf(e._layer);
    return record && record->list.first().get() == &e;
}

bool Scene::isAtBack(const Entity& e) const {
    std::shared_ptr<Layer> record = layerOf(e._layer);
    return record && record->list.last().get() == &e;
}

// --- collision queries ----------------------------------------------------------------------------------

std::shared_ptr<Entity> Scene::collideRect(const std::string& type, Float rX, Float rY, Float rWidth, Float rHeight) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return nullptr;
    // Answers the first match in list order. Type lists gain entities at the head, so the most
    // recently added match is found first.
    return list->walk([&](const std::shared_ptr<Entity>& e) {
        return e->collidable && e->collideRect(e->get_x(), e->get_y(), rX, rY, rWidth, rHeight);
    });
}

std::shared_ptr<Entity> Scene::collidePoint(const std::string& type, Float pX, Float pY) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return nullptr;
    std::shared_ptr<Entity> best;
    list->walk([&](const std::shared_ptr<Entity>& e) {
        // Keeps the match with the lowest layer number. On a tie the strict < keeps the one found
        // first.
        if (e->collidable && e->collidePoint(e->get_x(), e->get_y(), pX, pY) && (!best || e->_layer < best->_layer))
            best = e;
        return false;
    });
    return best;
}

std::shared_ptr<Entity> Scene::collideLine(const std::string& type, Int fromX, Int fromY, Int toX, Int toY,
                                           Int precision, platform::Point* p) {
    // A precision below 1 is raised to 1.
    if (precision < 1) precision = 1;
    const Float dx = static_cast<Float>(toX) - fromX, dy = static_cast<Float>(toY) - fromY;

    // Shorter than one step.
    if (std::sqrt(dx * dx + dy * dy) < precision) {
        if (!p) return collidePoint(type, fromX, fromY);
        // A zero-length line with p: p gets the point, which is tested.
        if (fromX == toX && fromY == toY) {
            p->setTo(toX, toY);
            return collidePoint(type, toX, toY);
        }
        // The ends are integers, so two different points are at least 1 apart. The precision-1
        // retry therefore never comes back to this branch.
        return collideLine(type, fromX, fromY, toX, toY, 1, p);
    }

    // Walk along the longer axis, one sample per `precision` pixels of it; the end is not sampled.
    const Float xDist = std::abs(dx), yDist = std::abs(dy);
    Float xStep = toX > fromX ? precision : -precision;
    Float yStep = toY > fromY ? precision : -precision;
    Float x = fromX, y = fromY;
    std::shared_ptr<Entity> hit;
    // Example: (0,0) to (10,4) with precision 2. xDist 10 > yDist 4 gives yStep 0.8, and samples
    // fall at x 0, 2, 4, 6, 8.
    if (xDist > yDist) {
        yStep *= yDist / xDist;
        while (xStep > 0 ? x < toX : x > toX) {
            if ((hit = collidePoint(type, x, y))) break;
            x += xStep;
            y += yStep;
        }
    } else {
        xStep *= xDist / yDist;
        while (yStep > 0 ? y < toY : y > toY) {
            if ((hit = collidePoint(type, x, y))) break;
            x += xStep;
            y += yStep;
        }
    }

    // After a break, x and y are the hitting sample, so x − xStep and y − yStep are the sample
    // before it.
    if (hit) {
        if (!p) return hit;
        if (precision == 1) {
            p->setTo(x - xStep, y - yStep);
            return hit;
        }
        // Find the contact pixel by pixel from the last free sample.
        return collideLine(type, platform::toInt(x - xStep), platform::toInt(y - yStep), toX, toY, 1, p);
    }
    // With precision 1 the end point is never tested.
    if (precision > 1) {
        // Coarse samples can step over the end's neighbourhood: test the end itself.
        if (!p) return collidePoint(type, toX, toY);
        if (collidePoint(type, toX, toY))
            return collideLine(type, platform::toInt(x - xStep), platform::toInt(y - yStep), toX, toY, 1, p);
    }
    // No hit: p is set to the end point.
    if (p) p->setTo(toX, toY);
    return nullptr;
}

void Scene::collideRectInto(const std::string& type, Float rX, Float rY, Float rWidth, Float rHeight, Entities& into) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return;
    list->walk([&](const std::shared_ptr<Entity>& e) {
        // Matches are appended, and into is not cleared first.
        if (e->collidable && e->collideRect(e->get_x(), e->get_y(), rX, rY, rWidth, rHeight)) into.push_back(e);
        return false;
    });
}

void Scene::collidePointInto(const std::string& type, Float pX, Float pY, Entities& into) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return;
    list->walk([&](const std::shared_ptr<Entity>& e) {
        if (e->collidable && e->collidePoint(e->get_x(), e->get_y(), pX, pY)) into.push_back(e);
        return false;
    });
}

void Scene::collideCircleInto(const std::string& type, Float circleX, Float circleY, Float radius, Entities& into) {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return;
    const Float r2 = radius * radius;
    // Only the entity positions are compared, not masks, and collidable is ignored. An entity
    // exactly radius away is left out.
    list->walk([&](const std::shared_ptr<Entity>& e) {
        const Float ex = e->get_x() - circleX, ey = e->get_y() - circleY;
        if (ex * ex + ey * ey < r2) into.push_back(e);
        return false;
    });
}

// --- nearest ---------------------------------------------------------------------------------------------

std::shared_ptr<Entity> Scene::nearestToRect(const std::string& type, Float x, Float y, Float width, Float height) {
    return nearest(type, [&](const Entity& n) -> std::optional<Float> {
        // The candidate's hitbox top-left is its position minus its origin. The result is a
        // squared distance used as the score.
        return squareRects(x, y, width, height, n.get_x() - n.originX, n.get_y() - n.originY, n.width, n.height);
    });
}

std::shared_ptr<Entity> Scene::nearestToEntity(const std::string& type, const Entity& e, bool useHitboxes) {
    if (useHitboxes) return nearestToRect(type, e.get_x() - e.originX, e.get_y() - e.originY, e.width, e.height);
    // Without hitboxes, e's hitbox top-left is measured against the other entity's raw position.
    const Float x = e.get_x() - e.originX, y = e.get_y() - e.originY;
    return nearest(type, [&](const Entity& n) -> std::optional<Float> {
        return (x - n.get_x()) * (x - n.get_x()) + (y - n.get_y()) * (y - n.get_y());
    });
}

std::shared_ptr<Entity> Scene::nearestToPoint(const std::string& type, Float x, Float y, bool useHitboxes) {
    if (useHitboxes)
        return nearest(type, [&](const Entity& n) -> std::optional<Float> {
            return squarePointRect(x, y, n.get_x() - n.originX, n.get_y() - n.originY, n.width, n.height);
        });
    return nearest(type, [&](const Entity& n) -> std::optional<Float> {
        return (x - n.get_x()) * (x - n.get_x()) + (y - n.get_y()) * (y - n.get_y());
    });
}

// Squared gap between two rects, or 0 when they overlap. Example: (0,0,10,10) against (13,14,5,5):
// gapX = 13 − 10 = 3, gapY = 14 − 10 = 4, giving 25.
Float Scene::squareRects(Float x1, Float y1, Float w1, Float h1, Float x2, Float y2, Float w2, Float h2) {
    // Edges that only touch do not count as overlap, but their gap is then 0.
    const bool overlapX = !(x2 + w2 <= x1 || x1 + w1 <= x2);
    const bool overlapY = !(y2 + h2 <= y1 || y1 + h1 <= y2);
    if (overlapX && overlapY) return 0;
    const Float gapX = x1 <= x2 ? x2 - (x1 + w1) : x1 - (x2 + w2);
    const Float gapY = y1 <= y2 ? y2 - (y1 + h1) : y1 - (y2 + h2);
    if (overlapX) return gapY * gapY;
    if (overlapY) return gapX * gapX;
    return gapX * gapX + gapY * gapY;
}

// The rect edges count as inside. Example: point (15,5) against rect (0,0,10,10): inY holds and
// gapX = 5, giving 25.
Float Scene::squarePointRect(Float px, Float py, Float rx, Float ry, Float rw, Float rh) {
    const bool inX = rx <= px && px <= rx + rw;
    const bool inY = ry <= py && py <= ry + rh;
    if (inX && inY) return 0;
    const Float gapX = px <= rx ? rx - px : px - (rx + rw);
    const Float gapY = py <= ry ? ry - py : py - (ry + rh);
    if (inX) return gapY * gapY;
    if (inY) return gapX * gapX;
    return gapX * gapX + gapY * gapY;
}

// --- counts and lookups ------------------------------------------------------------------------------------

Int Scene::typeCount(const std::string& type) const {
    std::shared_ptr<EntityList> list = typeList(type);
    return list ? list->length() : 0;
}

Int Scene::classCount(std::string_view className) const {
    auto it = _classCount.find(className);
    return it == _classCount.end() ? 0 : it->second;
}

Int Scene::layerCount(Int layer) const {
    std::shared_ptr<Layer> record = layerOf(layer);
    return record ? record->list.length() : 0;
}

std::shared_ptr<const EntityList> Scene::entitiesForType(const std::string& type) const { return typeList(type); }

std::shared_ptr<Entity> Scene::layerFirst(Int layer) const {
    std::shared_ptr<Layer> record = layerOf(layer);
    return record ? record->list.first() : nullptr;
}

std::shared_ptr<Entity> Scene::layerLast(Int layer) const {
    std::shared_ptr<Layer> record = layerOf(layer);
    return record ? record->list.last() : nullptr;
}

std::shared_ptr<Entity> Scene::get_farthest() const {
    const std::vector<Int>& layers = get_layerList();
    // The tail entity of the last layer in the sorted list, which is the lowest layer number in
    // use.
    return layers.empty() ? nullptr : layerLast(layers.back());
}

std::shared_ptr<Entity> Scene::get_nearest() const {
    const std::vector<Int>& layers = get_layerList();
    // The head entity of the first layer in the sorted list, which is the highest layer number in
    // use.
    return layers.empty() ? nullptr : layerFirst(layers.front());
}

Int Scene::get_layerFarthest() const {
    const std::vector<Int>& layers = get_layerList();
    // Answers 0 when no layer is in use, which matches a real layer 0.
    return layers.empty() ? 0 : layers.back();
}

Int Scene::get_layerNearest() const {
    const std::vector<Int>& layers = get_layerList();
    return layers.empty() ? 0 : layers.front();
}

void Scene::getType(const std::string& type, Entities& into) const {
    std::shared_ptr<EntityList> list = typeList(type);
    if (!list) return;
    // Appends to into without clearing it.
    for (const std::shared_ptr<Entity>& e : *list) into.push_back(e);
}

void Scene::getLayer(Int layer, Entities& into) const {
    std::shared_ptr<Layer> record = layerOf(layer);
    if (!record) return;
    for (const std::shared_ptr<Entity>& e : record->list) into.push_back(e);
}

void Scene::getAll(Entities& into) const {
    for (const std::shared_ptr<Entity>& e : _update) into.push_back(e);
}

std::shared_ptr<Entity> Scene::getInstance(const std::string& name) const {
    auto it = _entityNames.find(name);
    return it == _entityNames.end() ? nullptr : it->second;
}

// --- bookkeeping ---------------------------------------------------------------------------------------------

void Scene::addUpdate(Entity& e) {
    _update.push(e.self());
    const std::string_view name = e.className();
    // Counts are kept per class name and start at 1 on the first addition.
    if (auto it = _classCount.find(name); it != _classCount.end())
        ++it->second;
    else
        _classCount.emplace(name, 1);
}

void Scene::removeUpdate(Entity& e) {
    _update.remove(e);
    const std::string_view name = e.className();
    // A class never counted goes to -1, so a later addition brings it back to 0.
    if (auto it = _classCount.find(name); it != _classCount.end())
        --it->second;
    else
        _classCount.emplace(name, -1);
}

void Scene::addRender(Entity& e) {
    // operator[] creates an empty slot, which is filled with a new record just below.
    std::shared_ptr<Layer>& record = _layers[e._layer];
    if (!record) {
        record = std::make_shared<Layer>();
        // The new record joins the sorted order at the next get_layerList.
        _newLayers.emplace_back(e._layer, record);
        _layerListDirty = true;
    } else if (record->list.empty()) {
        // An empty record that gets an entity again is no longer counted as empty.
        --_emptyLayers;
        _layerListDirty = true;
    }
    record->list.push(e.self());
}

void Scene::removeRender(Entity& e) {
    auto it = _layers.find(e._layer);
    if (it == _layers.end()) return;
    Layer& record = *it->second;
    // Stops when the entity was not in the list or the layer still holds others.
    if (!record.list.remove(e) || !record.list.empty()) return;
    ++_emptyLayers;
    _layerListDirty = true;
    // A scene that keeps moving entities to new layers without being drawn must not pile up records.
    compactLayers();
}

void Scene::addType(Entity& e) {
    std::shared_ptr<EntityList>& list = _types[e._type];
    if (!list) list = std::make_shared<EntityList>(EntityList::Kind::Type);
    // New entities go to the head of the type list, so queries see the newest first.
    list->unshift(e.self());
}

void Scene::removeType(Entity& e) {
    auto it = _types.find(e._type);
    if (it == _types.end()) return;
    std::shared_ptr<EntityList> list = it->second;
    list->remove(e);
    // An empty type list is erased, so typeList answers null for it.
    if (list->empty()) _types.erase(it);
}

// A second entity with the same name replaces the first, and unregistering either one erases the
// name.
void Scene::registerName(Entity& e) { _entityNames[e._name] = e.self(); }

void Scene::unregisterName(Entity& e) { _entityNames.erase(e._name); }

std::shared_ptr<EntityList> Scene::typeList(const std::string& type) const {
    auto it = _types.find(type);
    return it == _types.end() ? nullptr : it->second;
}

std::shared_ptr<Scene::Layer> Scene::layerOf(Int layer) const {
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : it->second;
}

// --- access by name ---------------------------------------------------------------------------------------------

const PropertyTable<Scene>& Scene::properties() {
    // Built once, on the first call, and shared by every scene.
    static const PropertyTable<Scene> table = [] {
        PropertyTable<Scene> t;
        auto count = [&t](const char* name, Int (Scene::*get)() const) {
            // Read-only through property access: no setter and no plain accessors, so setField
            // fails and a Plain read answers none.
            t.property(name, [get](Scene& s) { return static_cast<Float>((s.*get)()); }, {});
        };
        auto flag = [&t](const char* name, bool Tweener::*member) {
            // Applied to a Scene through a Tweener member pointer. Both accesses read and write
            // the flag, and any nonzero value sets it.
            PropertyTable<Scene>::Getter get = [member](Scene& s) { return s.*member ? 1.0 : 0.0; };
            PropertyTable<Scene>::Setter set = [member](Scene& s, Float v) { s.*member = v != 0; };
            t.property(name, get, set, get, set);
        };
        count("mouseX", &Scene::get_mouseX);
        count("mouseY", &Scene::get_mouseY);
        count("count", &Scene::get_count);
        count("layers", &Scene::get_layers);
        count("layerFarthest", &Scene::get_layerFarthest);
        count("layerNearest", &Scene::get_layerNearest);
        count("uniqueTypes", &Scene::get_uniqueTypes);
        flag("active", &Tweener::active);
        flag("autoClear", &Tweener::autoClear);
        // A stored field, reachable through both accesses.
        t.field("visible", &Scene::visible);
        return t;
    }();
    return table;
}

std::optional<Float> Scene::getField(std::string_view name, Access access) {
    // Dispatches by name to the shared table.
    return properties().get(*this, name, access);
}

bool Scene::setField(std::string_view name, Float value, Access access) {
    return properties().set(*this, name, value, access);
}

}  // namespace com::quorvel
