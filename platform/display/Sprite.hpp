#pragma once
// A display container with its own vector drawing surface, drawn below its children.
#include <memory>

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"

namespace platform {

class Sprite : public DisplayObjectContainer {
public:
    Sprite() : DisplayObjectContainer(DisplayKind::SPRITE), graphics(std::make_shared<Graphics>()) {}
    // Shared so that a drawing helper can keep drawing into one sprite's surface.
    std::shared_ptr<Graphics> graphics;

    Rectangle localBounds() const override;
};

}  // namespace platform
