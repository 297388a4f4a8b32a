#pragma once
// A display object that shows one BitmapData (shared: several bitmaps may show the same data).
#include <memory>

#include "platform/display/DisplayObject.hpp"
#include "platform/render/BitmapData.hpp"

namespace platform {

enum class PixelSnapping { NEVER, AUTO, ALWAYS };

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr, PixelSnapping snapping = PixelSnapping::AUTO,
                    bool smoothing = false)
        : DisplayObject(DisplayKind::BITMAP),
          bitmapData(std::move(data)),
          pixelSnapping(snapping),
          smoothing(smoothing) {}

    std::shared_ptr<BitmapData> bitmapData;
    PixelSnapping pixelSnapping;
    bool smoothing;

    Rectangle localBounds() const override { return bitmapData ? bitmapData->get_rect() : Rectangle(); }
};

}  // namespace platform
