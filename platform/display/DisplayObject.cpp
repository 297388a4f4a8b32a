/*
 * Implements the transform views and tree queries of a display object. Scale and rotation are read
 * from and written back into the one matrix: each scale is the length of a matrix column, and the
 * rotation is the angle of the first column. Stage lookup, the concatenated matrix and local mouse
 * coordinates all walk up the parent links. Width and height map the local bounds through the
 * object's own matrix.
 */
#include "platform/display/DisplayObject.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Application.hpp"

namespace platform {

Float DisplayObject::get_scaleX() const { return std::hypot(_matrix.a, _matrix.b); }
Float DisplayObject::get_scaleY() const { return std::hypot(_matrix.c, _matrix.d); }

Float DisplayObject::set_scaleX(Float value) {
    Float current = get_scaleX();
    // A zero scale has lost its direction, so the axis is rebuilt from the current rotation; atan2
    // of two zeros gives 0 degrees here.
    if (current == 0) {
        Float r = get_rotation() * std::numbers::pi / 180;
        _matrix.a = std::cos(r) * value;
        _matrix.b = std::sin(r) * value;
    } else {
        // Scaling the column keeps its direction; for example a=2, b=0 at current scale 2 with
        // value 3 gives a=3.
        _matrix.a *= value / current;
        _matrix.b *= value / current;
    }
    return value;
}

Float DisplayObject::set_scaleY(Float value) {
    Float current = get_scaleY();
    if (current == 0) {
        Float r = get_rotation() * std::numbers::pi / 180;
        _matrix.c = -std::sin(r) * value;
        _matrix.d = std::cos(r) * value;
    } else {
        _matrix.c *= value / current;
        _matrix.d *= value / current;
    }
    return value;
}

Float DisplayObject::get_rotation() const { return std::atan2(_matrix.b, _matrix.a) * 180 / std::numbers::pi; }

Float DisplayObject::set_rotation(Float degrees) {
    // Both scales are read before the matrix is rewritten, and any skew between the two axes is
    // dropped.
    Float sx = get_scaleX(), sy = get_scaleY();
    Float r = degrees * std::numbers::pi / 180;
    _matrix.a = std::cos(r) * sx;
    _matrix.b = std::sin(r) * sx;
    _matrix.c = -std::sin(r) * sy;
    _matrix.d = std::cos(r) * sy;
    return degrees;
}

Stage* DisplayObject::get_stage() const {
    const DisplayObject* node = this;
    while (node->_parent) node = node->_parent;
    if (node->_kind != DisplayKind::STAGE) return nullptr;
    return static_cast<Stage*>(const_cast<DisplayObject*>(node));
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = _matrix;
    // Parent matrices are concatenated from the nearest ancestor up to the root.
    for (const DisplayObject* p = _parent; p; p = p->_parent) m.concat(p->_matrix);
    return m;
}

namespace {
// An object off the display list measures the mouse as if its topmost ancestor sat on the
// running application's stage.
Point localMouse(const DisplayObject& object) {
    Stage* stage = object.get_stage();
    if (!stage && Application::instance()) stage = &Application::instance()->stage();
    if (!stage) return {};
    Matrix inverse = object.concatenatedMatrix();
    // The inverse of the object-to-stage matrix takes stage mouse coordinates back into local
    // space.
    inverse.invert();
    return inverse.transformPoint({stage->mouseStageX(), stage->mouseStageY()});
}
}  // namespace

Float DisplayObject::get_mouseX() const { return localMouse(*this).x; }
Float DisplayObject::get_mouseY() const { return localMouse(*this).y; }

Rectangle transformedBounds(const Rectangle& r, const Matrix& m) {
    if (r.isEmpty()) return {};
    Point corners[4] = {m.transformPoint({r.x, r.y}), m.transformPoint({r.right(), r.y}),
                        m.transformPoint({r.x, r.bottom()}), m.transformPoint({r.right(), r.bottom()})};
    // The box starts at the first corner, so min and max need no sentinel values.
    Float l = corners[0].x, t = corners[0].y, rr = l, b = t;
    for (const auto& c : corners) {
        l = std::min(l, c.x);
        rr = std::max(rr, c.x);
        t = std::min(t, c.y);
        b = std::max(b, c.y);
    }
    return {l, t, rr - l, b - t};
}

Float DisplayObject::get_width() const { return transformedBounds(localBounds(), _matrix).width; }
Float DisplayObject::get_height() const { return transformedBounds(localBounds(), _matrix).height; }

}  // namespace platform
