#pragma once
// A mask made from a bitmap: its shape is the set of pixels whose alpha is not zero. Two pixel masks
// test each other pixel by pixel; against a box or an entity's plain hit box a pixel mask never
// collides. Its box is the bitmap's rectangle, pushed into the parent like any box.
#include <memory>
#include <string>

#include "engine/masks/Hitbox.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/render/BitmapData.hpp"

namespace com::quorvel::masks {

class Pixelmask : public Hitbox {
    QUORVEL_CLASS("com.quorvel.masks.Pixelmask")
public:
    // The bitmap placed at (x, y) from the parent. A null bitmap fails with
    // "Invalid Pixelmask source image.".
    explicit Pixelmask(std::shared_ptr<platform::BitmapData> source, Int x = 0, Int y = 0);
    // The cached bitmap of that image asset; fails as above when there is none.
    explicit Pixelmask(const std::string& source, Int x = 0, Int y = 0);

    static const CheckMap& checks();

    bool collideMask(Mask&) override { return false; }
    bool collideHitbox(Hitbox&) override { return false; }
    // Whether an opaque pixel of each bitmap lies on the same spot. Leaves the other bitmap's offset
    // in this one's pixels in the shared scratch point QVL::point.
    virtual bool collidePixelmask(Pixelmask& other);
    const std::shared_ptr<platform::BitmapData>& get_data() const { return _data; }
    // Stores the bitmap, takes its size and updates.
    const std::shared_ptr<platform::BitmapData>& set_data(const std::shared_ptr<platform::BitmapData>& bitmap);

    // Kept for callers that set it; no test reads it.
    Int threshold = 1;
    std::shared_ptr<platform::BitmapData> _data;
    // The engine's shared scratch objects, not copies.
    platform::Rectangle* _rect;
    platform::Point* _point;
    platform::Point* _point2;
};

}  // namespace com::quorvel::masks
