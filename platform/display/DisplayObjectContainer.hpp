#pragma once
// A display object with ordered children; the last child draws on top. Adding a child that is on
// another container moves it. "addedToStage" goes to the child and its descendants when the child
// joins the stage's tree, "removedFromStage" when it leaves it. A container can never hold one of
// its ancestors, so every walk up or down the tree ends.
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.hpp"

namespace platform {

class DisplayObjectContainer : public DisplayObject {
public:
    DisplayObjectContainer() : DisplayObject(DisplayKind::CONTAINER) {}

    // Throws Error when child is this container or one of its ancestors (the tree would loop).
    std::shared_ptr<DisplayObject> addChild(std::shared_ptr<DisplayObject> child);
    std::shared_ptr<DisplayObject> addChildAt(std::shared_ptr<DisplayObject> child, int index);
    // Removes a direct child; returns it, or null when it is not a child of this container.
    std::shared_ptr<DisplayObject> removeChild(const DisplayObject* child);
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    void removeChildren();
    // True when child is this container itself or one of its descendants.
    bool contains(const DisplayObject* child) const;
    int getChildIndex(const DisplayObject* child) const;
    std::shared_ptr<DisplayObject> getChildAt(int index) const;
    int get_numChildren() const { return static_cast<int>(_children.size()); }
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return _children; }

    Rectangle localBounds() const override;

protected:
    explicit DisplayObjectContainer(DisplayKind kind) : DisplayObject(kind) {}

private:
    static void broadcast(DisplayObject& root, const char* type);
    std::vector<std::shared_ptr<DisplayObject>> _children;
};

}  // namespace platform
