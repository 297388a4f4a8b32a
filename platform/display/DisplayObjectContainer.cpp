/*
 * Keeps a container's ordered child list and its children's parent links. Insertion rejects
 * cycles, takes a child away from its old parent, and only reorders a child that is already here;
 * removal clears the parent link after notifying. broadcast sends addedToStage or removedFromStage
 * depth-first through a subtree, each node before its children. Local bounds are the union of the
 * children's bounds under their own matrices.
 */
#include "platform/display/DisplayObjectContainer.hpp"

#include <algorithm>

#include "platform/core/Error.hpp"
#include "platform/display/Stage.hpp"

namespace platform {

void DisplayObjectContainer::broadcast(DisplayObject& root, const char* type) {
    // Hold a strong reference: a listener may remove the object from the list while we walk.
    auto keep = root.shared_from_this();
    Event event(type);
    root.dispatchEvent(event);
    if (root.isContainer()) {
        // A copy: listeners may add or remove children while they are told.
        auto children = static_cast<DisplayObjectContainer&>(root)._children;
        for (auto& child : children) broadcast(*child, type);
    }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(std::shared_ptr<DisplayObject> child) {
    return addChildAt(std::move(child), get_numChildren());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> child, int index) {
    if (!child) return child;
    // A child that is an ancestor of this container would make the tree loop; contains(this) on
    // the child finds that by walking up from this.
    if (child.get() == this ||
        (child->isContainer() && static_cast<const DisplayObjectContainer&>(*child).contains(this)))
        throw Error("An object cannot be added as a child of itself or one of its descendants");
    if (auto* old = child->get_parent()) {
        // Already a child here: only its position changes, with no stage events and no parent
        // change. The index is clamped after erasing, so index numChildren moves it to the top.
        if (old == this) {
            auto pos = std::find(_children.begin(), _children.end(), child);
            _children.erase(pos);
            index = std::clamp(index, 0, get_numChildren());
            _children.insert(_children.begin() + index, child);
            return child;
        }
        // Removing from the old parent first sends removedFromStage if it was on the stage;
        // addedToStage follows below.
        old->removeChild(child.get());
    }
    // Out-of-range indexes are clamped, so -3 inserts first and 99 appends.
    index = std::clamp(index, 0, get_numChildren());
    _children.insert(_children.begin() + index, child);
    child->setParent(this);
    // The parent is set before the broadcast so that listeners can reach the stage.
    if (get_stage()) broadcast(*child, Event::ADDED_TO_STAGE);
    return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const DisplayObject* child) {
    int index = getChildIndex(child);
    if (index < 0) return nullptr;
    return removeChildAt(index);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= get_numChildren()) return nullptr;
    auto child = _children[static_cast<size_t>(index)];
    bool wasOnStage = child->get_stage() != nullptr;
    _children.erase(_children.begin() + index);
    if (wasOnStage) {
        // Listeners still see the stage while they are told they leave it; then the link goes.
        child->setParent(this);
        broadcast(*child, Event::REMOVED_FROM_STAGE);
    }
    child->setParent(nullptr);
    return child;
}

// Removes from the end so no index shifts, and each child gets its own removal events.
void DisplayObjectContainer::removeChildren() {
    while (!_children.empty()) removeChildAt(get_numChildren() - 1);
}

bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    // Walks up the parent links from child; the tree has no loops, so the walk ends at a root.
    for (const DisplayObject* node = child; node; node = node->get_parent())
        if (node == this) return true;
    return false;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= get_numChildren()) return nullptr;
    return _children[static_cast<size_t>(index)];
}

Rectangle DisplayObjectContainer::localBounds() const {
    bool any = false;
    Float l = 0, t = 0, r = 0, b = 0;
    for (const auto& child : _children) {
        // Each child's bounds come from its own localBounds, mapped by its matrix into this
        // container's space; empty children are skipped, so a container whose children are all
        // empty yields an empty rectangle.
        Rectangle cb = child->localBounds();
        if (cb.isEmpty()) continue;
        const Matrix& m = child->get_matrix();
        Point pts[4] = {m.transformPoint({cb.x, cb.y}), m.transformPoint({cb.right(), cb.y}),
                        m.transformPoint({cb.x, cb.bottom()}), m.transformPoint({cb.right(), cb.bottom()})};
        for (const auto& p : pts) {
            if (!any) {
                l = r = p.x;
                t = b = p.y;
                any = true;
            }
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            t = std::min(t, p.y);
            b = std::max(b, p.y);
        }
    }
    return any ? Rectangle(l, t, r - l, b - t) : Rectangle();
}

}  // namespace platform
