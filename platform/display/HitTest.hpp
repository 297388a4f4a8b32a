#pragma once
// Which display object lies under a stage point, and the "click" that follows a press and a
// release of the left button over the same object. Clicks are what the debug console's rows react
// to; the engine's own input reads the stage's button events and never needs them.
#include <memory>

#include "platform/core/Int.hpp"

namespace platform {

class DisplayObject;
class Stage;

// The topmost visible object under the point (stage pixels) within root: a bitmap or text field
// whose box holds it, or a sprite whose drawing's bounds hold it. Later children come before
// earlier ones and children before their parent's own drawing; a masked object only holds points
// inside its mask's box. Containers count only through their content, so null means nothing is
// there but the stage.
DisplayObject* hitTest(DisplayObject& root, Float stageX, Float stageY);

// Sends "click" (a MouseEvent that bubbles) to the object under the release when the press
// landed on that same object, then to each of its ancestors up to the stage.
class ClickTracker {
public:
    void pressed(Stage& stage);
    void released(Stage& stage);

private:
    std::weak_ptr<DisplayObject> _pressed;
};

}  // namespace platform
