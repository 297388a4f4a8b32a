#pragma once
// A graphic made of other graphics, drawn one after the other at the list's position, so that an
// entity, which carries one graphic, can show several. All children take the same render path.
// Holds its children by shared_ptr; a graphic may appear more than once.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Graphic.hpp"

namespace com::quorvel::graphics {

class Graphiclist : public Graphic {
    QUORVEL_CLASS("com.quorvel.graphics.Graphiclist")
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    explicit Graphiclist(const Graphics& graphics = {});

    // The live array, not a copy; a removal exchanges it with the list's scratch array.
    virtual const Graphics& get_children() const { return _graphics; }
    virtual Int get_count() const { return _count; }

    // Appends a child and answers it; null is ignored. A child whose render path differs from the
    // list's throws "Can't add graphic objects with different render methods.".
    virtual std::shared_ptr<Graphic> add(std::shared_ptr<Graphic> graphic);
    // Removes every occurrence of the child; nothing when it is absent.
    virtual std::shared_ptr<Graphic> remove(std::shared_ptr<Graphic> graphic);
    // Removes the child at index modulo the count (a negative index removes nothing).
    virtual void removeAt(Int index = 0);
    virtual void removeAll();
    // active = whether any child is active.
    virtual void updateCheck();

    // Updates the active children. A child's update may remove children from this list: a child
    // removed before its turn is not updated.
    void update() override;
    void destroy() override;
    void render(const std::shared_ptr<platform::BitmapData>& target, const platform::Point& point,
                const platform::Point& camera) override;
    void renderAtlas(Int layer, const platform::Point& point, const platform::Point& camera) override;
    // The traversal of both renders with a caller's action per visible child; the action reads the
    // list's _point and _camera. Throws on an empty function.
    virtual void renderList(const std::function<void(Graphic&)>& renderFunc, const platform::Point& point,
                            const platform::Point& camera);

    platform::Point _camera;

private:
    // Adds the list's offset and scroll to point and camera (copies: the callers' are shared
    // scratch objects), then calls draw for each visible child with _point and _camera set.
    template <class Draw>
    void walk(const platform::Point& point, const platform::Point& camera, Draw&& draw);

    Graphics _graphics;
    Graphics _temp;
    // The children being updated: reused so that an update allocates nothing once grown.
    Graphics _updating;
    bool _inUpdate = false;
    // Counts removals, so an update can tell whether its children may have changed under it.
    unsigned _removals = 0;
    Int _count = 0;
};

}  // namespace com::quorvel::graphics
