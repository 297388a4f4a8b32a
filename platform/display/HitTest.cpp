/*
 * Finds the topmost object under a stage point and turns a press and release over one object into
 * a bubbling click. hit walks depth-first: it tries later children before earlier ones and a
 * container's children before its own drawing, building each object's full matrix on the way down
 * so onContent only inverts it. ClickTracker holds the pressed object weakly between pressed() and
 * released(), which come in that order.
 */
#include "platform/display/HitTest.hpp"

#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "platform/system/MouseEvent.hpp"

namespace platform {

namespace {

// Whether the point in frame space p falls on the object's own content, drawn with m.
bool onContent(const DisplayObject& object, const Matrix& m, const Point& p) {
    Rectangle content;
    if (object.kind() == DisplayKind::BITMAP)
        content = object.localBounds();
    else if (object.kind() == DisplayKind::SPRITE) {
        const auto& graphics = static_cast<const Sprite&>(object).graphics;
        if (!graphics || graphics->empty()) return false;
        content = graphics->bounds();
    } else
        return false;
    Matrix inverse = m;
    // A zero determinant squashes the object flat and has no inverse, so no point lies on it. For
    // example, a = d = 2 maps stage (10, 10) back to local (5, 5).
    if (m.a * m.d - m.b * m.c == 0) return false;
    inverse.invert();
    Point local = inverse.transformPoint(p);
    return content.contains(local.x, local.y);
}

DisplayObject* hit(DisplayObject& object, const Matrix& parent, const Point& p, bool ownTransform) {
    if (!object.visible) return nullptr;
    Matrix m;
    if (ownTransform) m = object.get_matrix();
    m.concat(parent);
    const DisplayObject* mask = object.mask.get();
    if (mask) {
        // Outside the mask's box, neither the object nor any of its children can be hit.
        if (!maskBox(object, *mask, m).contains(p.x, p.y)) return nullptr;
    }
    if (object.isContainer()) {
        const auto& children = static_cast<DisplayObjectContainer&>(object).children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            // The mask child is skipped, so it never becomes a target itself.
            if (it->get() == mask) continue;
            if (DisplayObject* found = hit(**it, m, p, true)) return found;
        }
    }
    return onContent(object, m, p) ? &object : nullptr;
}

}  // namespace

DisplayObject* hitTest(DisplayObject& root, Float stageX, Float stageY) {
    // The root's own matrix counts unless it is the stage, whose space is the frame's.
    return hit(root, Matrix(), Point{stageX, stageY}, root.kind() != DisplayKind::STAGE);
}

void ClickTracker::pressed(Stage& stage) {
    DisplayObject* target = hitTest(stage, stage.mouseStageX(), stage.mouseStageY());
    // Held weakly, so a pressed object freed before the release is not kept alive and then matches
    // nothing.
    _pressed = target ? target->weak_from_this() : std::weak_ptr<DisplayObject>();
}

void ClickTracker::released(Stage& stage) {
    auto pressed = _pressed.lock();
    // Cleared before the test, so every release ends the press whether or not a click follows.
    _pressed.reset();
    DisplayObject* target = hitTest(stage, stage.mouseStageX(), stage.mouseStageY());
    if (!target || target != pressed.get()) return;
    // Hold the whole chain first: a listener may take the row off its parent while the click
    // travels up.
    std::vector<std::shared_ptr<DisplayObject>> chain;
    for (DisplayObject* o = target; o; o = o->get_parent())
        if (auto held = o->weak_from_this().lock()) chain.push_back(std::move(held));
    MouseEvent event(MouseEvent::CLICK, stage.mouseStageX(), stage.mouseStageY(), false);
    for (const auto& o : chain) {
        o->dispatchEvent(event);
        if (event.stopped()) break;
    }
}

}  // namespace platform
