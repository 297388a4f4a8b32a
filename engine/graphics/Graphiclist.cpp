/*
 * Keeps an ordered vector of child graphics that share one render path, and forwards update,
 * destroy and both renders to them. The first child added to an empty list fixes blit. Removals
 * rebuild the vector through the scratch _temp and bump _removals; update reads that counter to
 * skip children removed while it walks. Both renders go through walk, which sets the list's own
 * _point and _camera before each child draws.
 */
#include "engine/graphics/Graphiclist.hpp"

#include <algorithm>

#include "platform/core/Error.hpp"

namespace com::quorvel::graphics {

Graphiclist::Graphiclist(const Graphics& graphics) {
    for (const auto& g : graphics) add(g);
}

std::shared_ptr<Graphic> Graphiclist::add(std::shared_ptr<Graphic> graphic) {
    if (!graphic) return nullptr;
    // The first child, including the first one after the list has been emptied, sets the list's
    // render path.
    if (_count == 0)
        blit = graphic->blit;
    else if (graphic->blit != blit)
        throw platform::Error("Can't add graphic objects with different render methods.");
    _graphics.push_back(graphic);
    ++_count;
    // This only switches active on; adding an inactive child never clears it.
    if (!active) active = graphic->active;
    return graphic;
}

std::shared_ptr<Graphic> Graphiclist::remove(std::shared_ptr<Graphic> graphic) {
    // An absent child is returned as given, and _removals stays unchanged.
    if (std::find(_graphics.begin(), _graphics.end(), graphic) == _graphics.end()) return graphic;
    _temp.clear();
    for (auto& g : _graphics) {
        // Each copy of a repeated child is dropped, and each copy lowers the count.
        if (g == graphic)
            --_count;
        else
            _temp.push_back(g);
    }
    std::swap(_graphics, _temp);
    // The scratch array must not keep the removed children alive.
    _temp.clear();
    ++_removals;
    updateCheck();
    return graphic;
}

void Graphiclist::removeAt(Int index) {
    if (_graphics.empty()) return;
    // Index 5 with 3 children gives 2. The child found there goes to remove, which drops every
    // occurrence of it, not just that slot.
    const Int i = index % static_cast<Int>(_graphics.size());
    if (i < 0) return;
    remove(_graphics[static_cast<std::size_t>(i)]);
    updateCheck();
}

void Graphiclist::removeAll() {
    _graphics.clear();
    _temp.clear();
    _count = 0;
    ++_removals;
    active = false;
}

void Graphiclist::updateCheck() {
    active = std::any_of(_graphics.begin(), _graphics.end(), [](const auto& g) { return g->active; });
}

void Graphiclist::update() {
    // Walks a copy: a child's update that removes children exchanges the list's arrays under it.
    Graphics local;
    // A nested call, where a child's update reaches back into this list, walks a local vector so
    // the outer walk's _updating is not refilled under it.
    Graphics& walked = _inUpdate ? local : _updating;
    const bool outer = !_inUpdate;
    walked.assign(_graphics.begin(), _graphics.end());
    _inUpdate = true;
    struct Reset {
        Graphiclist& list;
        Graphics& walked;
        bool outer;
        // Clears the walked copy even when a child's update throws. Only the outermost call clears
        // _inUpdate.
        ~Reset() {
            walked.clear();
            if (outer) list._inUpdate = false;
        }
    } reset{*this, walked, outer};
    const unsigned removals = _removals;
    for (const auto& g : walked) {
        // The search runs only once a removal has happened since this walk began.
        if (removals != _removals && std::find(_graphics.begin(), _graphics.end(), g) == _graphics.end()) continue;
        if (g->active) g->update();
    }
}

void Graphiclist::destroy() {
    // Walks a copy, so a child's destroy that removes children does not disturb the loop, and the
    // copy keeps them alive until it ends.
    for (auto& g : Graphics(_graphics)) g->destroy();
}

template <class Draw>
void Graphiclist::walk(const platform::Point& point, const platform::Point& camera, Draw&& draw) {
    const Float px = point.x + x, py = point.y + y;
    const Float cx = camera.x * scrollX, cy = camera.y * scrollY;
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        // The shared_ptr copy keeps the child alive through its own draw, even if that draw
        // removes it. The size is re-read on each step.
        std::shared_ptr<Graphic> g = _graphics[i];
        if (!g->get_visible()) continue;
        // A non-relative child ignores both the caller's and the list's position, but it still
        // gets the scrolled camera.
        if (g->relative)
            _point.setTo(px, py);
        else
            _point.setTo(0, 0);
        _camera.setTo(cx, cy);
        draw(*g);
    }
}

void Graphiclist::render(const std::shared_ptr<platform::BitmapData>& target, const platform::Point& point,
                         const platform::Point& camera) {
    walk(point, camera, [&](Graphic& g) { g.render(target, _point, _camera); });
}

void Graphiclist::renderAtlas(Int layer, const platform::Point& point, const platform::Point& camera) {
    walk(point, camera, [&](Graphic& g) { g.renderAtlas(layer, _point, _camera); });
}

void Graphiclist::renderList(const std::function<void(Graphic&)>& renderFunc, const platform::Point& point,
                             const platform::Point& camera) {
    if (!renderFunc) throw platform::Error("Graphiclist.renderList needs a function to call");
    walk(point, camera, renderFunc);
}

}  // namespace com::quorvel::graphics
