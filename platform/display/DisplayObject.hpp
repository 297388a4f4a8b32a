#pragma once
// Base of everything on the display list. Shared: containers own their children through
// std::shared_ptr, and a child keeps a raw pointer to its parent, which clears it on removal.
// Position, scale and rotation are views of one transform matrix.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/ColorTransform.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/system/EventDispatcher.hpp"

namespace platform {

class DisplayObjectContainer;
class Stage;
class BitmapFilter;

// What a display object is, for the code that walks the list every frame: a tag read in place of
// a run-time type test. Subclasses of these classes keep their base's kind.
enum class DisplayKind : std::uint8_t { OBJECT, CONTAINER, SPRITE, BITMAP, STAGE };

// The upright box that r covers once mapped by m (empty for an empty r).
Rectangle transformedBounds(const Rectangle& r, const Matrix& m);

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject() = default;
    ~DisplayObject() override = default;

    DisplayKind kind() const { return _kind; }
    // Containers, sprites and the stage hold children.
    bool isContainer() const { return _kind != DisplayKind::OBJECT && _kind != DisplayKind::BITMAP; }

    std::string name;
    bool visible = true;
    Float alpha = 1;
    // Clips this object and its children to the box the mask covers (its bounds, made upright in
    // the frame's space); the mask itself is not drawn. The mask is meant to be a child of this
    // object, as a clipping window that moves with it; elsewhere its place on the stage counts.
    std::shared_ptr<DisplayObject> mask;

    Float get_x() const { return _matrix.tx; }
    Float set_x(Float value) { return _matrix.tx = value; }
    Float get_y() const { return _matrix.ty; }
    Float set_y(Float value) { return _matrix.ty = value; }
    Float get_scaleX() const;
    Float set_scaleX(Float value);
    Float get_scaleY() const;
    Float set_scaleY(Float value);
    // Degrees, clockwise on screen (the y axis points down).
    Float get_rotation() const;
    Float set_rotation(Float degrees);

    const Matrix& get_matrix() const { return _matrix; }
    void set_matrix(const Matrix& m) { _matrix = m; }
    const ColorTransform& get_colorTransform() const { return _colorTransform; }
    void set_colorTransform(const ColorTransform& ct) { _colorTransform = ct; }

    DisplayObjectContainer* get_parent() const { return _parent; }
    // The stage this object is on, or null. Virtual so that a root document can see the stage early.
    virtual Stage* get_stage() const;
    // The matrix from this object's space to the stage's.
    Matrix concatenatedMatrix() const;
    // The stage's mouse position in this object's own space.
    Float get_mouseX() const;
    Float get_mouseY() const;

    // Width and height of the content in the parent's space (content bounds under the matrix).
    Float get_width() const;
    Float get_height() const;
    // Content bounds in this object's own space (no transform).
    virtual Rectangle localBounds() const { return {}; }

protected:
    explicit DisplayObject(DisplayKind kind) : _kind(kind) {}
    friend class DisplayObjectContainer;
    virtual void setParent(DisplayObjectContainer* parent) { _parent = parent; }

private:
    DisplayKind _kind = DisplayKind::OBJECT;
    DisplayObjectContainer* _parent = nullptr;
    Matrix _matrix;
    ColorTransform _colorTransform;
};

}  // namespace platform
