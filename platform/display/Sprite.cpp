/*
 * A sprite's box unites its own drawing with its children's, ignoring whichever side is empty.
 */
#include "platform/display/Sprite.hpp"

#include <algorithm>

namespace platform {

Rectangle Sprite::localBounds() const {
    Rectangle own = graphics->bounds();
    Rectangle kids = DisplayObjectContainer::localBounds();
    if (own.isEmpty()) return kids;
    if (kids.isEmpty()) return own;
    // For example, own (10, 10, 5, 5) and children (0, 20, 4, 4) give (0, 10, 15, 14).
    Float l = std::min(own.x, kids.x), t = std::min(own.y, kids.y);
    Float r = std::max(own.right(), kids.right()), b = std::max(own.bottom(), kids.bottom());
    return {l, t, r - l, b - t};
}

}  // namespace platform
